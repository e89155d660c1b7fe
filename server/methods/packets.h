#pragma once
// Reply packets built from SELECT statements, and the field helpers the
// method files use to spell out their layouts.
#include "platform/dataset/packet.h"
#include "server/storage/database.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantList>

#include <initializer_list>

namespace eventos::server {

using dataset::FieldType;
using dataset::PacketField;

inline PacketField str(const char* name, int size) {
    return {QLatin1String(name), FieldType::String, size};
}
inline PacketField fixedStr(const char* name, int size) {
    return {QLatin1String(name), FieldType::Fixed, size};
}
inline PacketField flt(const char* name) {
    return {QLatin1String(name), FieldType::Float, 0};
}
inline PacketField dateTime(const char* name) {
    return {QLatin1String(name), FieldType::DateTime, 0};
}
inline PacketField blob(const char* name) {
    return {QLatin1String(name), FieldType::Blob, 0};
}

// A stored value in the form of its packet field: SQLite's date texts become
// QDateTime, strings are cut or padded to size, numbers become double.
QVariant fromStorage(const QVariant& value, const PacketField& field);

// Runs a SELECT whose result columns are, in order, the given fields.
dataset::DataPacket queryPacket(Db& db, const QString& sql, const QVariantList& binds,
                                const QList<PacketField>& fields);

inline QJsonObject encode(const dataset::DataPacket& packet) {
    return dataset::encodeDataPacket(packet);
}

// A reply of packets by position; positions not given are null.
QJsonArray positions(int count, std::initializer_list<std::pair<int, QJsonValue>> at);

// The JSON text of a data packet: the document encodeDataPacket builds (same
// values, same failures), written straight into bytes. For a budget of a
// thousand lines, building that document and serialising it cost more than
// twice the SELECT behind it.
QByteArray packetJson(const dataset::DataPacket& packet);
// A reply of packets by position as JSON text; null where not given.
QByteArray positionsJson(int count, std::initializer_list<std::pair<int, QByteArray>> at);

// Comma-separated codes as the filter sends them ("001,003"): trimmed, empty
// entries dropped. Each code is bound as a parameter of its own.
QStringList splitCodes(const QString& list);
// "?, ?, ?" for n parameters.
QString placeholders(int n);

} // namespace eventos::server

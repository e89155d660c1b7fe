#pragma once
// Data packets and change packets: the tabular values exchanged between the
// screen and the application server, and their JSON form (the wire format of
// the design page). Shared by client and server; QtCore only.

#include "platform/dataset/numbers.h" // parseNumberText

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>

#include <stdexcept>

namespace eventos::dataset {

// string(n): at most n characters; fixed string(n): exactly n, blank-padded;
// float: double; datetime: local time without zone; blob: raw bytes.
enum class FieldType { String, Fixed, Float, DateTime, Blob };

QString fieldTypeName(FieldType type); // "string", "fixed", ...
FieldType fieldTypeFromName(const QString& name, bool* ok = nullptr);

// What travels for one field: its name, type and size (0 where the type has none).
struct PacketField {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;
    friend bool operator==(const PacketField&, const PacketField&) = default;
};

// Length of a text in characters (Unicode code points), as the database
// counts a varchar(n): a character outside the Basic Multilingual Plane (an
// emoji, say) is one character, not the two UTF-16 units of QString::size().
qsizetype textLength(QStringView text);
// The text cut to at most n characters, never inside a character.
QString leftChars(const QString& text, qsizetype n);
// The text cut or blank-padded to exactly n characters (a fixed field).
QString fixedChars(const QString& text, qsizetype n);

// A value is a null QVariant (missing), a QString (string, fixed), a double
// (float), a QDateTime (datetime) or a QByteArray (blob).
using Row = QList<QVariant>;

struct DataPacket {
    QList<PacketField> fields;
    QList<Row> rows;

    int indexOf(const QString& fieldName) const; // -1 when absent; case-insensitive
    bool isEmpty() const { return rows.isEmpty(); }
};

struct Change {
    enum class Op { Insert, Update, Delete };
    Op op = Op::Insert;
    Row oldValues; // update, delete: the record as it was when read or last merged
    Row newValues; // insert, update: the record as it is now
};

struct ChangePacket {
    QList<PacketField> fields;
    QList<Change> changes;

    int indexOf(const QString& fieldName) const;
    bool isEmpty() const { return changes.isEmpty(); }
};

// A packet that does not follow the wire format. The message is Portuguese and
// says what is wrong; decoding never crashes on bad input.
class PacketError : public std::runtime_error {
  public:
    explicit PacketError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

// {"fields":[{"name":..,"type":..,"size":..}], "rows":[[...], ...]}
QJsonObject encodeDataPacket(const DataPacket& packet);
DataPacket decodeDataPacket(const QJsonValue& json); // throws PacketError

// {"fields":[...], "changes":[{"op":"insert","new":[..]}, {"op":"update","old":[..],"new":[..]},
//  {"op":"delete","old":[..]}]}
QJsonObject encodeChangePacket(const ChangePacket& packet);
ChangePacket decodeChangePacket(const QJsonValue& json); // throws PacketError

// One value to and from JSON for the given field type. Dates are ISO 8601 local
// time ("2026-12-18T14:05:00"), blobs base64, null for a missing value.
QJsonValue encodeValue(const QVariant& value, FieldType type);
QVariant decodeValue(const QJsonValue& json, FieldType type); // throws PacketError

// Normalises a value to the field's storage form: strings cut to size, fixed
// strings padded with blanks to size, numbers as double, and so on. A null
// QVariant stays null. Throws PacketError when the value cannot be converted.
QVariant coerceValue(const QVariant& value, const PacketField& field);

} // namespace eventos::dataset

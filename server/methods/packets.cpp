/*
 * Turns SELECT results into data packets and assembles packets into replies by position.
 * queryPacket passes each column through fromStorage, pairing columns with fields by index alone,
 * so a statement and its field list must change together. Finished packets become JSON through
 * packetJson, and positionsJson joins such texts without parsing them.
 */
#include "server/methods/packets.h"

#include "platform/dataset/packet_text.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace eventos::server {

QVariant fromStorage(const QVariant& value, const PacketField& field) {
    if (value.isNull())
        return {};
    if (field.type == FieldType::DateTime && value.typeId() != QMetaType::QDateTime) {
        const QString text = value.toString();
        // Cutting to 19 characters drops fractions of a second, so "2024-03-05 14:30:00.000" still
        // parses. If the time part is unreadable, the fallback keeps the date at midnight; without
        // a valid date the result is null.
        QDateTime dt = QDateTime::fromString(text.left(19), Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    if (field.type == FieldType::DateTime) {
        // Stored dates are local wall-clock times; one already read as such
        // is passed on without another local-time conversion.
        QDateTime dt = value.toDateTime();
        // Relabels without shifting the clock: 14:30 marked UTC becomes 14:30 local, whereas a
        // conversion would change the hour.
        if (dt.timeSpec() != Qt::LocalTime)
            dt.setTimeSpec(Qt::LocalTime);
        return dt;
    }
    if (field.type == FieldType::Blob)
        return value.toByteArray();
    // Most stored values already have the packet's form; they are passed on
    // without the copy and checks of coerceValue (a third of the cost of
    // reading a large budget).
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::Double && field.type == FieldType::Float &&
        std::isfinite(value.toDouble()))
        return value;
    if (typeId == QMetaType::QString &&
        (field.type == FieldType::String || field.type == FieldType::Fixed)) {
        const QString text = value.toString();
        // A size of zero or less sets no limit. Fixed text must match exactly, so "1" in a field
        // of size 2 goes on to coerceValue.
        const bool fits = field.size <= 0 || (field.type == FieldType::String
                                                  ? text.size() <= field.size ||
                                                        dataset::textLength(text) <= field.size
                                                  : dataset::textLength(text) == field.size);
        if (fits && !text.isNull())
            return value;
    }
    return dataset::coerceValue(value, field);
}

dataset::DataPacket queryPacket(Db& db, const QString& sql, const QVariantList& binds,
                                const QList<PacketField>& fields) {
    dataset::DataPacket packet;
    packet.fields = fields;
    QSqlQuery q = db.exec(sql, binds);
    const int n = int(fields.size());
    while (q.next()) {
        dataset::Row row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(fromStorage(q.value(i), fields.at(i)));
        packet.rows.append(std::move(row));
    }
    q.finish();
    return packet;
}

QJsonArray positions(int count, std::initializer_list<std::pair<int, QJsonValue>> at) {
    QJsonArray a;
    for (int i = 0; i < count; ++i)
        a.append(QJsonValue::Null);
    // The nulls must be in place first, since each position has to lie between 0 and count - 1. A
    // repeated position keeps its last value.
    for (const auto& [pos, value] : at)
        a[pos] = value;
    return a;
}

QByteArray packetJson(const dataset::DataPacket& packet) {
    return dataset::dataPacketJson(packet);
}

QByteArray positionsJson(int count, std::initializer_list<std::pair<int, QByteArray>> at) {
    QList<QByteArray> parts(count, QByteArrayLiteral("null"));
    for (const auto& [pos, json] : at)
        parts[pos] = json;
    // With count 3 and only position 1 given as {}, the text is [null,{},null].
    return '[' + parts.join(',') + ']';
}

QStringList splitCodes(const QString& list) {
    QStringList codes;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
        // Duplicates keep their first place: "001, ,003,001" gives 001 and 003.
        if (!code.isEmpty() && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

QString placeholders(int n) {
    QStringList p;
    for (int i = 0; i < n; ++i)
        p.append(QStringLiteral("?"));
    return p.join(QStringLiteral(", "));
}

} // namespace eventos::server

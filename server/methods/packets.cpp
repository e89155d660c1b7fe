#include "server/methods/packets.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace eventos::server {

QVariant fromStorage(const QVariant& value, const PacketField& field) {
    if (value.isNull())
        return {};
    if (field.type == FieldType::DateTime && value.typeId() != QMetaType::QDateTime) {
        const QString text = value.toString();
        QDateTime dt = QDateTime::fromString(text.left(19), Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
        return dt.isValid() ? QVariant(dt) : QVariant();
    }
    if (field.type == FieldType::DateTime) {
        QDateTime dt = value.toDateTime();
        dt.setTimeSpec(Qt::LocalTime);
        return dt;
    }
    if (field.type == FieldType::Blob)
        return value.toByteArray();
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
    for (const auto& [pos, value] : at)
        a[pos] = value;
    return a;
}

QStringList splitCodes(const QString& list) {
    QStringList codes;
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString code = part.trimmed();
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

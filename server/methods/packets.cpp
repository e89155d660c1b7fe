#include "server/methods/packets.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <charconv>
#include <cmath>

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
        // Stored dates are local wall-clock times; one already read as such
        // is passed on without another local-time conversion.
        QDateTime dt = value.toDateTime();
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
    for (const auto& [pos, value] : at)
        a[pos] = value;
    return a;
}

namespace {

// RFC 8259 section 7: quotation mark, reverse solidus and the control
// characters are escaped; everything else goes out as UTF-8.
void appendJsonBytes(QByteArray& out, const char* s, qsizetype n) {
    static const char hex[] = "0123456789abcdef";
    qsizetype plain = 0; // start of the run of bytes that need no escape
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(s + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(s + plain, n - plain);
}

void appendJsonString(QByteArray& out, const QString& text) {
    const QChar* p = text.constData();
    const qsizetype n = text.size();
    qsizetype ascii = 0;
    while (ascii < n && p[ascii].unicode() < 0x80)
        ++ascii;
    if (ascii < n) {
        const QByteArray utf8 = text.toUtf8();
        out += '"';
        appendJsonBytes(out, utf8.constData(), utf8.size());
        out += '"';
        return;
    }
    // The usual case, codes and names without accents: written in place, no
    // conversion buffer. The worst case is six bytes a character (\u00XX).
    const qsizetype start = out.size();
    out.resize(start + n * 6 + 2);
    char* d = out.data() + start;
    *d++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char c = char(p[i].unicode());
        if (static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\') {
            *d++ = c;
            continue;
        }
        QByteArray escaped;
        appendJsonBytes(escaped, &c, 1);
        for (char e : escaped)
            *d++ = e;
    }
    *d++ = '"';
    out.resize(d - out.constData());
}

[[noreturn]] void valueError(int row, const PacketField& field, const char* reason) {
    throw dataset::PacketError(QStringLiteral("Não foi possível montar o pacote: em a linha %1, o "
                                              "valor do campo \"%2\" %3.")
                                   .arg(row + 1)
                                   .arg(field.name, QString::fromUtf8(reason)));
}

// One value as encodeDataPacket writes it (dataset::encodeValue).
void appendJsonValue(QByteArray& out, const QVariant& value, const PacketField& field, int row) {
    if (!value.isValid() || value.isNull()) {
        out += "null";
        return;
    }
    switch (field.type) {
    case FieldType::String:
    case FieldType::Fixed:
        appendJsonString(out, value.toString());
        return;
    case FieldType::Float: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            valueError(row, field, "não é um número finito");
        // The shortest text that reads back as the same double, as
        // QJsonDocument writes it.
        char text[32];
        const auto written = std::to_chars(text, text + sizeof(text), d);
        out.append(text, written.ptr - text);
        return;
    }
    case FieldType::DateTime: {
        QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            valueError(row, field, "não é uma data e hora válida");
        // Local time to the second, as on the wire.
        if (dt.timeSpec() != Qt::LocalTime)
            dt = dt.toLocalTime();
        // Written from its fields ("2026-12-18T14:05:00"): the text
        // QDateTime::toString(Qt::ISODate) gives for years 0 to 9999, without
        // its formatting machinery.
        const QDate d = dt.date();
        const QTime t = dt.time();
        if (d.year() < 0 || d.year() > 9999) {
            if (t.msec() != 0)
                dt.setTime(QTime(t.hour(), t.minute(), t.second()));
            appendJsonString(out, dt.toString(Qt::ISODate).left(19));
            return;
        }
        char text[22];
        const int parts[] = {d.year() / 100, d.year() % 100, d.month(), d.day(),
                             t.hour(),       t.minute(),     t.second()};
        const char after[] = {'\0', '-', '-', 'T', ':', ':', '"'};
        char* w = text;
        *w++ = '"';
        for (int i = 0; i < 7; ++i) {
            *w++ = char('0' + parts[i] / 10);
            *w++ = char('0' + parts[i] % 10);
            if (after[i])
                *w++ = after[i];
        }
        out.append(text, w - text);
        return;
    }
    case FieldType::Blob:
        out += '"';
        out += value.toByteArray().toBase64();
        out += '"';
        return;
    }
    out += "null";
}

} // namespace

QByteArray packetJson(const dataset::DataPacket& packet) {
    const auto& fields = packet.fields;
    const int n = int(fields.size());
    QByteArray out;
    out.reserve(256 + qsizetype(packet.rows.size()) * n * 12);
    // Members in the order QJsonDocument writes them (sorted by key).
    out += "{\"fields\":[";
    for (int i = 0; i < n; ++i) {
        const PacketField& f = fields.at(i);
        if (i)
            out += ',';
        out += "{\"name\":";
        appendJsonString(out, f.name);
        if (f.size > 0 || f.type == FieldType::String || f.type == FieldType::Fixed) {
            out += ",\"size\":";
            out += QByteArray::number(f.size);
        }
        out += ",\"type\":";
        appendJsonString(out, dataset::fieldTypeName(f.type));
        out += '}';
    }
    out += "],\"rows\":[";
    for (qsizetype r = 0; r < packet.rows.size(); ++r) {
        const dataset::Row& row = packet.rows.at(r);
        if (row.size() != n)
            throw dataset::PacketError(
                QStringLiteral("Não foi possível montar o pacote: a linha %1 tem %2 valores; "
                               "eram esperados %3.")
                    .arg(r + 1)
                    .arg(row.size())
                    .arg(n));
        if (r)
            out += ',';
        out += '[';
        for (int i = 0; i < n; ++i) {
            if (i)
                out += ',';
            appendJsonValue(out, row.at(i), fields.at(i), int(r));
        }
        out += ']';
    }
    out += "]}";
    return out;
}

QByteArray positionsJson(int count, std::initializer_list<std::pair<int, QByteArray>> at) {
    QList<QByteArray> parts(count, QByteArrayLiteral("null"));
    for (const auto& [pos, json] : at)
        parts[pos] = json;
    return '[' + parts.join(',') + ']';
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

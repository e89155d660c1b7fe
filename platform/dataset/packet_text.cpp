// Data and change packets written straight as JSON text: the documents
// encodeDataPacket and encodeChangePacket build, serialised by QJsonDocument
// (same members in the same order, same values, same failures), without the
// document in between, which costs more than the reading back.
#include "platform/dataset/packet_text.h"
#include "platform/dataset/packet_messages.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace eventos::dataset {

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

// `what()` names the row: "a linha 3", "a alteração 2".
template <class What>
[[noreturn]] void valueError(const What& what, const PacketField& field, const char* reason) {
    throw detail::valueError(what(), field.name, QString::fromUtf8(reason));
}

// One value as encodeDataPacket writes it (encodeValue).
template <class What>
void appendJsonValue(QByteArray& out, const QVariant& value, const PacketField& field,
                     const What& what) {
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
            valueError(what, field, "não é um número finito");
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
            valueError(what, field, "não é uma data e hora válida");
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

void appendFields(QByteArray& out, const QList<PacketField>& fields) {
    out += '[';
    for (qsizetype i = 0; i < fields.size(); ++i) {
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
        appendJsonString(out, fieldTypeName(f.type));
        out += '}';
    }
    out += ']';
}

// One row of values as encodeRow writes it.
template <class What>
void appendRow(QByteArray& out, const Row& row, const QList<PacketField>& fields,
               const What& what) {
    if (row.size() != fields.size())
        throw detail::rowSizeError(what(), row.size(), fields.size());
    out += '[';
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        appendJsonValue(out, row.at(i), fields.at(i), what);
    }
    out += ']';
}

} // namespace

QByteArray dataPacketJson(const DataPacket& packet) {
    QByteArray out;
    out.reserve(256 + qsizetype(packet.rows.size()) * packet.fields.size() * 12);
    // Members in the order QJsonDocument writes them (sorted by key).
    out += "{\"fields\":";
    appendFields(out, packet.fields);
    out += ",\"rows\":[";
    for (qsizetype r = 0; r < packet.rows.size(); ++r) {
        if (r)
            out += ',';
        appendRow(out, packet.rows.at(r), packet.fields,
                  [r] { return QStringLiteral("a linha %1").arg(r + 1); });
    }
    out += "]}";
    return out;
}

QByteArray changePacketJson(const ChangePacket& packet) {
    QByteArray out;
    out.reserve(256 + qsizetype(packet.changes.size()) * packet.fields.size() * 16);
    out += "{\"changes\":[";
    for (qsizetype i = 0; i < packet.changes.size(); ++i) {
        const Change& c = packet.changes.at(i);
        const auto what = [i] { return QStringLiteral("a alteração %1").arg(i + 1); };
        if (i)
            out += ',';
        // {"new":..,"old":..,"op":..}: the keys in QJsonDocument's order.
        out += '{';
        if (c.op != Change::Op::Delete) {
            out += "\"new\":";
            appendRow(out, c.newValues, packet.fields, what);
            out += ',';
        }
        if (c.op != Change::Op::Insert) {
            out += "\"old\":";
            appendRow(out, c.oldValues, packet.fields, what);
            out += ',';
        }
        out += c.op == Change::Op::Insert   ? "\"op\":\"insert\"}"
               : c.op == Change::Op::Update ? "\"op\":\"update\"}"
                                            : "\"op\":\"delete\"}";
    }
    out += "],\"fields\":";
    appendFields(out, packet.fields);
    out += '}';
    return out;
}

} // namespace eventos::dataset

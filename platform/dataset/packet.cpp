/*
 * Converts data packets and change packets to JSON and back, and fits loose application values to
 * a field's type. Decoding reads the field list first, because a row is a bare list of values that
 * takes its meaning from the column at the same position; encoding checks rows against the same
 * list. The inner value converters report failure through an error string, and their callers turn
 * it into a PacketError that says where the value stood. Text sizes are counted in characters
 * rather than UTF-16 units throughout, so the decoder and the coercion agree on what fits. The
 * functions keep no state between calls, and a failure throws before any packet is returned.
 */
#include "platform/dataset/packet.h"
#include "platform/dataset/packet_messages.h"

#include <QJsonArray>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace eventos::dataset {

namespace {

// Larger sizes are refused: a fixed field pads every value to its size, and a
// hostile size would make one small packet allocate gigabytes.
constexpr qint64 kMaxFieldSize = 65535;

// The decoding helpers take one of these prefixes as an argument, so the same check can name the
// kind of packet it refused.
const QString kDataPrefix = QStringLiteral("Pacote de dados inválido: ");
const QString kChangePrefix = QStringLiteral("Pacote de alterações inválido: ");

// The result fills the gap in "deveria ser %1 ou null" in decodeValueImpl, so each phrase needs
// its article and must read on from that verb.
QString typeWord(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::Fixed:
        return QStringLiteral("um texto");
    case FieldType::Float:
        return QStringLiteral("um número");
    case FieldType::DateTime:
        return QStringLiteral("uma data e hora no formato AAAA-MM-DDTHH:MM:SS");
    case FieldType::Blob:
        return QStringLiteral("um texto em base64");
    }
    return {};
}

// Wire dates carry no zone and mean local time. A zone or offset, when a peer
// sends one anyway, is honoured by converting to local time. Precision is the
// second, as on the wire, so that a value read back compares equal.
QDateTime normaliseDateTime(const QDateTime& dt) {
    // The conversion keeps the instant and changes the clock reading: 12:00Z becomes 09:00 where
    // local time is three hours behind UTC.
    QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    // Fractions are cut, not rounded: 10:20:30.999 becomes 10:20:30, so the value cannot move into
    // the next second or day.
    QTime t = local.time();
    if (t.msec() != 0)
        local.setTime(QTime(t.hour(), t.minute(), t.second()));
    return local;
}

// Accepts a date with time or a bare date, and gives an invalid QDateTime for anything else.
// Callers have to test isValid(), since no error is reported here.
QDateTime parseIsoDateTime(const QString& text) {
    QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!dt.isValid()) {
        // A bare date means the start of that day. The length test limits this to ten characters,
        // as in "2024-01-31"; without it a longer text with a bad time part could pass as
        // midnight.
        QDate date = QDate::fromString(text, Qt::ISODate);
        if (date.isValid() && text.size() == 10)
            dt = date.startOfDay();
    }
    return dt.isValid() ? normaliseDateTime(dt) : QDateTime();
}

// Decodes one value; on failure returns a null QVariant and sets *error to the
// reason, so the packet decoders can say where the value was.
QVariant decodeValueImpl(const QJsonValue& json, FieldType type, QString* error) {
    // JSON null is a legal value for every type. It returns a null QVariant with *error untouched,
    // so callers must look at the error text, not at the result, to tell null from failure.
    if (json.isNull())
        return {};
    switch (type) {
    case FieldType::String:
    case FieldType::Fixed:
        if (json.isString())
            return json.toString();
        break;
    case FieldType::Float:
        // JSON types are matched strictly: a number sent as the text "12.5" is refused here, while
        // coerceValue would parse it.
        if (json.isDouble())
            return json.toDouble();
        break;
    case FieldType::DateTime:
        if (json.isString()) {
            QDateTime dt = parseIsoDateTime(json.toString());
            if (dt.isValid())
                return dt;
        }
        break;
    case FieldType::Blob:
        if (json.isString()) {
            // Without the abort option Qt skips characters outside the base64 alphabet and returns
            // damaged bytes. Characters beyond Latin-1 become '?' in toLatin1(), which is outside
            // the alphabet too, so they are refused as well.
            auto result = QByteArray::fromBase64Encoding(json.toString().toLatin1(),
                                                         QByteArray::AbortOnBase64DecodingErrors);
            if (result)
                return *result;
        }
        break;
    }
    *error = QStringLiteral("deveria ser %1 ou null").arg(typeWord(type));
    return {};
}

// The counterpart of decodeValueImpl. It returns JSON null both for a null value and for a
// failure, so a caller that ignores *error would send a bad value as a missing one.
QJsonValue encodeValueImpl(const QVariant& value, FieldType type, QString* error) {
    if (!value.isValid() || value.isNull())
        return QJsonValue::Null;
    switch (type) {
    case FieldType::String:
    case FieldType::Fixed:
        return value.toString();
    case FieldType::Float: {
        bool ok = false;
        double d = value.toDouble(&ok);
        // JSON has no notation for NaN or infinity, so such a number is reported instead of being
        // handed to the JSON writer.
        if (ok && std::isfinite(d))
            return d;
        *error = QStringLiteral("não é um número finito");
        return QJsonValue::Null;
    }
    case FieldType::DateTime: {
        QDateTime dt = value.toDateTime();
        // The wire form is the 19 characters of "2024-01-31T10:20:30". Normalising first makes
        // them local time to the second, and the cut leaves no room for a zone suffix.
        if (dt.isValid())
            return normaliseDateTime(dt).toString(Qt::ISODate).left(19);
        *error = QStringLiteral("não é uma data e hora válida");
        return QJsonValue::Null;
    }
    case FieldType::Blob:
        return QString::fromLatin1(value.toByteArray().toBase64());
    }
    return QJsonValue::Null;
}

QString fieldLabel(const PacketField& f) {
    return QStringLiteral("\"%1\"").arg(f.name);
}

// Reads and checks the column list, throwing at the first problem. Messages count positions from
// 1, and once a field's name is known they use the name instead.
QList<PacketField> decodeFields(const QJsonObject& obj, const QString& prefix) {
    auto it = obj.find(QLatin1String("fields"));
    if (it == obj.end() || !it->isArray())
        throw PacketError(prefix + QStringLiteral("falta a lista de campos (\"fields\")."));
    const QJsonArray array = it->toArray();
    if (array.isEmpty())
        throw PacketError(prefix + QStringLiteral("a lista de campos está vazia."));
    QList<PacketField> fields;
    fields.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QString where = QStringLiteral("o campo %1 da lista").arg(i + 1);
        if (!array.at(i).isObject())
            throw PacketError(prefix + where + QStringLiteral(" não é um objeto."));
        const QJsonObject f = array.at(i).toObject();
        PacketField field;
        const QJsonValue name = f.value(QLatin1String("name"));
        if (!name.isString() || name.toString().trimmed().isEmpty())
            throw PacketError(prefix + where + QStringLiteral(" não tem nome."));
        field.name = name.toString();
        // Names are compared without case because indexOfField looks them up that way: with both
        // "Codigo" and "CODIGO" present, the second could not be reached by name.
        for (const PacketField& other : fields) {
            if (other.name.compare(field.name, Qt::CaseInsensitive) == 0)
                throw PacketError(
                    prefix +
                    QStringLiteral("o campo %1 aparece mais de uma vez.").arg(fieldLabel(field)));
        }
        const QJsonValue type = f.value(QLatin1String("type"));
        // Stays false when the type is missing or is not a text, so those cases and an unknown
        // type name end in the same throw below.
        bool ok = false;
        if (type.isString())
            field.type = fieldTypeFromName(type.toString(), &ok);
        if (!ok)
            throw PacketError(
                prefix + QStringLiteral("o campo %1 tem um tipo desconhecido (%2); os tipos "
                                        "são string, fixed, float, datetime e blob.")
                             .arg(fieldLabel(field),
                                  type.isString() ? QStringLiteral("\"%1\"").arg(type.toString())
                                                  : QStringLiteral("ausente")));
        // A missing or null size is allowed and leaves field.size at its initial value.
        const QJsonValue size = f.value(QLatin1String("size"));
        if (!size.isUndefined() && !size.isNull()) {
            // The range is checked before the cast to int, so the cast cannot overflow. 65535
            // passes, while 65536, -1 and 12.5 are refused, and so is a number sent as text.
            const double s = size.toDouble(-1);
            if (!size.isDouble() || s < 0 || s > kMaxFieldSize || std::floor(s) != s)
                throw PacketError(prefix +
                                  QStringLiteral("o tamanho do campo %1 deveria ser um número "
                                                 "inteiro entre 0 e %2.")
                                      .arg(fieldLabel(field))
                                      .arg(kMaxFieldSize));
            field.size = static_cast<int>(s);
        }
        // A fixed field is padded to its size, so it cannot do without one. For a string field,
        // size 0 means that no limit applies.
        if (field.type == FieldType::Fixed && field.size == 0)
            throw PacketError(prefix + QStringLiteral("o campo de tamanho fixo %1 não tem tamanho.")
                                           .arg(fieldLabel(field)));
        fields.append(field);
    }
    return fields;
}

// A row of values in field order; `what` names the row in messages.
// `what()` names the row in messages: made only when there is one to give.
// `previous`, when given, is the row decoded before: a text equal to the one
// above it in its column is kept as one shared string (codes of the branch,
// the budget, flags repeat down a whole packet).
template <class What>
Row decodeRow(const QJsonValue& json, const QList<PacketField>& fields, const QString& prefix,
              const What& what, const Row* previous = nullptr) {
    if (!json.isArray())
        throw PacketError(prefix + what() + QStringLiteral(" não é uma lista de valores."));
    const QJsonArray array = json.toArray();
    // Values are matched to fields by position alone, so the counts must agree before the loop
    // indexes both lists.
    if (array.size() != fields.size())
        throw PacketError(prefix + what() +
                          QStringLiteral(" tem %1 valores; eram esperados %2.")
                              .arg(array.size())
                              .arg(fields.size()));
    Row row;
    row.reserve(fields.size());
    // One error text can serve the whole row because the first failure throws; a message cannot
    // carry over to the next field.
    QString error;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const PacketField& field = fields.at(i);
        QVariant value = decodeValueImpl(array.at(i), field.type, &error);
        if (!error.isEmpty())
            throw PacketError(prefix + QStringLiteral("em %1, o valor do campo %2 %3.")
                                           .arg(what(), fieldLabel(field), error));
        // Nulls skip the size check and the padding, so a null in a fixed field stays null instead
        // of becoming a run of blanks.
        if (field.size > 0 && value.isValid() &&
            (field.type == FieldType::String || field.type == FieldType::Fixed)) {
            const QString text = value.toString();
            // A fixed field may arrive with its padding trimmed; a text longer than the
            // declared size would be cut silently later, so it is refused here.
            qsizetype length = text.size();
            // Trailing blanks of a fixed field count as padding, not content: "AB" followed by
            // nine blanks fits size 2. In a string field they count towards the limit.
            if (field.type == FieldType::Fixed) {
                while (length > 0 && text.at(length - 1) == QLatin1Char(' '))
                    --length;
            }
            // A text has at least as many UTF-16 units as characters, so the characters need
            // counting only when the units exceed the size. Three emoji take six units but still
            // fit size 3.
            const qsizetype chars =
                length > field.size ? textLength(QStringView(text).left(length)) : length;
            if (chars > field.size)
                throw PacketError(prefix + QStringLiteral("em %1, o valor do campo %2 tem %3 "
                                                          "caracteres; o máximo é %4.")
                                               .arg(what(), fieldLabel(field))
                                               .arg(textLength(text))
                                               .arg(field.size));
            // Brings a fixed text to its exact size: with size 5, "AB" gains three blanks and "AB"
            // with nine blanks loses six. The check above has already ruled out cutting real
            // content.
            if (field.type == FieldType::Fixed && textLength(text) != field.size)
                value = fixedChars(text.left(length), field.size);
        }
        // Both variants must hold a QString before constData() may be cast to one; a null value
        // fails this test and is left alone. The index is valid in the row above only if that row
        // was decoded with the same fields.
        if (previous && value.metaType().id() == QMetaType::QString) {
            const QVariant& above = previous->at(i);
            if (above.metaType().id() == QMetaType::QString &&
                *static_cast<const QString*>(above.constData()) ==
                    *static_cast<const QString*>(value.constData()))
                value = above;
        }
        row.append(std::move(value));
    }
    return row;
}

QJsonArray encodeFields(const QList<PacketField>& fields) {
    QJsonArray array;
    for (const PacketField& f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name},
                      {QStringLiteral("type"), fieldTypeName(f.type)}};
        // Text types state their size even when it is 0; for the other types the key is left out
        // unless a size is set.
        if (f.size > 0 || f.type == FieldType::String || f.type == FieldType::Fixed)
            o.insert(QStringLiteral("size"), f.size);
        array.append(o);
    }
    return array;
}

// The counterpart of decodeRow: the row must have one value per field, in field order. `what()` is
// called only when there is an error to report.
template <class What>
QJsonArray encodeRow(const Row& row, const QList<PacketField>& fields, const What& what) {
    if (row.size() != fields.size())
        throw detail::rowSizeError(what(), row.size(), fields.size());
    QJsonArray array;
    QString error;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        array.append(encodeValueImpl(row.at(i), fields.at(i).type, &error));
        // encodeValueImpl has put a JSON null in the array for the failed value, so the check must
        // come before the array can be returned.
        if (!error.isEmpty())
            throw detail::valueError(what(), fields.at(i).name, error);
    }
    return array;
}

// Ignores case and returns the first match, or -1 when there is none. Callers must test for -1
// before using the result as an index.
int indexOfField(const QList<PacketField>& fields, const QString& name) {
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// Tells a packet that did not arrive (null or undefined) from one of the wrong JSON type, so that
// the two get different messages.
QJsonObject requireObject(const QJsonValue& json, const QString& prefix) {
    if (json.isNull() || json.isUndefined())
        throw PacketError(prefix + QStringLiteral("nenhum pacote foi recebido."));
    if (!json.isObject())
        throw PacketError(prefix + QStringLiteral("era esperado um objeto JSON."));
    return json.toObject();
}

} // namespace

// toStdString() encodes as UTF-8, so what() must be read back as UTF-8 to keep the accents of the
// messages.
PacketError::PacketError(const QString& message) : std::runtime_error(message.toStdString()) {}

// These words are the wire format. fieldTypeFromName compares against them, so changing one
// changes writing and reading together, and packets that carry the old word are then refused.
QString fieldTypeName(FieldType type) {
    switch (type) {
    case FieldType::String:
        return QStringLiteral("string");
    case FieldType::Fixed:
        return QStringLiteral("fixed");
    case FieldType::Float:
        return QStringLiteral("float");
    case FieldType::DateTime:
        return QStringLiteral("datetime");
    case FieldType::Blob:
        return QStringLiteral("blob");
    }
    return {};
}

// The match is exact, including case. An unknown name returns FieldType::String, which is also a
// valid answer, so only *ok tells them apart; `ok` may be null.
FieldType fieldTypeFromName(const QString& name, bool* ok) {
    // A type missing from this list would still be written by encodeFields but refused when read
    // back.
    static const FieldType all[] = {FieldType::String, FieldType::Fixed, FieldType::Float,
                                    FieldType::DateTime, FieldType::Blob};
    for (FieldType t : all) {
        if (name == fieldTypeName(t)) {
            if (ok)
                *ok = true;
            return t;
        }
    }
    if (ok)
        *ok = false;
    return FieldType::String;
}

int DataPacket::indexOf(const QString& fieldName) const {
    return indexOfField(fields, fieldName);
}

int ChangePacket::indexOf(const QString& fieldName) const {
    return indexOfField(fields, fieldName);
}

QJsonObject encodeDataPacket(const DataPacket& packet) {
    QJsonArray rows;
    // The lambda makes the row's label, counted from 1, and runs only if encodeRow fails, so good
    // rows cost no text building.
    for (qsizetype r = 0; r < packet.rows.size(); ++r)
        rows.append(
            encodeRow(packet.rows.at(r), packet.fields,
                      [r] { return QStringLiteral("a linha %1").arg(r + 1); }));
    return QJsonObject{{QStringLiteral("fields"), encodeFields(packet.fields)},
                       {QStringLiteral("rows"), rows}};
}

DataPacket decodeDataPacket(const QJsonValue& json) {
    const QJsonObject obj = requireObject(json, kDataPrefix);
    DataPacket packet;
    packet.fields = decodeFields(obj, kDataPrefix);
    // The key is required even when there are no rows: an empty list is accepted, a missing one is
    // not.
    auto it = obj.find(QLatin1String("rows"));
    if (it == obj.end() || !it->isArray())
        throw PacketError(kDataPrefix + QStringLiteral("falta a lista de linhas (\"rows\")."));
    const QJsonArray rows = it->toArray();
    packet.rows.reserve(rows.size());
    // The pointer to the last row is used only inside decodeRow, which returns before append()
    // changes the list. The first row has none above it.
    for (qsizetype r = 0; r < rows.size(); ++r)
        packet.rows.append(decodeRow(
            rows.at(r), packet.fields, kDataPrefix,
            [r] { return QStringLiteral("a linha %1").arg(r + 1); },
            packet.rows.isEmpty() ? nullptr : &packet.rows.constLast()));
    return packet;
}

// An insert carries "new", a delete carries "old" and an update carries both. The side that an
// operation does not use is neither encoded nor checked, so it may be left empty in the Change.
QJsonObject encodeChangePacket(const ChangePacket& packet) {
    QJsonArray changes;
    for (qsizetype i = 0; i < packet.changes.size(); ++i) {
        const Change& c = packet.changes.at(i);
        const auto what = [i] { return QStringLiteral("a alteração %1").arg(i + 1); };
        QJsonObject o;
        switch (c.op) {
        case Change::Op::Insert:
            o.insert(QStringLiteral("op"), QStringLiteral("insert"));
            o.insert(QStringLiteral("new"), encodeRow(c.newValues, packet.fields, what));
            break;
        case Change::Op::Update:
            o.insert(QStringLiteral("op"), QStringLiteral("update"));
            o.insert(QStringLiteral("old"), encodeRow(c.oldValues, packet.fields, what));
            o.insert(QStringLiteral("new"), encodeRow(c.newValues, packet.fields, what));
            break;
        case Change::Op::Delete:
            o.insert(QStringLiteral("op"), QStringLiteral("delete"));
            o.insert(QStringLiteral("old"), encodeRow(c.oldValues, packet.fields, what));
            break;
        }
        changes.append(o);
    }
    return QJsonObject{{QStringLiteral("fields"), encodeFields(packet.fields)},
                       {QStringLiteral("changes"), changes}};
}

ChangePacket decodeChangePacket(const QJsonValue& json) {
    const QJsonObject obj = requireObject(json, kChangePrefix);
    ChangePacket packet;
    packet.fields = decodeFields(obj, kChangePrefix);
    auto it = obj.find(QLatin1String("changes"));
    if (it == obj.end() || !it->isArray())
        throw PacketError(kChangePrefix +
                          QStringLiteral("falta a lista de alterações (\"changes\")."));
    const QJsonArray changes = it->toArray();
    packet.changes.reserve(changes.size());
    for (qsizetype i = 0; i < changes.size(); ++i) {
        const auto what = [i] { return QStringLiteral("a alteração %1").arg(i + 1); };
        if (!changes.at(i).isObject())
            throw PacketError(kChangePrefix + what() + QStringLiteral(" não é um objeto."));
        const QJsonObject o = changes.at(i).toObject();
        // A missing or non-text "op" yields a text that matches none of the three names, so it
        // ends in the unknown-operation error.
        const QString op = o.value(QLatin1String("op")).toString();
        Change change;
        // Decodes one side of the change, with the side named in the label. A missing key is
        // reported here, while an explicit null goes on to decodeRow and is refused as not being a
        // list. No previous row is passed, so equal texts are not shared between changes.
        auto values = [&](const char* key, const QString& label) {
            const QJsonValue v = o.value(QLatin1String(key));
            if (v.isUndefined())
                throw PacketError(
                    kChangePrefix + what() +
                    QStringLiteral(" (%1) não traz os valores \"%2\".").arg(op, label));
            return decodeRow(v, packet.fields, kChangePrefix, [&] {
                return QStringLiteral("%1 (valores \"%2\")").arg(what(), label);
            });
        };
        // Only the sides that the operation needs are read; an insert that also carries "old" is
        // accepted and that key is ignored.
        if (op == QLatin1String("insert")) {
            change.op = Change::Op::Insert;
            change.newValues = values("new", QStringLiteral("new"));
        } else if (op == QLatin1String("update")) {
            change.op = Change::Op::Update;
            change.oldValues = values("old", QStringLiteral("old"));
            change.newValues = values("new", QStringLiteral("new"));
        } else if (op == QLatin1String("delete")) {
            change.op = Change::Op::Delete;
            change.oldValues = values("old", QStringLiteral("old"));
        } else {
            throw PacketError(kChangePrefix + what() +
                              QStringLiteral(" tem uma operação desconhecida; as operações são "
                                             "insert, update e delete."));
        }
        packet.changes.append(std::move(change));
    }
    return packet;
}

// For a value outside a packet: the message can name neither row nor field, so a caller that knows
// them has to add them.
QJsonValue encodeValue(const QVariant& value, FieldType type) {
    QString error;
    QJsonValue json = encodeValueImpl(value, type, &error);
    if (!error.isEmpty())
        throw PacketError(QStringLiteral("Valor inválido: o valor %1.").arg(error));
    return json;
}

// A null result means that the JSON was null, since a value of the wrong type throws. No size
// applies here, because only the type is given.
QVariant decodeValue(const QJsonValue& json, FieldType type) {
    QString error;
    QVariant value = decodeValueImpl(json, type, &error);
    if (!error.isEmpty())
        throw PacketError(QStringLiteral("Valor inválido: o valor %1.").arg(error));
    return value;
}

// Counts a surrogate pair as one character: "a", an emoji and "b" are four units but three
// characters. An unpaired surrogate counts as one, and so does a combining mark.
qsizetype textLength(QStringView text) {
    qsizetype n = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate()) {
            --n;
            // Steps over the low half, so that it is not examined again as the start of another
            // pair.
            ++i;
        }
    return n;
}

QString leftChars(const QString& text, qsizetype n) {
    // Characters never outnumber units, so a text of at most n units fits without a count.
    if (text.size() <= n)
        return text;
    // Counts how many units the first n characters take. With n = 2, "a", an emoji and "b" give 1
    // and then 3 units; cutting at 2 units would leave half of the emoji.
    qsizetype units = 0;
    for (qsizetype chars = 0; chars < n && units < text.size(); ++chars)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() &&
                         text.at(units + 1).isLowSurrogate()
                     ? 2
                     : 1;
    return text.left(units);
}

// Returns exactly n characters, cutting or padding with blanks on the right. The result may have
// more than n units: an emoji with n = 3 gains two blanks and takes four units.
QString fixedChars(const QString& text, qsizetype n) {
    QString t = leftChars(text, n);
    const qsizetype length = textLength(t);
    if (length < n)
        t += QString(n - length, QLatin1Char(' '));
    return t;
}

// Accepts more than decodeValue does, because the values come from application code: numbers and
// dates may arrive as text, and a blank text there means null. What cannot be fitted throws with
// the field's name.
QVariant coerceValue(const QVariant& value, const PacketField& field) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (field.type) {
    case FieldType::String:
    case FieldType::Fixed: {
        QString text;
        const int typeId = value.metaType().id();
        if (typeId == QMetaType::QString) {
            text = value.toString();
        } else if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
            // Fifteen significant digits drop binary noise: 0.1 + 0.2 gives "0.3". The separator
            // is a dot, and from 1e15 upwards the text takes an exponent.
            text = QString::number(value.toDouble(), 'g', 15);
        } else if (typeId == QMetaType::QDateTime) {
            text = normaliseDateTime(value.toDateTime()).toString(Qt::ISODate).left(19);
        } else if (value.canConvert<QString>()) {
            text = value.toString();
        } else {
            throw PacketError(
                QStringLiteral("O campo \"%1\" aceita apenas texto.").arg(field.name));
        }
        // A null QString becomes an empty text, which keeps it distinct from the null QVariant
        // that stands for no value.
        if (text.isNull())
            text = QLatin1String("");
        // Text that is too long is cut here without an error, whereas decodeRow refuses it: with
        // size 3, "ABCDE" becomes "ABC". Size 0 leaves the text as it is.
        if (field.size > 0)
            text = field.type == FieldType::Fixed ? fixedChars(text, field.size)
                                                  : leftChars(text, field.size);
        return text;
    }
    case FieldType::Float: {
        const int typeId = value.metaType().id();
        double d = 0;
        if (typeId == QMetaType::Double) {
            d = value.toDouble();
        } else if (typeId == QMetaType::QString || typeId == QMetaType::QByteArray) {
            // Text follows the rules of parseNumberText: "1.234,5" is 1234.5, but "1.234" has a
            // lone dot and no comma, so it reads as 1.234.
            const QString text = value.toString();
            if (text.trimmed().isEmpty())
                return {};
            if (!parseNumberText(text, &d))
                throw PacketError(QStringLiteral("O valor \"%1\" do campo \"%2\" não é um número.")
                                      .arg(text, field.name));
        } else if (typeId == QMetaType::Bool || typeId == QMetaType::QDateTime ||
                   typeId == QMetaType::QDate || !value.canConvert<double>()) {
            // Booleans are ruled out by type because QVariant would convert them to 1 or 0, and a
            // flag stored in a number field would go unnoticed.
            throw PacketError(
                QStringLiteral("O campo \"%1\" aceita apenas números.").arg(field.name));
        } else {
            // canConvert() speaks only for the pair of types; whether this particular value
            // converts is known from `ok`.
            bool ok = false;
            d = value.toDouble(&ok);
            if (!ok)
                throw PacketError(
                    QStringLiteral("O campo \"%1\" aceita apenas números.").arg(field.name));
        }
        // A double is taken over unchecked above, so this is where NaN and infinity are stopped;
        // encodeValueImpl would refuse them later, without this context.
        if (!std::isfinite(d))
            throw PacketError(
                QStringLiteral("O campo \"%1\" não aceita um número infinito ou indefinido.")
                    .arg(field.name));
        return d;
    }
    case FieldType::DateTime: {
        const int typeId = value.metaType().id();
        QDateTime dt;
        if (typeId == QMetaType::QDateTime) {
            dt = value.toDateTime();
            if (!dt.isValid())
                return {}; // an unset QDateTime is how callers say "no date"
        } else if (typeId == QMetaType::QDate) {
            const QDate date = value.toDate();
            if (!date.isValid())
                return {};
            // startOfDay() gives the first moment of the day, which also works on a day whose
            // midnight is skipped by a clock change.
            dt = date.startOfDay();
        } else if (typeId == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.isEmpty())
                return {};
            dt = parseIsoDateTime(text);
            if (!dt.isValid())
                throw PacketError(
                    QStringLiteral("O valor \"%1\" do campo \"%2\" não é uma data válida.")
                        .arg(text, field.name));
        } else {
            throw PacketError(
                QStringLiteral("O campo \"%1\" aceita apenas data e hora.").arg(field.name));
        }
        // A QDateTime passed in by the caller gets its zone converted and its milliseconds cut
        // here. One parsed from text is already in that form and comes out unchanged.
        return normaliseDateTime(dt);
    }
    case FieldType::Blob: {
        const int typeId = value.metaType().id();
        if (typeId == QMetaType::QByteArray)
            return value;
        // Text is stored as its own UTF-8 bytes and is not read as base64: "YWJj" becomes four
        // bytes here, while decodeValueImpl would turn it into the three bytes of "abc".
        if (typeId == QMetaType::QString)
            return value.toString().toUtf8();
        throw PacketError(
            QStringLiteral("O campo \"%1\" aceita apenas dados binários.").arg(field.name));
    }
    }
    return {};
}

} // namespace eventos::dataset

/*
 * Drives the packet codec from outside: typed rows and change lists are encoded to JSON, passed
 * through text and decoded again, while hand-written JSON shows what is accepted, normalised or
 * refused. Several tests share the rows of samplePacket and index them by position, so reordering
 * them breaks those tests. Refusals are expected as PacketError, whose Portuguese wording the
 * tables match by fragment. The later tests cover single values through coerceValue, sizes counted
 * in characters, and the writers that produce JSON text directly and must agree with the codec.
 */
#include "platform/dataset/packet.h"
#include "platform/dataset/packet_text.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

using namespace eventos::dataset;

namespace {

// A literal that does not parse fails the test but does not stop it: the null document is no
// object, so the caller goes on with an empty array. Keeping object and array roots apart lets a
// table hand the decoder a list such as [1,2] where it wants an object.
QJsonValue parse(const char* json) {
    QJsonParseError err;
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &err);
    EXPECT_EQ(QJsonParseError::NoError, err.error) << json;
    return doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
}

// Goes through the bytes, as a peer would see the packet.
QJsonValue throughText(const QJsonObject& obj) {
    // JSON has one number type and no date or binary type, so the C++ types found after this step
    // can only come from the packet's field list.
    return QJsonDocument::fromJson(QJsonDocument(obj).toJson(QJsonDocument::Compact)).object();
}

DataPacket samplePacket() {
    DataPacket p;
    // String and fixed fields carry a size, the others 0. The fixed values below already fill
    // their two characters, because decoding pads shorter ones and the round trip would then
    // differ from its input.
    p.fields = {{"CDFILIAL", FieldType::String, 4},
                {"NRSEQORCAEVE", FieldType::Fixed, 2},
                {"QTCONVORCEVE", FieldType::Float, 0},
                {"DTINCLORCEVE", FieldType::DateTime, 0},
                {"TXOBSEXTOREV", FieldType::Blob, 0}};
    // The length is explicit because QByteArray would otherwise stop at the zero byte after the
    // space. Eleven takes the ten bytes written plus the literal's own terminating zero, so the
    // blob has a zero inside and one at the end.
    p.rows.append(Row{QString("0001"), QString("00"), 150.5,
                      QDateTime(QDate(2026, 12, 18), QTime(14, 5, 0)),
                      QByteArray("{\\rtf1 \x00\xff}", 11)});
    // Values that look empty but are not null: the empty text, the blank fixed text and the empty
    // blob sit in valid QVariants and must come back valid. The date here is a real null.
    p.rows.append(Row{QString(""), QString("  "), -0.25, QVariant(), QByteArray()});
    p.rows.append(Row{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    // The first text is three characters but five bytes in UTF-8, so it fits a size of 4 only when
    // characters are counted.
    p.rows.append(Row{QString("ção"), QString("7 "), 1e15,
                      QDateTime(QDate(1999, 1, 2), QTime(0, 0)), QByteArray(300, 'x')});
    return p;
}

} // namespace

TEST(PacketCodec, DataPacketRoundTripKeepsEveryTypeAndNull) {
    const DataPacket in = samplePacket();
    const DataPacket out = decodeDataPacket(throughText(encodeDataPacket(in)));
    // These two stop the test on a mismatch, since the loops below index the decoded rows by the
    // counts of the input.
    ASSERT_EQ(in.fields, out.fields);
    ASSERT_EQ(in.rows.size(), out.rows.size());
    for (qsizetype r = 0; r < in.rows.size(); ++r) {
        for (qsizetype c = 0; c < in.fields.size(); ++c) {
            const QVariant& a = in.rows[r][c];
            const QVariant& b = out.rows[r][c];
            // Validity is checked by itself so that a null coming back as an empty value, or the
            // reverse, is reported as such with its row and column.
            EXPECT_EQ(a.isValid(), b.isValid()) << "row " << r << " col " << c;
            EXPECT_EQ(a, b) << "row " << r << " col " << c;
        }
    }
    // Empty text and null are different things on the wire and after it.
    EXPECT_TRUE(out.rows[1][0].isValid());
    EXPECT_EQ(QString(""), out.rows[1][0].toString());
    EXPECT_FALSE(out.rows[2][0].isValid());
    // Blobs and dates both travel as JSON strings. The type ids show that the decoder rebuilt
    // binary and date values instead of leaving the text in place.
    EXPECT_EQ(QMetaType::QByteArray, out.rows[0][4].metaType().id());
    EXPECT_EQ(QMetaType::QDateTime, out.rows[0][3].metaType().id());
}

// A round trip still passes when encoder and decoder change a name together. This test pins the
// literal keys, type names and value forms, so a change that would break peers shows up here.
TEST(PacketCodec, WireFormIsTheDocumentedOne) {
    const QJsonObject obj = encodeDataPacket(samplePacket());
    const QJsonArray fields = obj["fields"].toArray();
    // Comparing the whole object also catches an extra or missing key. The size must be a JSON
    // number, not text.
    EXPECT_EQ(QJsonObject({{"name", "CDFILIAL"}, {"type", "string"}, {"size", 4}}),
              fields[0].toObject());
    EXPECT_EQ("fixed", fields[1].toObject()["type"].toString());
    EXPECT_EQ("float", fields[2].toObject()["type"].toString());
    EXPECT_EQ("datetime", fields[3].toObject()["type"].toString());
    EXPECT_EQ("blob", fields[4].toObject()["type"].toString());
    const QJsonArray row0 = obj["rows"].toArray()[0].toArray();
    // No milliseconds and no zone suffix are written.
    EXPECT_EQ("2026-12-18T14:05:00", row0[3].toString());
    // Must be the same eleven bytes as in samplePacket's first row, or the base64 texts differ.
    EXPECT_EQ(QString::fromLatin1(QByteArray("{\\rtf1 \x00\xff}", 11).toBase64()),
              row0[4].toString());
    EXPECT_EQ(150.5, row0[2].toDouble());
    EXPECT_TRUE(obj["rows"].toArray()[2].toArray()[0].isNull());
}

// Padding goes on the right up to the field's size and nothing is trimmed: "0" becomes "0 ", empty
// text becomes two spaces, and " 1" is already full and keeps its leading space.
TEST(PacketCodec, FixedTextArrivingUnpaddedIsPadded) {
    const DataPacket p = decodeDataPacket(parse(
        R"({"fields":[{"name":"NRSEQORCAEVE","type":"fixed","size":2}],"rows":[["0"],[""],[" 1"]]})"));
    EXPECT_EQ(QString("0 "), p.rows[0][0].toString());
    EXPECT_EQ(QString("  "), p.rows[1][0].toString());
    EXPECT_EQ(QString(" 1"), p.rows[2][0].toString());
}

// A text that repeats the one above it in its column (the branch, the budget,
// a flag on every line) is read into one shared string, not one per row;
// a fixed text padded on arrival likewise.
TEST(PacketCodec, ATextRepeatedDownItsColumnIsOneString) {
    const DataPacket p = decodeDataPacket(parse(
        R"({"fields":[{"name":"CDFILIAL","type":"string","size":4},)"
        R"({"name":"NRSEQORCAEVE","type":"fixed","size":2},{"name":"V","type":"float"}],)"
        R"("rows":[["0001","0",1],["0001","0",1],["0002","0",null],["0001","0 ",2]]})"));
    // QString is implicitly shared, so the copy returned here still points at the cell's own
    // buffer and isSharedWith on two such copies tells whether the cells share one.
    auto text = [&p](int row, int col) { return p.rows[row][col].toString(); };
    EXPECT_TRUE(text(1, 0).isSharedWith(text(0, 0)));
    EXPECT_FALSE(text(2, 0).isSharedWith(text(1, 0)));
    EXPECT_EQ("0002", text(2, 0).toStdString());
    // The text equals that of rows 0 and 1, but the row just above holds "0002". Sharing looks
    // back one row only, so this cell gets a string of its own.
    EXPECT_FALSE(text(3, 0).isSharedWith(text(2, 0)));
    EXPECT_EQ("0001", text(3, 0).toStdString());
    // Rows 1 and 2 arrive as "0" and row 3 as "0 ", yet all share row 0's string: what counts is
    // the padded text, not the text as sent.
    for (int row = 1; row < 4; ++row) {
        EXPECT_EQ("0 ", text(row, 1).toStdString());
        EXPECT_TRUE(text(row, 1).isSharedWith(text(0, 1))) << row;
    }
    // A null in the middle of a column stays null and does not disturb the value after it.
    EXPECT_FALSE(p.rows[2][2].isValid());
    EXPECT_EQ(2.0, p.rows[3][2].toDouble());
}

TEST(PacketCodec, ChangePacketRoundTrip) {
    ChangePacket in;
    in.fields = {{"CDFILIAL", FieldType::String, 4}, {"VRCOBRSALAO", FieldType::Float, 0}};
    // An insert carries only new values, a delete only old ones, an update both. The update here
    // turns a number into null, which must not be confused with a side that is absent.
    in.changes.append({Change::Op::Insert, {}, {QString("0001"), 10.0}});
    in.changes.append({Change::Op::Update, {QString("0002"), 1.5}, {QString("0002"), QVariant()}});
    in.changes.append({Change::Op::Delete, {QString("0003"), 2.0}, {}});
    const QJsonObject obj = encodeChangePacket(in);
    const QJsonArray changes = obj["changes"].toArray();
    EXPECT_EQ("insert", changes[0].toObject()["op"].toString());
    // The side an operation does not use is left out of the object altogether, not sent as null or
    // as an empty list.
    EXPECT_FALSE(changes[0].toObject().contains("old"));
    EXPECT_EQ("update", changes[1].toObject()["op"].toString());
    EXPECT_EQ("delete", changes[2].toObject()["op"].toString());
    EXPECT_FALSE(changes[2].toObject().contains("new"));

    const ChangePacket out = decodeChangePacket(throughText(obj));
    ASSERT_EQ(in.fields, out.fields);
    ASSERT_EQ(3, out.changes.size());
    // The side missing on the wire decodes to an empty row, which is what the input held for it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.changes[i].op, out.changes[i].op) << i;
        EXPECT_EQ(in.changes[i].oldValues, out.changes[i].oldValues) << i;
        EXPECT_EQ(in.changes[i].newValues, out.changes[i].newValues) << i;
    }
    EXPECT_FALSE(out.changes[1].newValues[1].isValid());
}

// Each case breaks one thing in an otherwise plain packet, so the fragment shows which check
// spoke. Positions in messages count from one: with rows [["x"],[]] the first row is good and the
// complaint names row 2. Field names that differ only in case count as duplicates, a fixed field
// must state its size, and a size must be a whole, non-negative number within range.
TEST(PacketCodec, MalformedDataPacketsGiveAPortugueseReason) {
    struct Case {
        const char* json;
        // Only a fragment of the message, as UTF-8; the fixed opening of the message is checked
        // separately in the loop.
        const char* expectedInMessage;
    } cases[] = {
        {R"([1,2])", "objeto JSON"},
        {R"({"rows":[]})", "\"fields\""},
        {R"({"fields":{},"rows":[]})", "\"fields\""},
        {R"({"fields":[],"rows":[]})", "lista de campos está vazia"},
        {R"({"fields":[1],"rows":[]})", "campo 1 da lista não é um objeto"},
        {R"({"fields":[{"type":"string"}],"rows":[]})", "não tem nome"},
        {R"({"fields":[{"name":" ","type":"string"}],"rows":[]})", "não tem nome"},
        {R"({"fields":[{"name":"A","type":"text"}],"rows":[]})", "tipo desconhecido (\"text\")"},
        {R"({"fields":[{"name":"A"}],"rows":[]})", "tipo desconhecido (ausente)"},
        {R"({"fields":[{"name":"A","type":"string"},{"name":"a","type":"float"}],"rows":[]})",
         "aparece mais de uma vez"},
        {R"({"fields":[{"name":"A","type":"string","size":-1}],"rows":[]})", "tamanho do campo"},
        {R"({"fields":[{"name":"A","type":"string","size":2.5}],"rows":[]})", "tamanho do campo"},
        {R"({"fields":[{"name":"A","type":"string","size":"4"}],"rows":[]})", "tamanho do campo"},
        {R"({"fields":[{"name":"A","type":"fixed","size":1e12}],"rows":[]})", "tamanho do campo"},
        {R"({"fields":[{"name":"A","type":"fixed"}],"rows":[]})", "não tem tamanho"},
        {R"({"fields":[{"name":"A","type":"string"}]})", "\"rows\""},
        {R"({"fields":[{"name":"A","type":"string"}],"rows":{}})", "\"rows\""},
        {R"({"fields":[{"name":"A","type":"string"}],"rows":[1]})",
         "a linha 1 não é uma lista de valores"},
        {R"({"fields":[{"name":"A","type":"string"}],"rows":[["x","y"]]})",
         "a linha 1 tem 2 valores; eram esperados 1"},
        {R"({"fields":[{"name":"A","type":"string"}],"rows":[["x"],[]]})",
         "a linha 2 tem 0 valores"},
        {R"({"fields":[{"name":"A","type":"string"}],"rows":[[1]]})",
         "em a linha 1, o valor do campo \"A\" deveria ser um texto"},
        {R"({"fields":[{"name":"A","type":"float"}],"rows":[["1,5"]]})", "deveria ser um número"},
        {R"({"fields":[{"name":"A","type":"float"}],"rows":[[true]]})", "deveria ser um número"},
        {R"({"fields":[{"name":"A","type":"datetime"}],"rows":[["18/12/2026"]]})", "data e hora"},
        {R"({"fields":[{"name":"A","type":"datetime"}],"rows":[["2026-13-40T00:00:00"]]})",
         "data e hora"},
        {R"({"fields":[{"name":"A","type":"datetime"}],"rows":[[20261218]]})", "data e hora"},
        {R"({"fields":[{"name":"A","type":"blob"}],"rows":[["não é base64!"]]})", "base64"},
        {R"({"fields":[{"name":"A","type":"blob"}],"rows":[[[1,2]]]})", "base64"},
        {R"({"fields":[{"name":"A","type":"string","size":2}],"rows":[["abc"]]})",
         "tem 3 caracteres; o máximo é 2"},
        {R"({"fields":[{"name":"A","type":"fixed","size":2}],"rows":[["abc"]]})", "o máximo é 2"},
    };
    for (const Case& c : cases) {
        const QJsonValue json = parse(c.json);
        try {
            decodeDataPacket(json);
            // Acceptance is recorded and the loop goes on, so one run lists every literal that got
            // through. An exception of another type is not caught here and ends the test.
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const PacketError& e) {
            EXPECT_TRUE(e.message().startsWith("Pacote de dados inválido: ")) << e.what();
            // The fragments hold accented letters, so they are read explicitly as UTF-8 before the
            // comparison.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expectedInMessage)))
                << "message: " << e.what() << "\njson: " << c.json;
        }
    }
}

// Values that parse cannot produce, as it returns only objects and arrays. Undefined is what
// QJsonObject gives for an absent key, so the result of a lookup can go straight to the decoder.
TEST(PacketCodec, MissingPacketIsAnErrorNotACrash) {
    EXPECT_THROW(decodeDataPacket(QJsonValue()), PacketError);
    EXPECT_THROW(decodeDataPacket(QJsonValue(QJsonValue::Undefined)), PacketError);
    EXPECT_THROW(decodeChangePacket(QJsonValue("texto")), PacketError);
    EXPECT_THROW(decodeChangePacket(QJsonValue(3)), PacketError);
}

// An insert needs "new", a delete needs "old", and an update needs both, hence its two cases with
// one side left out. A missing "op" is reported like an unknown one. The last case has no changes
// at all and still fails, because the field list is checked even when no change uses it.
TEST(PacketCodec, MalformedChangePacketsGiveAPortugueseReason) {
    struct Case {
        const char* json;
        const char* expectedInMessage;
    } cases[] = {
        {R"({"fields":[{"name":"A","type":"string"}]})", "\"changes\""},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[1]})",
         "a alteração 1 não é um objeto"},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"op":"merge","new":["x"]}]})",
         "operação desconhecida"},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"new":["x"]}]})",
         "operação desconhecida"},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"op":"insert"}]})",
         "não traz os valores \"new\""},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"op":"update","new":["x"]}]})",
         "não traz os valores \"old\""},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"op":"update","old":["x"]}]})",
         "não traz os valores \"new\""},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"op":"delete"}]})",
         "não traz os valores \"old\""},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"op":"delete","old":[1]}]})",
         "deveria ser um texto"},
        {R"({"fields":[{"name":"A","type":"string"}],"changes":[{"op":"insert","new":[]}]})",
         "tem 0 valores; eram esperados 1"},
        {R"({"fields":[{"name":"A","type":"bool"}],"changes":[]})", "tipo desconhecido"},
    };
    for (const Case& c : cases) {
        try {
            decodeChangePacket(parse(c.json));
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const PacketError& e) {
            // The opening names the change packet even when the fault lies in the field list, a
            // part that data packets have too.
            EXPECT_TRUE(e.message().startsWith("Pacote de alterações inválido: ")) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expectedInMessage)))
                << "message: " << e.what() << "\njson: " << c.json;
        }
    }
}

// JSON has no form for NaN or infinity, and Qt's writer would put null in their place. Refusing
// them keeps a broken number from reaching the peer as a missing value.
TEST(PacketCodec, EncodingRefusesWhatJsonCannotCarry) {
    DataPacket p;
    p.fields = {{"A", FieldType::Float, 0}};
    p.rows = {Row{std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_THROW(encodeDataPacket(p), PacketError);
    p.rows = {Row{std::numeric_limits<double>::infinity()}};
    EXPECT_THROW(encodeDataPacket(p), PacketError);
    // Two values for one field: a row must be exactly as wide as the field list.
    p.rows = {Row{1.0, 2.0}};
    EXPECT_THROW(encodeDataPacket(p), PacketError);
}

TEST(PacketCodec, DateTimesAreLocalAndToTheSecond) {
    // The 250 milliseconds are dropped in both directions: on encoding here, and when a peer sends
    // a fraction below.
    const QDateTime withMs(QDate(2026, 12, 18), QTime(14, 5, 7, 250));
    EXPECT_EQ(QJsonValue("2026-12-18T14:05:07"), encodeValue(withMs, FieldType::DateTime));
    EXPECT_EQ(QDateTime(QDate(2026, 12, 18), QTime(14, 5, 7)),
              decodeValue(QJsonValue("2026-12-18T14:05:07.250"), FieldType::DateTime).toDateTime());
    // A date without a time is read as midnight of that day.
    EXPECT_EQ(QDateTime(QDate(2026, 12, 18), QTime(0, 0)),
              decodeValue(QJsonValue("2026-12-18"), FieldType::DateTime).toDateTime());
    // A text ending in Z is UTC and has to be converted. QDateTime compares moments, so reading
    // 12:00Z as 12:00 local fails on any machine whose zone is not at UTC on that date. The
    // expected value is computed, so the test does not depend on the zone.
    const QDateTime utc(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);
    EXPECT_EQ(utc.toLocalTime(),
              decodeValue(QJsonValue("2026-06-01T12:00:00Z"), FieldType::DateTime).toDateTime());
}

// Unlike decoding, which refuses a text longer than its field, coercion cuts it: "abcdef" in four
// characters becomes "abcd". Fixed text is cut or padded, so "a" in three becomes "a" and two
// spaces. Null stays null for each type tried here, while a null QString counts as empty text. For
// numbers a comma is the decimal sign and a dot before it separates thousands, so "1.234,5" gives
// 1234.5, but a lone dot as in "1234.5" is decimal. Blank text in a number field and an invalid
// date become null.
TEST(PacketCodec, CoerceValueNormalisesToTheFieldsStorageForm) {
    const PacketField str{"A", FieldType::String, 4};
    const PacketField fix{"B", FieldType::Fixed, 3};
    const PacketField flt{"C", FieldType::Float, 0};
    const PacketField dtm{"D", FieldType::DateTime, 0};
    const PacketField blb{"E", FieldType::Blob, 0};
    struct Case {
        QVariant in;
        PacketField field;
        QVariant expected;
    } cases[] = {
        {QString("abcdef"), str, QString("abcd")},
        {QString(""), str, QString("")},
        {QString(), str, QString("")},
        {QVariant(), str, QVariant()},
        {12.5, str, QString("12.5")},
        {42, str, QString("42")},
        {QString("a"), fix, QString("a  ")},
        {QString("abcd"), fix, QString("abc")},
        {QString(""), fix, QString("   ")},
        {QVariant(), fix, QVariant()},
        {3, flt, 3.0},
        {QString("1234,5"), flt, 1234.5},
        {QString("1.234,5"), flt, 1234.5},
        {QString("1234.5"), flt, 1234.5},
        {QString("-0,25"), flt, -0.25},
        {QString(" "), flt, QVariant()},
        {QDate(2026, 1, 2), dtm, QDateTime(QDate(2026, 1, 2), QTime(0, 0))},
        {QString("2026-01-02T03:04:05"), dtm, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5))},
        {QDateTime(), dtm, QVariant()},
        {QString("rtf"), blb, QByteArray("rtf")},
        {QByteArray("\x00\x01", 2), blb, QByteArray("\x00\x01", 2)},
    };
    for (const Case& c : cases) {
        const QVariant out = coerceValue(c.in, c.field);
        EXPECT_EQ(c.expected.isValid(), out.isValid()) << c.in.toString().toStdString();
        EXPECT_EQ(c.expected, out)
            << c.in.toString().toStdString() << " -> " << out.toString().toStdString();
        // QVariant compares numbers by value, so an int 3 would equal the expected 3.0. The type
        // check makes sure a double is stored; a null has no type to compare.
        if (c.expected.isValid()) {
            EXPECT_EQ(c.expected.metaType(), out.metaType()) << c.in.toString().toStdString();
        }
    }
}

TEST(PacketCodec, CoerceValueRefusesWhatDoesNotConvert) {
    const PacketField flt{"QTITEMORCEVE", FieldType::Float, 0};
    const PacketField dtm{"DTINCLORCEVE", FieldType::DateTime, 0};
    // QVariant itself would turn true into 1, so the refusal has to come from coerceValue. "12 3"
    // shows that a space inside a number is not skipped.
    const QVariant bad[] = {QString("abc"), QString("1,2,3x"), QString("12 3"), QVariant(true),
                            QVariant(std::numeric_limits<double>::infinity())};
    for (const QVariant& v : bad) {
        try {
            coerceValue(v, flt);
            ADD_FAILURE() << "accepted " << v.toString().toStdString();
        } catch (const PacketError& e) {
            // The message has to name the field, so that the reader can tell which value of a row
            // was refused.
            EXPECT_TRUE(e.message().contains("QTITEMORCEVE")) << e.what();
        }
    }
    EXPECT_THROW(coerceValue(QString("ontem"), dtm), PacketError);
    // A number is not taken as a date, nor below as a blob, although text converts to both when it
    // fits.
    EXPECT_THROW(coerceValue(3.0, dtm), PacketError);
    EXPECT_THROW(coerceValue(3.0, PacketField{"E", FieldType::Blob, 0}), PacketError);
}

TEST(PacketCodec, TypeNamesRoundTrip) {
    for (FieldType t : {FieldType::String, FieldType::Fixed, FieldType::Float, FieldType::DateTime,
                        FieldType::Blob}) {
        // The flag starts at the opposite of what is expected, here and below, so the test fails
        // if the call leaves it untouched.
        bool ok = false;
        EXPECT_EQ(t, fieldTypeFromName(fieldTypeName(t), &ok));
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // Type names are matched with their exact case, unlike field names.
    fieldTypeFromName("STRING", &ok);
    EXPECT_FALSE(ok);
}

TEST(PacketCodec, IndexOfIsCaseInsensitive) {
    const DataPacket p = samplePacket();
    // Positions count from zero, and a name that is not in the list gives -1.
    EXPECT_EQ(2, p.indexOf("qtconvorceve"));
    EXPECT_EQ(-1, p.indexOf("NADA"));
}

// Sizes count characters, as the database does: a character outside the
// Basic Multilingual Plane is one, and a text is never cut inside one.
TEST(PacketText, SizesCountCharactersNotUtf16Units) {
    const QString party = QString::fromUtf8("\xF0\x9F\x8E\x89"); // one character, two units
    EXPECT_EQ(1, textLength(party));
    // Three characters, although QString::size gives 4.
    EXPECT_EQ(3, textLength(QStringLiteral("ab") + party));
    const struct {
        FieldType type;
        int size;
        QString in, out;
    } cases[] = {
        {FieldType::String, 3, QStringLiteral("ab") + party + QStringLiteral("x"),
         QStringLiteral("ab") + party},
        {FieldType::String, 2, QStringLiteral("a") + party, QStringLiteral("a") + party},
        {FieldType::String, 1, party + party, party},
        {FieldType::Fixed, 3, party, party + QStringLiteral("  ")},
        {FieldType::Fixed, 2, party + party + party, party + party},
    };
    // "ab", the symbol and "x" in size 3 keep the symbol whole, which makes four units; cutting at
    // three units would leave half a surrogate pair. Padding counts the same way: one symbol in a
    // fixed size of 3 gets two spaces.
    for (const auto& c : cases)
        EXPECT_EQ(c.out, coerceValue(c.in, PacketField{"F", c.type, c.size}).toString())
            << c.in.toStdString() << " in " << c.size;
}

// The text writers give the codec's documents, for data and change packets,
// and refuse what it refuses with its message.
TEST(PacketText, WritersGiveTheCodecsDocumentsAndItsFailures) {
    const DataPacket data = samplePacket();
    // Both sides are compared as parsed objects, so key order and spacing may differ. Text that
    // does not parse gives an empty object and fails the comparison too.
    EXPECT_EQ(throughText(encodeDataPacket(data)),
              QJsonDocument::fromJson(dataPacketJson(data)).object());

    ChangePacket changes;
    changes.fields = data.fields;
    // Reuses the sample rows so that full, empty-looking and all-null rows pass through both the
    // old and the new side.
    changes.changes = {{Change::Op::Insert, {}, data.rows.at(0)},
                       {Change::Op::Update, data.rows.at(1), data.rows.at(3)},
                       {Change::Op::Delete, data.rows.at(2), {}},
                       {Change::Op::Insert, {}, data.rows.at(3)}};
    EXPECT_EQ(throughText(encodeChangePacket(changes)),
              QJsonDocument::fromJson(changePacketJson(changes)).object());
    // With no changes at all the writer must still close a document that parses to the codec's
    // object.
    ChangePacket none;
    none.fields = data.fields;
    EXPECT_EQ(throughText(encodeChangePacket(none)),
              QJsonDocument::fromJson(changePacketJson(none)).object());

    // Runs a call and returns the message of its PacketError. A call that throws nothing returns
    // the marker text, so when only one side refuses, the comparison fails and shows which.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const PacketError& e) {
            return e.message();
        }
        return QStringLiteral("(nada recusado)");
    };
    ChangePacket bad;
    bad.fields = {{"A", FieldType::Float, 0}, {"B", FieldType::DateTime, 0}};
    // An infinite number, a date variant that is valid while its QDateTime is not, and a row one
    // value short of the two fields.
    for (const Row& row : {Row{std::numeric_limits<double>::infinity(), QVariant()},
                           Row{1.0, QDateTime()}, Row{1.0}}) {
        // The bad row comes second, after a good one, so a position given in the message has to
        // agree as well as the wording.
        bad.changes = {{Change::Op::Insert, {}, Row{1.0, QVariant()}},
                       {Change::Op::Update, Row{2.0, QVariant()}, row}};
        EXPECT_EQ(message([&] { encodeChangePacket(bad); }),
                  message([&] { changePacketJson(bad); }));
        DataPacket badData;
        badData.fields = bad.fields;
        badData.rows = {Row{1.0, QVariant()}, row};
        EXPECT_EQ(message([&] { encodeDataPacket(badData); }),
                  message([&] { dataPacketJson(badData); }));
    }
}

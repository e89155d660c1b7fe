// Reply packets written straight as JSON text must be the documents the
// packet codec builds: same members, same values, same failures.
#include "server/methods/packets.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace eventos::server;
using eventos::dataset::DataPacket;
using eventos::dataset::PacketError;
using eventos::dataset::Row;

namespace {

// The check here is non-fatal because a fatal one cannot be used in a function that returns a
// value. Text that does not parse gives an empty object, so the caller's comparison fails as well.
QJsonObject parsed(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(QJsonParseError::NoError, error.error)
        << error.errorString().toStdString() << ": " << text.left(300).constData();
    return doc.object();
}

// The rows of the tests are matched to these fields by position: two texts, a number, a date and a
// blob. It has no rows; the caller sets them.
DataPacket onePerType() {
    DataPacket p;
    p.fields = {str("CDFILIAL", 4), fixedStr("NRSEQORCAEVE", 2), flt("VRITEMORCEVE"),
                dateTime("DTINCLORCEVE"), blob("TXOBSEXTOREV")};
    return p;
}

} // namespace

// Both sides are compared as parsed objects, so the order of members and the way a number is
// spelled do not matter, while a different value does.
TEST(PacketText, SameDocumentAsTheCodecForEveryKindOfValue) {
    // Without a time zone this is local time, so the table covers both a local and a UTC date,
    // each with its own way to the text.
    const QDateTime local(QDate(2026, 12, 18), QTime(14, 5, 7, 250));
    const QDateTime utc(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    struct {
        const char* what;
        Row row;
    } cases[] = {
        {"all missing", {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()}},
        {"plain values", {"0001", "00", 12.5, local, QByteArray("abc")}},
        {"quotes and backslashes", {"a\"b\\c", "\"\\", 0.1, utc, QByteArray()}},
        {"control characters",
         {QString::fromUtf8("l1\nl2\r\t\b\f\x01\x1f"), " ", -0.0, local, QByteArray("\0\x01", 2)}},
        {"accents and beyond the BMP",
         {QString::fromUtf8("Orçamento ção €"), QString::fromUtf8("ã"), 1e-7, local,
          QByteArray("\xff\xfe")}},
        {"numbers", {"x", "y", 123456789.125, local, QByteArray("<p>olá</p>")}},
        {"whole and large numbers", {"", "", 1e20, local, QByteArray("z")}},
        {"emoji", {QString::fromUtf8("\xf0\x9f\x8e\x89 festa"), "", 2.675, local, QByteArray()}},
        {"texts in a number field", {"1", "2", QString("3,5").replace(',', '.'), local, {}}},
        {"midnight of a year of three digits",
         {"a", "b", 1.0, QDateTime(QDate(999, 1, 1), QTime(0, 0)), {}}},
        {"the last millisecond of a day",
         {"a", "b", 1.0, QDateTime(QDate(2028, 2, 29), QTime(23, 59, 59, 999)), {}}},
        {"a year past 9999", {"a", "b", 1.0, QDateTime(QDate(12345, 6, 7), QTime(8, 9)), {}}},
    };
    for (const auto& c : cases) {
        DataPacket p = onePerType();
        // The row is put in twice so that the separator between rows is tested too; with a single
        // row a missing comma would go unseen.
        p.rows = {c.row, c.row};
        const QJsonObject expected = eventos::dataset::encodeDataPacket(p);
        const QJsonObject actual = parsed(packetJson(p));
        EXPECT_EQ(expected, actual) << c.what << "\n"
                                    << QJsonDocument(expected).toJson().constData() << "\n"
                                    << packetJson(p).constData();
    }
}

TEST(PacketText, LayoutsOfEveryFieldKindAndEmptyPackets) {
    struct {
        const char* what;
        QList<PacketField> fields;
        int rows;
    } cases[] = {
        {"no rows", {str("A", 1)}, 0},
        {"sizes only where the codec writes them",
         {str("A", 10), fixedStr("B", 2), flt("C"), dateTime("D"), blob("E")},
         1},
        {"names with accents", {str("NMFILIAÇÃO", 5)}, 3},
    };
    for (const auto& c : cases) {
        DataPacket p;
        p.fields = c.fields;
        // Each row gets as many values as there are fields, all left unset, since only the field
        // descriptions and the row count vary here. With 0 the packet keeps an empty row list.
        for (int r = 0; r < c.rows; ++r)
            p.rows.append(Row(c.fields.size()));
        EXPECT_EQ(eventos::dataset::encodeDataPacket(p), parsed(packetJson(p))) << c.what;
    }
}

// An unset QVariant is a missing value, which the first test shows to be accepted. QDateTime() is
// different: a value is present but invalid, and that must be refused.
TEST(PacketText, RefusesWhatTheCodecRefuses) {
    struct {
        const char* what;
        Row row;
    } cases[] = {
        {"not a number", {"a", "b", std::numeric_limits<double>::quiet_NaN(), QVariant(), {}}},
        {"infinite", {"a", "b", std::numeric_limits<double>::infinity(), QVariant(), {}}},
        {"text that is no number", {"a", "b", "doze", QVariant(), {}}},
        {"invalid date", {"a", "b", 1.0, QDateTime(), {}}},
        {"too few values", {"a", "b"}},
    };
    for (const auto& c : cases) {
        DataPacket p = onePerType();
        p.rows = {c.row};
        // The codec is checked first with the same packet, so a case it came to accept would fail
        // here instead of leaving the two writers quietly apart.
        EXPECT_THROW(eventos::dataset::encodeDataPacket(p), PacketError) << c.what;
        // A plain try block instead of EXPECT_THROW, because the message is checked as well. The
        // failure after the call is reached only when nothing was thrown.
        try {
            packetJson(p);
            ADD_FAILURE() << c.what << ": no PacketError";
        } catch (const PacketError& e) {
            EXPECT_TRUE(e.message().startsWith("Não foi possível montar o pacote")) << c.what;
        }
    }
}

TEST(PacketText, PositionsLeaveTheUnusedOnesNull) {
    DataPacket p = onePerType();
    const QByteArray one = packetJson(p);
    // Positions count from 0: with 4 places and texts at 1 and 3, places 0 and 2 come out null.
    const QJsonArray expected{QJsonValue(), eventos::dataset::encodeDataPacket(p), QJsonValue(),
                              eventos::dataset::encodeDataPacket(p)};
    const QJsonDocument doc = QJsonDocument::fromJson(positionsJson(4, {{1, one}, {3, one}}));
    EXPECT_EQ(expected, doc.array());
    // Compared byte for byte, so this also fixes the layout without spaces, which the parsed
    // comparison above cannot see.
    EXPECT_EQ(QByteArray("[null,null]"), positionsJson(2, {}));
}

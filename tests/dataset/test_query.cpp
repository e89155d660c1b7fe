// Locate, equality filters and index order.
#include "sets.h"

#include <gtest/gtest.h>

using namespace eventos::dataset;
using namespace eventos::dataset::testing;

namespace {

// Every test starts from the same four budgets, loaded without an index or filter. NRORCAEVENTO
// alone is not a unique key: 0000000001 exists in branch 0001 and in branch 0002, so tests that
// need one exact record use both fields.
struct Budgets : ::testing::Test {
    DataSet ds{"cdsOrcaFesta"};
    void SetUp() override {
        // The definitions have to exist before packetFields() is read below, and the values in
        // each row follow this same field order.
        ds.setFieldDefs({FieldDef::string("CDFILIAL", 4), FieldDef::string("NRORCAEVENTO", 10),
                         FieldDef::fixed("NRSEQORCAEVE", 2), FieldDef::number("QTCONVORCEVE"),
                         FieldDef::string("DSTITUORCEVE", 100, "Título"),
                         FieldDef::dateTime("DTINCLORCEVE")});
        DataPacket p;
        p.fields = ds.packetFields();
        // NRSEQORCAEVE is "00" in every row, so a search on it alone matches all four and shows
        // which match wins. Only the day of the date varies.
        auto row = [](const char* b, const char* nr, double guests, const char* title, int day) {
            return Row{QString(b),
                       QString(nr),
                       QString("00"),
                       guests,
                       QString::fromUtf8(title),
                       QDateTime(QDate(2026, 12, day), QTime(10, 0))};
        };
        // This is the order seen when no index is set, and it is sorted by none of the fields. Two
        // rows share 80 guests, and two titles differ in the case of their first letter.
        p.rows = {row("0001", "0000000003", 150, "Casamento Silva", 3),
                  row("0001", "0000000001", 80, "Aniversário", 1),
                  row("0002", "0000000001", 80, "Formatura O'Neil", 2),
                  row("0001", "0000000002", 1500.5, "casamento Souza", 4)};
        ds.setData(p);
    }
    // Reads whatever record is current, so the result tells where the cursor stands. The branch is
    // included because the number alone repeats.
    QString current() {
        return ds.fieldByName("CDFILIAL").asString() + "/" +
               ds.fieldByName("NRORCAEVENTO").asString();
    }
};

} // namespace

TEST_F(Budgets, LocateFindsByOneOrSeveralKeys) {
    struct Case {
        QString keys;
        QVariantList values;
        bool found;
        QString at;
    } cases[] = {
        {"NRORCAEVENTO", {"0000000002"}, true, "0001/0000000002"},
        {"CDFILIAL;NRORCAEVENTO", {"0002", "0000000001"}, true, "0002/0000000001"},
        {"cdfilial ; nrorcaevento", {"0001", "0000000001"}, true, "0001/0000000001"},
        {"CDFILIAL;NRORCAEVENTO;NRSEQORCAEVE;QTCONVORCEVE",
         {"0001", "0000000003", "00", 150},
         true,
         "0001/0000000003"},
        {"DSTITUORCEVE", {"CASAMENTO SOUZA"}, true, "0001/0000000002"}, // case-insensitive
        {"DSTITUORCEVE", {"Casamento"}, false, ""},                     // whole value only
        {"QTCONVORCEVE", {"1500,5"}, true, "0001/0000000002"},          // text for a number
        {"QTCONVORCEVE", {"1500.5"}, true, "0001/0000000002"},
        {"QTCONVORCEVE", {"abc"}, false, ""},
        {"NRSEQORCAEVE", {"00"}, true, "0001/0000000003"},
        {"NRSEQORCAEVE", {"0"}, false, ""},
        {"DTINCLORCEVE", {QDateTime(QDate(2026, 12, 2), QTime(10, 0))}, true, "0002/0000000001"},
        {"CDFILIAL;NRORCAEVENTO", {"0003", "0000000001"}, false, ""},
    };
    for (const Case& c : cases) {
        // Starting on the last row, 0001/0000000002, shows that the search covers the whole set
        // and not just the rows after the cursor: NRSEQORCAEVE = "00" has to return the first row,
        // 0001/0000000003.
        ds.last();
        const QString before = current();
        EXPECT_EQ(c.found, ds.locate(c.keys, c.values)) << str(c.keys);
        // A failed search must leave the cursor where it was, so the expected position is then the
        // one taken before the call.
        EXPECT_EQ(c.found ? c.at : before, current()) << str(c.keys);
    }
}

TEST_F(Budgets, LocateRefusesMismatchedKeysAndUnknownFields) {
    // Two names with one value is an error in the call, so it throws. A well-formed search without
    // a match returns false instead.
    EXPECT_THROW(ds.locate("CDFILIAL;NRORCAEVENTO", {"0001"}), DataSetError);
    EXPECT_THROW(ds.locate("NADA", {"1"}), DataSetError);
    // An empty key list is refused even though the number of values agrees with it.
    EXPECT_THROW(ds.locate("", {}), DataSetError);
}

TEST_F(Budgets, LocateFiresAfterScroll) {
    int scrolls = 0;
    ds.afterScroll = [&](DataSet&) { ++scrolls; };
    EXPECT_TRUE(ds.locate("NRORCAEVENTO", {"0000000002"}));
    // No record holds "9", so the cursor does not move and the hook must not run. The count stays
    // at the one scroll of the successful search.
    EXPECT_FALSE(ds.locate("NRORCAEVENTO", {"9"}));
    EXPECT_EQ(1, scrolls);
}

TEST_F(Budgets, FilterOnKeyFields) {
    struct Case {
        QString filter;
        QStringList expected;
    } cases[] = {
        {"CDFILIAL = '0001'", {"0001/0000000003", "0001/0000000001", "0001/0000000002"}},
        {"CDFILIAL = '0001' AND NRORCAEVENTO = '0000000001'", {"0001/0000000001"}},
        {"cdfilial='0001' and NRSEQORCAEVE='00' AND QTCONVORCEVE = 80", {"0001/0000000001"}},
        {"QTCONVORCEVE = 1500.5", {"0001/0000000002"}},
        {"[DSTITUORCEVE] = 'Formatura O''Neil'", {"0002/0000000001"}},
        {"DSTITUORCEVE = 'casamento silva'", {}}, // filters compare exactly
        {"", {"0001/0000000003", "0001/0000000001", "0002/0000000001", "0001/0000000002"}},
    };
    for (const Case& c : cases) {
        // The text is set while filtering is off and takes effect with setFiltered(true), so each
        // case starts from the full set. An empty text with filtering on lets all four records
        // through.
        ds.setFilter(c.filter);
        ds.setFiltered(true);
        QStringList got;
        // When nothing matches, eof() is already true after first() and the loop body never runs,
        // which gives the empty list expected for 'casamento silva'.
        for (ds.first(); !ds.eof(); ds.next())
            got << current();
        EXPECT_EQ(c.expected, got) << str(c.filter);
        EXPECT_EQ(c.expected.size(), ds.recordCount()) << str(c.filter);
        ds.setFiltered(false);
        // Switching the filter off brings back all four records: filtering hides rows and does not
        // delete them.
        EXPECT_EQ(4, ds.recordCount());
    }
}

// A value typed by a user ends up in a filter through quoted(): whatever it
// holds, it stays one text compared with one field.
TEST_F(Budgets, AQuoteInAFilterValueCannotChangeItsMeaning) {
    // quoted() doubles each inner quote, so the first value becomes 'x'' OR CDFILIAL = ''0001' and
    // is read as one literal. Put between plain quotes, the last value would instead give two
    // valid comparisons joined by AND.
    const QString hostile[] = {
        "x' OR CDFILIAL = '0001",
        "x' OR '1' = '1",
        "'",
        "''",
        "0001' AND NRORCAEVENTO = '0000000001",
    };
    for (const QString& value : hostile) {
        ds.setFilter("DSTITUORCEVE = " + DataSet::quoted(value));
        ds.setFiltered(true);
        // No title equals any of these texts, so the only correct count is zero. A value read as
        // more than one literal would match other rows or make setFilter() throw.
        EXPECT_EQ(0, ds.recordCount()) << str(value);
        ds.setFiltered(false);
    }
    // The doubled quote must be turned back into one when the filter is read, otherwise this
    // existing title would not be found.
    ds.setFilter("DSTITUORCEVE = " + DataSet::quoted("Formatura O'Neil"));
    ds.setFiltered(true);
    EXPECT_EQ(1, ds.recordCount());
    EXPECT_EQ("'it''s'", str(DataSet::quoted("it's")));
}

TEST_F(Budgets, MalformedFiltersAreRefusedAndTheOldOneStays) {
    // A valid filter stays active during the loop. It shows one record, so both its text and its
    // effect can be checked after each refusal.
    ds.setFilter("CDFILIAL = '0002'");
    ds.setFiltered(true);
    const QString bad[] = {
        "CDFILIAL = '0001",         // unclosed quote
        "CDFILIAL = 0001 OR 1 = 1", // OR is not part of the grammar
        "CDFILIAL <> '0001'",       // only equality
        "CDFILIAL = '0001' AND",    // dangling AND
        "= '0001'",                 // no field
        "CDFILIAL = abc",           // unquoted text
        "CDFILIAL = '1'; DROP TABLE ORCAMENTO",
        "NADA = '1'", // unknown field
        "CDFILIAL = '1' ANDNRORCAEVENTO = '2'",
    };
    for (const QString& f : bad) {
        try {
            ds.setFilter(f);
            // Reached only when setFilter() did not throw. ADD_FAILURE records the failure without
            // leaving the test, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: " << str(f);
        } catch (const DataSetError& e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        // The text must be checked in full before it replaces the old one. Storing it first would
        // change filter() or the visible rows even though the call threw.
        EXPECT_EQ("CDFILIAL = '0002'", str(ds.filter())) << str(f);
        EXPECT_EQ(1, ds.recordCount()) << str(f);
    }
}

TEST_F(Budgets, FilteredRecordsStayOutOfNavigationCountAndAggregates) {
    ds.setFilter("CDFILIAL = '0002'");
    ds.setFiltered(true);
    ds.first();
    EXPECT_EQ("0002/0000000001", str(current()));
    // A posted record that no longer matches leaves the view.
    ds.edit();
    // The only visible record is moved to branch 0001, which the filter excludes. The view is
    // checked after post().
    ds.fieldByName("CDFILIAL").setAsString("0001");
    ds.post();
    EXPECT_EQ(0, ds.recordCount());
    EXPECT_TRUE(ds.isEmpty());
    ds.setFiltered(false);
    // The posted record left the view but not the set, so all four are back once the filter is
    // off.
    EXPECT_EQ(4, ds.recordCount());
}

TEST_F(Budgets, IndexOrderSurvivesPostsAndNewData) {
    // The branch is compared first and the number second, which is why 0000000001 of branch 0002
    // comes last, after 0000000003 of branch 0001.
    ds.setIndexFieldNames("CDFILIAL;NRORCAEVENTO");
    EXPECT_EQ(QStringList({"0000000001", "0000000002", "0000000003", "0000000001"}),
              column(ds, "NRORCAEVENTO"));
    EXPECT_EQ(QStringList({"0001", "0001", "0001", "0002"}), column(ds, "CDFILIAL"));
    // A posted record takes its place in the order.
    ds.append();
    ds.fieldByName("CDFILIAL").setAsString("0001");
    // append() places the new record at the end, and post() then moves it to row 0, because
    // 0000000000 sorts before 0000000001 within branch 0001. The cursor goes with it.
    ds.fieldByName("NRORCAEVENTO").setAsString("0000000000");
    ds.post();
    EXPECT_EQ(0, ds.recNo());
    EXPECT_EQ("0001/0000000000", str(current()));
    ASSERT_TRUE(ds.locate("CDFILIAL;NRORCAEVENTO", {"0002", "0000000001"}));
    ds.edit();
    // Changing the leading key of an existing record moves it too: branch 0000 sorts before 0001,
    // so it goes from the last row to the first.
    ds.fieldByName("CDFILIAL").setAsString("0000");
    ds.post();
    EXPECT_EQ(0, ds.recNo());
    // New data is ordered the same way.
    DataPacket p = ds.data();
    // Reversing the rows makes sure the packet does not arrive in index order, so the expected
    // lists hold only if setData() sorts again with the index still in force.
    std::reverse(p.rows.begin(), p.rows.end());
    ds.setData(p);
    EXPECT_EQ(QStringList({"0000", "0001", "0001", "0001", "0001"}), column(ds, "CDFILIAL"));
    EXPECT_EQ(QStringList({"0000000001", "0000000000", "0000000001", "0000000002", "0000000003"}),
              column(ds, "NRORCAEVENTO"));
    EXPECT_EQ("CDFILIAL;NRORCAEVENTO", str(ds.indexFieldNames()));
}

TEST_F(Budgets, IndexOrderByNumbersDatesAndTextsWithNullsFirst) {
    ds.setIndexFieldNames("QTCONVORCEVE");
    // Numbers are compared as numbers. As text, "150" and "1500.5" would come before "80".
    EXPECT_EQ(QStringList({"80", "80", "150", "1500.5"}), column(ds, "QTCONVORCEVE"));
    ds.setIndexFieldNames("DTINCLORCEVE");
    EXPECT_EQ(QStringList({"0000000001", "0000000001", "0000000003", "0000000002"}),
              column(ds, "NRORCAEVENTO"));
    ds.setIndexFieldNames("DSTITUORCEVE");
    // Texts are ordered without regard to case. By character code the lowercase "casamento Souza"
    // would come after "Formatura O'Neil".
    EXPECT_EQ(
        QStringList({"Aniversário", "Casamento Silva", "casamento Souza", "Formatura O'Neil"}),
        column(ds, "DSTITUORCEVE"));
    ds.append();
    ds.fieldByName("CDFILIAL").setAsString("0009");
    ds.post();
    EXPECT_EQ(0, ds.recNo()); // no title sorts first
    ds.setIndexFieldNames("");
    // Clearing the index restores the order of loading, so the first budget of the packet is on
    // top again.
    EXPECT_EQ("0000000003", str(column(ds, "NRORCAEVENTO").first()));
    EXPECT_THROW(ds.setIndexFieldNames("NADA"), DataSetError);
    // The unknown field is refused before the index changes, so the setting is still the empty
    // one.
    EXPECT_EQ("", str(ds.indexFieldNames()));
}

TEST_F(Budgets, ChangingTheOrderKeepsTheCurrentRecord) {
    ASSERT_TRUE(ds.locate("DSTITUORCEVE", {"Formatura O'Neil"}));
    ds.setIndexFieldNames("DSTITUORCEVE");
    EXPECT_EQ("0002/0000000001", str(current()));
    // The record stood in row 2 in loading order and is last by title. The cursor follows the
    // record, not the row number.
    EXPECT_EQ(3, ds.recNo());
}

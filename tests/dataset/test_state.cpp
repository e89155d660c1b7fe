// The record-set state machine: states, the implicit post-or-cancel before a
// move, navigation flags, set events and a failing beforePost.
#include "sets.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>

using namespace eventos::dataset;
using namespace eventos::dataset::testing;

namespace {

// Each test gets an open, empty set of line items in Browse state, with the calculation hook set
// before the set is created. Tests that need records call fill(), and those that need other fields
// create a set of their own.
struct Lines : ::testing::Test {
    DataSet ds{"cdsItemOrca", lineFields()};
    void SetUp() override {
        ds.onCalcFields = lineTotal;
        ds.createDataSet();
    }
    void fill(int n) {
        for (int i = 1; i <= n; ++i)
            addLine(ds, QString::number(i).rightJustified(10, '0'), QString("P%1").arg(i), i, 10);
    }
};

} // namespace

TEST_F(Lines, CreatedEmptyAndBrowsing) {
    EXPECT_TRUE(ds.active());
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(0, ds.recordCount());
    // An empty set is at both ends at once, so loops that run until eof() or bof() stop before
    // their first pass.
    EXPECT_TRUE(ds.eof());
    EXPECT_TRUE(ds.bof());
    // No record is current, and -1 cannot be mistaken for row 0.
    EXPECT_EQ(-1, ds.recNo());
}

TEST_F(Lines, RecordBeingInsertedIsNotCounted) {
    fill(2);
    ds.insert();
    EXPECT_EQ(State::Insert, ds.state());
    // recordCount() leaves out the record still being inserted, while rowCount() includes it
    // because it already takes up a row on screen. They agree again after post().
    EXPECT_EQ(2, ds.recordCount());
    EXPECT_EQ(3, ds.rowCount());
    EXPECT_FALSE(ds.isEmpty());
    ds.fieldByName("CDARVPROD").setAsString("NOVO");
    ds.post();
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_EQ(3, ds.recordCount());
}

TEST_F(Lines, InsertGoesBeforeTheCurrentRecordAndAppendAtTheEnd) {
    fill(3);
    ds.first();
    ds.next(); // P2
    ds.insert();
    // The new record takes row 1, where P2 stood, and P2 moves down to row 2.
    EXPECT_EQ(1, ds.recNo());
    EXPECT_EQ(1, ds.insertRow());
    ds.fieldByName("CDARVPROD").setAsString("ANTES");
    ds.post();
    EXPECT_EQ(QStringList({"P1", "ANTES", "P2", "P3"}), column(ds, "CDARVPROD"));
    EXPECT_EQ("ANTES", str(ds.fieldByName("CDARVPROD").asString()));
    ds.first();
    ds.append();
    // The cursor was on the first record, but append() ignores it: with four records present, the
    // new one gets row 4.
    EXPECT_EQ(4, ds.recNo());
    ds.fieldByName("CDARVPROD").setAsString("FIM");
    ds.post();
    EXPECT_EQ(QStringList({"P1", "ANTES", "P2", "P3", "FIM"}), column(ds, "CDARVPROD"));
}

TEST_F(Lines, EditOnAnEmptySetStartsAnInsert) {
    int inserts = 0;
    ds.afterInsert = [&](DataSet&) { ++inserts; };
    // There is no record to edit, so the call becomes a full insert, with the insert hooks run as
    // for insert().
    ds.edit();
    EXPECT_EQ(State::Insert, ds.state());
    EXPECT_EQ(1, inserts);
}

TEST_F(Lines, EditThenCancelRestoresTheTypedOverValues) {
    fill(1);
    ds.edit();
    ds.fieldByName("CDARVPROD").setAsString("MUDOU");
    EXPECT_TRUE(ds.modified());
    ds.cancel();
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_EQ("P1", str(ds.fieldByName("CDARVPROD").asString()));
    // The cancelled edit must leave no entry in the change log. A leftover one would raise this
    // count to 2.
    EXPECT_EQ(1, ds.changeCount()); // only the insert of fill()
}

// Every operation that starts a record or moves the cursor first posts a
// changed record and drops an untouched one.
TEST_F(Lines, MovingAwayPostsAChangedRecordAndDropsAnUntouchedOne) {
    struct Case {
        const char* name;
        std::function<void(DataSet&)> op;
    } cases[] = {
        {"next", [](DataSet& s) { s.next(); }},
        {"prior", [](DataSet& s) { s.prior(); }},
        {"first", [](DataSet& s) { s.first(); }},
        {"last", [](DataSet& s) { s.last(); }},
        {"insert", [](DataSet& s) { s.insert(); }},
        {"append", [](DataSet& s) { s.append(); }},
        {"moveTo", [](DataSet& s) { s.moveTo(0); }},
        {"locate", [](DataSet& s) { s.locate("CDARVPROD", {"P1"}); }},
        {"filter",
         [](DataSet& s) {
             s.setFilter("CDFILIAL = '0001'");
             s.setFiltered(true);
         }},
        {"index", [](DataSet& s) { s.setIndexFieldNames("CDARVPROD"); }},
    };
    for (const Case& c : cases) {
        // Each operation runs once on a record with typed values, which must be posted, and once
        // on an untouched one, which must vanish.
        for (bool changed : {true, false}) {
            DataSet s("cdsItemOrca", lineFields());
            s.createDataSet();
            addLine(s, "0000000001", "P1", 1, 1);
            addLine(s, "0000000002", "P2", 1, 1);
            // Empties the change log, so that changeCount() below counts just what the operation
            // did and not the two lines added here.
            s.mergeChangeLog();
            s.moveTo(1);
            s.append();
            if (changed) {
                // The branch matches the text used by the filter case. Without it, the posted
                // record would be hidden there and the count would be 2 instead of 3.
                s.fieldByName("CDFILIAL").setAsString("0001");
                s.fieldByName("CDARVPROD").setAsString("P3");
            }
            c.op(s);
            // These two operations settle the old record and then start another. Cancelling that
            // one leaves only the outcome of the first to be checked.
            if (std::string(c.name) == "insert" || std::string(c.name) == "append")
                s.cancel();
            EXPECT_EQ(State::Browse, s.state()) << c.name;
            EXPECT_EQ(changed ? 3 : 2, s.recordCount()) << c.name << " changed=" << changed;
            // A posted record leaves one entry in the log and a dropped one leaves none, not even
            // a pair of insert and delete.
            EXPECT_EQ(changed ? 1 : 0, s.changeCount()) << c.name << " changed=" << changed;
        }
    }
}

TEST_F(Lines, BeforePostFailureKeepsStateAndTypedValues) {
    fill(1);
    // A hook refuses a record by throwing. The exception passes through post() to the caller, and
    // the record stays open for correction.
    ds.beforePost = [](DataSet& s) {
        if (s.fieldByName("NMPRODUTO").asString().isEmpty())
            throw DataSetError("Informe o nome do produto.");
    };
    ds.append();
    ds.fieldByName("CDARVPROD").setAsString("X1");
    // Text is read with a decimal comma, so "2,5" becomes 2.5, as checked below.
    ds.fieldByName("QTITEMORCEVE").setAsString("2,5");
    try {
        ds.post();
        FAIL() << "post accepted";
    } catch (const DataSetError& e) {
        EXPECT_EQ("Informe o nome do produto.", std::string(e.what()));
    }
    EXPECT_EQ(State::Insert, ds.state());
    EXPECT_TRUE(ds.modified());
    EXPECT_EQ("X1", str(ds.fieldByName("CDARVPROD").asString()));
    EXPECT_DOUBLE_EQ(2.5, ds.fieldByName("QTITEMORCEVE").asFloat());
    // The refused record is still being inserted, so just the line from fill() is counted.
    EXPECT_EQ(1, ds.recordCount());
    // The same happens when a move tries to post it.
    EXPECT_THROW(ds.first(), DataSetError);
    // A move posts the changed record first, so the same refusal stops first() and the user stays
    // on the record with the typed values.
    EXPECT_EQ(State::Insert, ds.state());
    ds.fieldByName("NMPRODUTO").setAsString("Toalha");
    ds.post();
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_EQ(2, ds.recordCount());
}

TEST_F(Lines, ControlsWriteTheirTextBeforeBeforePost) {
    fill(1);
    QStringList order;
    // Stands in for a bound control that holds text it has not yet written to its field. post()
    // sends this request while the set can still be written to.
    QObject::connect(&ds, &DataSet::updateRecordRequested, [&] {
        order << "update";
        ds.fieldByName("NMPRODUTO").setAsString("digitado");
    });
    ds.beforePost = [&](DataSet& s) {
        order << "beforePost:" + s.fieldByName("NMPRODUTO").asString();
    };
    ds.afterPost = [&](DataSet&) { order << "afterPost"; };
    ds.edit();
    ds.post();
    // The request must come before beforePost. In the reverse order the hook would check the old
    // value and miss what the user has just typed.
    EXPECT_EQ(QStringList({"update", "beforePost:digitado", "afterPost"}), order);
    EXPECT_EQ("digitado", str(ds.fieldByName("NMPRODUTO").asString()));
}

TEST_F(Lines, RequiredFieldIsCheckedOnPost) {
    DataSet s("cdsSalao");
    FieldDef code = FieldDef::string("CDSALAOEVEN", 3, "Código");
    code.required = true;
    s.setFieldDefs({code, FieldDef::string("NMSALAOEVEN", 50)});
    s.createDataSet();
    s.append();
    // Only the optional field is filled, so post() has to stop at the missing code.
    s.fieldByName("NMSALAOEVEN").setAsString("Salão Azul");
    try {
        s.post();
        FAIL();
    } catch (const DataSetError& e) {
        // The message shows the label "Código" given in the definition, not the field name
        // CDSALAOEVEN.
        EXPECT_EQ(QString("O campo \"Código\" deve ser preenchido."), e.message());
    }
    EXPECT_EQ(State::Insert, s.state());
}

TEST_F(Lines, WritingOutsideEditIsRefusedWithAClearMessage) {
    fill(1);
    try {
        ds.fieldByName("CDARVPROD").setAsString("X");
        FAIL();
    } catch (const DataSetError& e) {
        // The message names the set, which tells the sets of a form apart.
        EXPECT_EQ(QString("O conjunto \"cdsItemOrca\" não está em edição ou inclusão."),
                  e.message());
    }
    EXPECT_THROW(ds.fieldByName("NADA"), DataSetError);
    // findField() is for fields that may be absent and returns null, while fieldByName() throws
    // for an unknown name.
    EXPECT_EQ(nullptr, ds.findField("NADA"));
    // Names are matched without regard to case, and both calls return the same field object and
    // not a copy.
    EXPECT_EQ(&ds.fieldByName("cdarvprod"), ds.findField("CDARVPROD"));
}

TEST_F(Lines, NavigationFlagsSupportTheUsualLoops) {
    fill(3);
    QStringList seen;
    ds.first();
    EXPECT_TRUE(ds.bof());
    // eof() becomes true only when next() is called on the last record, not on arriving there.
    // That is why P3 is still read before the loop ends.
    while (!ds.eof()) {
        seen << ds.fieldByName("CDARVPROD").asString();
        ds.next();
    }
    EXPECT_EQ(QStringList({"P1", "P2", "P3"}), seen);
    // The failed step past the end leaves the cursor on the last record, row 2 of three.
    EXPECT_EQ(2, ds.recNo());
    ds.last();
    seen.clear();
    // The same holds backwards: bof() turns true when prior() fails on the first record. first()
    // sets it at once, so a backward loop has to start from last().
    while (!ds.bof()) {
        seen << ds.fieldByName("CDARVPROD").asString();
        ds.prior();
    }
    EXPECT_EQ(QStringList({"P3", "P2", "P1"}), seen);
}

TEST_F(Lines, DeleteInALoopEndsAndKeepsTheOthers) {
    fill(5);
    ds.first();
    while (!ds.eof()) {
        // Odd quantities are removed, leaving P2 and P4. Removing a record already puts another
        // one under the cursor, so next() is called only for a record that is kept.
        if (static_cast<int>(ds.fieldByName("QTITEMORCEVE").asFloat()) % 2 == 1)
            ds.remove();
        else
            ds.next();
    }
    EXPECT_EQ(QStringList({"P2", "P4"}), column(ds, "CDARVPROD"));
}

TEST_F(Lines, DeleteOfARecordBeingInsertedCancelsIt) {
    fill(1);
    ds.append();
    ds.fieldByName("CDARVPROD").setAsString("X");
    // The record was never posted, so removing it just cancels the insert and P1 stays. The next
    // remove() deletes P1 itself.
    ds.remove();
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_EQ(1, ds.recordCount());
    ds.remove();
    EXPECT_TRUE(ds.isEmpty());
    try {
        // Deleting from an empty set throws instead of doing nothing.
        ds.remove();
        FAIL();
    } catch (const DataSetError& e) {
        EXPECT_TRUE(e.message().contains("vazio")) << e.what();
    }
}

TEST_F(Lines, EventsRunInTheirOrder) {
    fill(2);
    QStringList log;
    // Builds a hook that appends its own name to the log. The log is captured by reference and
    // must outlive the calls, while n points to a string literal and can be copied.
    auto rec = [&](const char* n) { return [&log, n](DataSet&) { log << n; }; };
    // The hooks are set after fill(), so the events of its inserts stay out of the log.
    ds.beforeInsert = rec("beforeInsert");
    ds.onNewRecord = rec("onNewRecord");
    ds.afterInsert = rec("afterInsert");
    ds.beforeEdit = rec("beforeEdit");
    ds.afterEdit = rec("afterEdit");
    ds.beforePost = rec("beforePost");
    ds.afterPost = rec("afterPost");
    ds.beforeCancel = rec("beforeCancel");
    ds.afterCancel = rec("afterCancel");
    ds.beforeDelete = rec("beforeDelete");
    ds.afterDelete = rec("afterDelete");
    ds.beforeScroll = rec("beforeScroll");
    ds.afterScroll = rec("afterScroll");

    ds.append();
    // beforeScroll comes once the insert is allowed but before the new record gets its defaults.
    // afterScroll is last, so it sees the record with everything the insert hooks wrote.
    EXPECT_EQ(
        QStringList({"beforeInsert", "beforeScroll", "onNewRecord", "afterInsert", "afterScroll"}),
        log);
    log.clear();
    ds.cancel();
    EXPECT_EQ(QStringList({"beforeCancel", "beforeScroll", "afterCancel", "afterScroll"}), log);
    log.clear();
    ds.edit();
    ds.fieldByName("NMPRODUTO").setAsString("x");
    ds.post();
    // Editing and posting keep the same record current, so no scroll event appears between them.
    EXPECT_EQ(QStringList({"beforeEdit", "afterEdit", "beforePost", "afterPost"}), log);
    log.clear();
    ds.remove();
    EXPECT_EQ(QStringList({"beforeDelete", "beforeScroll", "afterDelete", "afterScroll"}), log);
    log.clear();
    ds.next(); // already on the last record: nothing becomes current
    EXPECT_TRUE(log.isEmpty()) << str(log.join(","));
    ds.first();
    // One record is left and it is already current, yet first() runs both scroll hooks, unlike
    // next() above, which runs none at the end.
    EXPECT_EQ(QStringList({"beforeScroll", "afterScroll"}), log);
}

TEST_F(Lines, HooksDetachAndReattach) {
    fill(3);
    int scrolls = 0;
    ds.afterScroll = [&](DataSet&) { ++scrolls; };
    ds.first();
    EXPECT_EQ(1, scrolls);
    // Takes the hook out and leaves it empty in one step. An empty hook is skipped, so the three
    // moves that follow are not counted.
    auto saved = std::exchange(ds.afterScroll, nullptr);
    ds.next();
    ds.last();
    EXPECT_TRUE(ds.locate("CDARVPROD", {"P1"}));
    EXPECT_EQ(1, scrolls);
    ds.afterScroll = saved;
    // locate() went to P1, so there is a next record to move to, and the restored hook counts it.
    ds.next();
    EXPECT_EQ(2, scrolls);
}

TEST_F(Lines, AHookMayDetachItselfWhileRunning) {
    fill(2);
    int calls = 0;
    ds.afterScroll = [&](DataSet& s) {
        ++calls;
        // Assigning to the hook replaces the function that is running at that moment. This works
        // only if the set does not run the stored object itself, for instance by calling a copy of
        // it.
        s.afterScroll = nullptr;
    };
    ds.first();
    ds.next();
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(static_cast<bool>(ds.afterScroll));
}

// Defaults written by onNewRecord or afterInsert leave a new record untouched:
// left without a typed value it is dropped, with one it is posted, defaults
// included.
TEST_F(Lines, DefaultsOfANewRecordAloneDoNotKeepTheRecord) {
    struct Case {
        const char* name;
        bool onNewRecord = false;
        bool afterInsert = false;
        bool typed = false;
        // Includes the line from fill(1): 1 means the new record was dropped and 2 that it was
        // posted.
        int recordsAfter = 0;
    } cases[] = {
        {.name = "onNewRecord defaults", .onNewRecord = true, .recordsAfter = 1},
        {.name = "afterInsert defaults", .afterInsert = true, .recordsAfter = 1},
        {.name = "both", .onNewRecord = true, .afterInsert = true, .recordsAfter = 1},
        {.name = "afterInsert defaults and a typed value",
         .afterInsert = true,
         .typed = true,
         .recordsAfter = 2},
    };
    for (const Case& c : cases) {
        // Closing and creating the set again gives each case an empty set with no changes left
        // from the case before.
        ds.close();
        ds.createDataSet();
        fill(1);
        // The lambda is wrapped in DataSet::Hook because the two branches of the conditional need
        // a common type, and nullptr converts to a Hook but not to a lambda.
        ds.onNewRecord =
            c.onNewRecord
                ? DataSet::Hook([](DataSet& s) { s.fieldByName("NRSEQORCAEVE").setAsString("00"); })
                : nullptr;
        ds.afterInsert =
            c.afterInsert
                ? DataSet::Hook([](DataSet& s) { s.fieldByName("CDFILIAL").setAsString("0001"); })
                : nullptr;
        ds.append();
        // The hooks have written values by now, but writes made while the record is being started
        // do not count as changes by the user.
        EXPECT_FALSE(ds.modified()) << c.name;
        if (c.afterInsert) {
            EXPECT_EQ("0001", str(ds.fieldByName("CDFILIAL").asString())) << c.name;
        }
        if (c.typed) {
            ds.fieldByName("CDARVPROD").setAsString("1010001");
            EXPECT_TRUE(ds.modified()) << c.name;
        }
        // The move settles the record: first() posts it if a value was typed and drops it
        // otherwise.
        ds.first();
        EXPECT_EQ(c.recordsAfter, ds.recordCount()) << c.name;
        if (c.recordsAfter == 2) {
            ds.last();
            // The default from the hook is posted together with the typed value and is not lost.
            EXPECT_EQ("0001", str(ds.fieldByName("CDFILIAL").asString())) << c.name;
        }
    }
}

// An afterInsert that posts or starts another record is not undone by the
// untouched rule: only the record it was called for is concerned.
TEST_F(Lines, AnAfterInsertThatPostsLeavesTheNextRecordsStateAlone) {
    fill(1);
    ds.afterInsert = [](DataSet& s) {
        s.fieldByName("CDFILIAL").setAsString("0001");
        s.post();
        // Detaching comes before the inner append(). Otherwise that call would run this hook
        // again, and it would go on without end.
        s.afterInsert = nullptr;
        s.append();
        s.fieldByName("CDARVPROD").setAsString("typed");
    };
    ds.append();
    EXPECT_EQ(State::Insert, ds.state());
    // When the hook returns, the outer append() is still running, but the current record is now
    // the one started inside. Marking it untouched there would lose "typed" at the next move.
    EXPECT_TRUE(ds.modified());
    ds.post();
    // One line from fill(), one posted inside the hook and one posted here.
    EXPECT_EQ(3, ds.recordCount());
}

TEST_F(Lines, FailingOnNewRecordLeavesTheSetBrowsing) {
    fill(1);
    // The hook fails after the insert has begun, so append() has to undo the row it had already
    // made before passing the exception on.
    ds.onNewRecord = [](DataSet&) { throw DataSetError("sem filial"); };
    EXPECT_THROW(ds.append(), DataSetError);
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_EQ(1, ds.rowCount());
    // The cursor is back on the line that was current before the failed append.
    EXPECT_EQ(0, ds.recNo());
}

TEST_F(Lines, ClosedSetRefusesWorkAndReadsNothing) {
    // This set has field definitions but was never created, so its fields can be looked up
    // although it is not active.
    DataSet s("cdsX", lineFields());
    EXPECT_FALSE(s.active());
    EXPECT_EQ(State::Inactive, s.state());
    EXPECT_THROW(s.append(), DataSetError);
    EXPECT_THROW(s.edit(), DataSetError);
    EXPECT_TRUE(s.isEmpty());
    // Reading a field of a closed set gives null instead of an error, whereas starting a record
    // throws.
    EXPECT_TRUE(s.fieldByName("CDFILIAL").isNull());
    // Without field definitions there is nothing to create, so the call is refused.
    EXPECT_THROW(DataSet("vazio").createDataSet(), DataSetError);
    // The set of the fixture is open here, and the fields cannot be changed under existing
    // records. After close() the same call is accepted.
    EXPECT_THROW(ds.setFieldDefs(lineFields()), DataSetError);
    ds.close();
    EXPECT_EQ(State::Inactive, ds.state());
    ds.setFieldDefs(hallFields());
    ds.createDataSet();
    // The new definitions replace the old ones and are not added to them, so just the four hall
    // fields remain.
    EXPECT_EQ(4, ds.fieldCount());
}

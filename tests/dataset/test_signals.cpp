// What bound controls and table models see: row signals, DisableControls,
// the data source and auto-edit.
#include "sets.h"

#include <gtest/gtest.h>

using namespace eventos::dataset;
using namespace eventos::dataset::testing;

namespace {

// Records every row-level signal as text, in order.
struct RowLog {
    QStringList events;
    // An entry is a sign and a row: + inserted, - removed, ~ changed. The lambdas keep this, and
    // the connections have no receiver that would end them, so the log must stay in place while
    // the set can still emit.
    explicit RowLog(DataSet& ds) {
        QObject::connect(&ds, &DataSet::rowInserted,
                         [this](int r) { events << QString("+%1").arg(r); });
        QObject::connect(&ds, &DataSet::rowRemoved,
                         [this](int r) { events << QString("-%1").arg(r); });
        QObject::connect(&ds, &DataSet::rowChanged,
                         [this](int r) { events << QString("~%1").arg(r); });
        QObject::connect(&ds, &DataSet::rowsReset, [this] { events << "reset"; });
    }
    // Clears the log as it is read, so each check sees just the signals sent since the previous
    // one.
    QString take() {
        QString s = events.join(' ');
        events.clear();
        return s;
    }
};

// Two halls, 001 Azul and 002 Verde, are loaded before a test connects anything, so the reset
// caused by this load never shows up in a test's log.
struct HallSignals : ::testing::Test {
    DataSet ds{"cdsSalao", hallFields()};
    void SetUp() override {
        ds.setData(hallPacket({{"0001", "001", "Azul", 1}, {"0001", "002", "Verde", 2}}));
    }
};

} // namespace

// A table model mirrors the set by these signals alone; replaying them on a
// list of rows must give the set's rows.
TEST_F(HallSignals, RowSignalsLetAModelFollowTheSet) {
    QStringList mirror = column(ds, "CDSALAOEVEN");
    // valueAt() takes a row and a field index, which lets the handlers read any row without moving
    // the cursor and causing more signals.
    const int code = ds.fieldByName("CDSALAOEVEN").index();
    QObject::connect(&ds, &DataSet::rowInserted,
                     [&](int r) { mirror.insert(r, ds.valueAt(r, code).toString()); });
    QObject::connect(&ds, &DataSet::rowRemoved, [&](int r) { mirror.removeAt(r); });
    QObject::connect(&ds, &DataSet::rowChanged,
                     [&](int r) { mirror[r] = ds.valueAt(r, code).toString(); });
    QObject::connect(&ds, &DataSet::rowsReset, [&] { mirror = column(ds, "CDSALAOEVEN"); });
    // Compares the set with the mirror after each operation. The mirror is otherwise changed only
    // by the handlers, so a missing or wrongly numbered signal shows at the step that caused it.
    auto check = [&](const char* step) { EXPECT_EQ(column(ds, "CDSALAOEVEN"), mirror) << step; };

    ds.first();
    ds.insert();
    check("insert");
    // A typed value is reported as a row change at once, before post(), so a view can show it
    // during the edit.
    ds.fieldByName("CDSALAOEVEN").setAsString("000");
    check("typing");
    ds.post();
    check("post");
    ds.setIndexFieldNames("NMSALAOEVEN");
    check("order");
    ds.append();
    ds.fieldByName("NMSALAOEVEN").setAsString("Amarelo");
    ds.fieldByName("CDSALAOEVEN").setAsString("009");
    ds.post(); // moves to its place in the order
    check("post in order");
    ASSERT_TRUE(ds.locate("CDSALAOEVEN", {"002"}));
    ds.edit();
    // Verde is the last of four rows, and AAA sorts right after the record without a name, so
    // post() moves it from row 3 to row 1.
    ds.fieldByName("NMSALAOEVEN").setAsString("AAA");
    ds.post();
    check("edit moves");
    ds.remove();
    check("delete");
    ds.append();
    ds.cancel();
    check("cancel insert");
    // The filter hides rows, and cancelUpdates() then undoes the changes while the filter is still
    // on. The mirror must agree after both.
    ds.setFilter("CDSALAOEVEN = '001'");
    ds.setFiltered(true);
    check("filter");
    ds.cancelUpdates();
    check("cancelUpdates");
}

// A Qt model is told of one row at a time and asks the set for the rows as
// each signal arrives: at that moment the set must hold the rows the model
// counts, also while a record moves to its place in the index order.
TEST_F(HallSignals, EachRowSignalFindsTheRowsAModelCounts) {
    QStringList mirror = column(ds, "CDSALAOEVEN");
    const int code = ds.fieldByName("CDSALAOEVEN").index();
    // Mismatches are collected as text instead of asserted in the handlers, so one run lists each
    // signal that arrived at a wrong moment.
    QStringList faults;
    // Called after the handler has changed the mirror, when both sides must have the same size. If
    // a removal leaves 4 rows in the mirror, rowCount() must already be 4 while the signal is
    // being delivered.
    auto check = [&](const QString& signal) {
        if (mirror.size() != ds.rowCount())
            faults << QString("%1: %2 rows, the set has %3")
                          .arg(signal)
                          .arg(mirror.size())
                          .arg(ds.rowCount());
    };
    QObject::connect(&ds, &DataSet::rowInserted, [&](int r) {
        mirror.insert(r, ds.valueAt(r, code).toString());
        check(QString("+%1").arg(r));
    });
    QObject::connect(&ds, &DataSet::rowRemoved, [&](int r) {
        mirror.removeAt(r);
        check(QString("-%1").arg(r));
    });
    QObject::connect(&ds, &DataSet::rowChanged, [&](int r) {
        check(QString("~%1").arg(r));
        // A row outside the mirror would make the write below invalid. Skipping it lets the test
        // go on to report the fault.
        if (r >= 0 && r < mirror.size())
            mirror[r] = ds.valueAt(r, code).toString();
    });
    QObject::connect(&ds, &DataSet::rowsReset, [&] { mirror = column(ds, "CDSALAOEVEN"); });

    // With an index by name in force, each post below may have to move the record from the end to
    // its place.
    ds.setIndexFieldNames("NMSALAOEVEN");
    // The set grows to Amarelo, Azul, Roxo, Verde, Zinco: the first name goes to the top, the
    // second stays last and the third goes in the middle. The codes are the first three letters,
    // such as "Ama".
    for (const char* name : {"Amarelo", "Zinco", "Roxo"}) {
        ds.append();
        ds.fieldByName("CDSALAOEVEN").setAsString(QString(name).left(3));
        ds.fieldByName("NMSALAOEVEN").setAsString(name);
        ds.post(); // moves to its place
    }
    ASSERT_TRUE(ds.locate("CDSALAOEVEN", {"Ama"}));
    ds.edit();
    // Xisto sorts between Verde and Zinco, so the record goes from row 0 to row 3 of five.
    // Removing the first and last rows then leaves Roxo, Verde and Xisto.
    ds.fieldByName("NMSALAOEVEN").setAsString("Xisto");
    ds.post(); // from the first place to the last but one
    ds.first();
    ds.remove();
    ds.last();
    ds.remove();
    EXPECT_EQ(QStringList(), faults);
    EXPECT_EQ(column(ds, "CDSALAOEVEN"), mirror);
    EXPECT_EQ(QStringList({"Roxo", "Verde", "Xisto"}), column(ds, "NMSALAOEVEN"));
}

TEST_F(HallSignals, RowSignalsOfEachOperation) {
    RowLog log(ds);
    ds.first();
    ds.append();
    EXPECT_EQ("+2", str(log.take()));
    ds.fieldByName("NMSALAOEVEN").setAsString("x");
    EXPECT_EQ("~2", str(log.take()));
    ds.post();
    // The row was announced when append() created it, so post() reports a change and not a second
    // insertion.
    EXPECT_EQ("~2", str(log.take()));
    ds.first();
    ds.insert();
    ds.cancel();
    // The insert and its cancel name the same row, so a model that applies both is back where it
    // started.
    EXPECT_EQ("+0 -0", str(log.take()));
    ds.remove();
    EXPECT_EQ("-0", str(log.take()));
    ds.setData(hallPacket({}));
    // Loading new data is one reset and not a removal for each old row.
    EXPECT_EQ("reset", str(log.take()));
}

TEST_F(HallSignals, CurrentRowFollowsTheCursor) {
    QList<int> rows;
    QObject::connect(&ds, &DataSet::currentRowChanged, [&](int r) { rows << r; });
    ds.last();
    ds.prior();
    ds.append();
    ds.cancel();
    // last() gives 1, prior() 0 and append() the new row 2. cancel() returns to row 0, the record
    // that was current before the append, and not to the last one.
    EXPECT_EQ(QList<int>({1, 0, 2, 0}), rows);
}

TEST_F(HallSignals, NoNotificationWhileControlsAreDisabledThenOneRefresh) {
    DataSource src(&ds);
    int states = 0, changes = 0, resets = 0, rowEvents = 0;
    QObject::connect(&src, &DataSource::stateChange, [&] { ++states; });
    QObject::connect(&src, &DataSource::dataChange, [&](const QString&) { ++changes; });
    QObject::connect(&ds, &DataSet::rowsReset, [&] { ++resets; });
    QObject::connect(&ds, &DataSet::rowInserted, [&](int) { ++rowEvents; });
    QObject::connect(&ds, &DataSet::rowChanged, [&](int) { ++rowEvents; });
    int scrolls = 0;
    ds.afterScroll = [&](DataSet&) { ++scrolls; }; // set events still run

    ds.disableControls();
    // The calls nest: two calls to disableControls() need two to enableControls() before signals
    // flow again.
    ds.disableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    ds.append();
    ds.fieldByName("CDSALAOEVEN").setAsString("003");
    ds.post();
    ds.first();
    ds.enableControls();
    EXPECT_TRUE(ds.controlsDisabled()); // nested: still disabled
    EXPECT_EQ(0, states + changes + resets + rowEvents);
    // append() and first() each make another record current, and post() does not. The hooks of the
    // set run even while the signals are held back.
    EXPECT_EQ(2, scrolls);
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    // The outermost call sends one refresh of each kind. The new row reaches a view through the
    // reset, which is why no row signal follows.
    EXPECT_EQ(1, states);
    EXPECT_EQ(1, changes);
    EXPECT_EQ(1, resets);
    EXPECT_EQ(0, rowEvents);
    ds.enableControls(); // unbalanced: harmless
    EXPECT_EQ(1, resets);
    // Nothing happened while disabled: nothing to refresh.
    ds.disableControls();
    // A refresh is sent only if something changed in between, so an empty pair adds no reset.
    ds.enableControls();
    EXPECT_EQ(1, resets);
}

TEST_F(HallSignals, DataSourceForwardsStateAndFieldChanges) {
    DataSource src(&ds);
    QStringList log;
    QObject::connect(&src, &DataSource::stateChange,
                     [&] { log << "state:" + QString::number(int(src.state())); });
    QObject::connect(&src, &DataSource::dataChange, [&](const QString& f) { log << "data:" + f; });
    ds.edit();
    ds.fieldByName("NMSALAOEVEN").setAsString("Azul Claro");
    ds.post();
    // The numbers are the values of State, 2 for Edit and 1 for Browse, so reordering the enum
    // breaks this check. The empty name after post() means that the change is not tied to one
    // field.
    EXPECT_EQ(QStringList({"state:2", "data:NMSALAOEVEN", "state:1", "data:"}), log);
}

TEST_F(HallSignals, AutoEditPutsABrowsingSetIntoEdit) {
    DataSource src(&ds);
    EXPECT_TRUE(src.autoEdit);
    EXPECT_EQ(State::Browse, src.state());
    EXPECT_TRUE(src.edit());
    EXPECT_EQ(State::Edit, ds.state());
    ds.cancel();
    src.autoEdit = false;
    // With autoEdit off, the source does not start an edit: it returns false and the set stays in
    // Browse.
    EXPECT_FALSE(src.edit());
    EXPECT_EQ(State::Browse, ds.state());
    ds.edit();
    // The result tells whether the set can be written to, so it is true for a set already in Edit
    // even with autoEdit off.
    EXPECT_TRUE(src.edit()); // already editing
    ds.cancel();
    ds.close();
    EXPECT_FALSE(src.edit());
    EXPECT_EQ(State::Inactive, src.state());
}

TEST_F(HallSignals, DataSourceLetsGoOfADestroyedSet) {
    DataSource src;
    EXPECT_EQ(nullptr, src.dataSet());
    EXPECT_FALSE(src.edit());
    int changed = 0;
    QObject::connect(&src, &DataSource::dataSetChanged, [&] { ++changed; });
    {
        // The inner scope destroys this set while the source still points to it. The source must
        // then drop the pointer by itself.
        DataSet temp("temp", hallFields());
        temp.createDataSet();
        src.setDataSet(&temp);
        EXPECT_EQ(&temp, src.dataSet());
    }
    EXPECT_EQ(nullptr, src.dataSet());
    // One change comes from setDataSet() and the other from the destruction of the set.
    EXPECT_EQ(2, changed);
    EXPECT_FALSE(src.edit());
}

TEST_F(HallSignals, FocusControlAsksTheBoundControl) {
    QStringList asked;
    QObject::connect(&ds, &DataSet::focusControlRequested, [&](const QString& f) { asked << f; });
    // The field does not know any control: the request leaves through a signal of the set that
    // carries the field name.
    ds.fieldByName("NMSALAOEVEN").focusControl();
    EXPECT_EQ(QStringList({"NMSALAOEVEN"}), asked);
}

TEST_F(HallSignals, AfterScrollFollowsEveryNewCurrentRecord) {
    QStringList seen;
    ds.afterScroll = [&](DataSet& s) { seen << s.fieldByName("CDSALAOEVEN").asString(); };
    ds.setData(hallPacket({{"0001", "007", "A", 1}, {"0001", "008", "B", 2}}));
    ds.next();
    ds.first();
    ds.locate("CDSALAOEVEN", {"008"});
    ds.moveTo(0);
    ds.moveTo(0); // already there
    // Loading already makes the first record current, which gives the first "007". The second
    // moveTo(0) changes nothing and adds no entry, so six calls give five.
    EXPECT_EQ(QStringList({"007", "008", "007", "008", "007"}), seen);
}

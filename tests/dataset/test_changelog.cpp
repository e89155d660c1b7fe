// The change log: one entry per record, the delta sent to the server,
// MergeChangeLog and CancelUpdates.
#include "sets.h"

#include <gtest/gtest.h>

#include <functional>

using namespace eventos::dataset;
using namespace eventos::dataset::testing;

namespace {

// Three halls as read from the server (no pending change).
struct HallSet {
    DataSet ds{"cdsSalao", hallFields()};
    void load() {
        // Loaded through setData(), these rows become the original values that later changes are
        // measured against, with nothing logged.
        ds.setData(hallPacket({{"0001", "001", "Azul", 100.0},
                               {"0001", "002", "Verde", 200.0},
                               {"0001", "003", "Rosa", 300.0}}));
    }
    // ASSERT_TRUE can only be used in a function returning void. On failure it leaves this helper,
    // not the caller.
    void goTo(const QString& code) { ASSERT_TRUE(ds.locate("CDSALAOEVEN", {code})); }
    // Leaves the set in browse state on the changed record, so a caller may go straight on to
    // edit() without locating it again.
    void setName(const QString& code, const QString& name) {
        goTo(code);
        ds.edit();
        ds.fieldByName("NMSALAOEVEN").setAsString(name);
        ds.post();
    }
    // The new record is logged when it is posted. Callers that go on to work on it locate it by
    // its code first.
    void addHall(const QString& code, const QString& name, double value) {
        ds.append();
        ds.fieldByName("CDFILIAL").setAsString("0001");
        ds.fieldByName("CDSALAOEVEN").setAsString(code);
        ds.fieldByName("NMSALAOEVEN").setAsString(name);
        ds.fieldByName("VRCOBRSALAO").setAsFloat(value);
        ds.post();
    }
};

// HallSet is kept apart from the fixture so that the table tests can make a fresh set for each
// case, while the TEST_F tests use the one loaded here.
struct Halls : ::testing::Test, HallSet {
    void SetUp() override { load(); }
};

// The values follow the order of hallFields(), because rows in a delta are compared as a whole.
Row hall(const QString& code, const QString& name, double value) {
    return Row{QString("0001"), code, name, value};
}

// An insert has no old values and a delete no new ones; the empty row stands for the missing side.
struct Expected {
    Change::Op op;
    Row oldValues;
    Row newValues;
};

} // namespace

TEST_F(Halls, AssignedDataHasNoPendingChange) {
    EXPECT_EQ(0, ds.changeCount());
    EXPECT_TRUE(ds.delta().isEmpty());
    // Even an empty delta carries the field list.
    EXPECT_EQ(ds.packetFields(), ds.delta().fields);
}

// Each case: what the user does, and the one change per record that remains.
TEST_F(Halls, ChangesCollapseToOneEntryPerRecord) {
    // The list of expected changes is in delta order. An empty list means that the actions cancel
    // out and leave nothing to send.
    struct Case {
        const char* name;
        std::function<void(HallSet&)> act;
        QList<Expected> expected;
    } cases[] = {
        {"insert",
         [](HallSet& t) { t.addHall("004", "Nova", 10); },
         {{Change::Op::Insert, {}, hall("004", "Nova", 10)}}},
        {"insert+edit is an insert of the final values",
         [](HallSet& t) {
             // The edit is folded into the pending insert, so the delta holds one insert with
             // "Nova Sala" and no update.
             t.addHall("004", "Nova", 10);
             t.setName("004", "Nova Sala");
         },
         {{Change::Op::Insert, {}, hall("004", "Nova Sala", 10)}}},
        {"insert+delete is nothing",
         [](HallSet& t) {
             // The record was never part of the data read, so removing it drops the insert and
             // logs no delete.
             t.addHall("004", "Nova", 10);
             t.goTo("004");
             t.ds.remove();
         },
         {}},
        {"edit",
         [](HallSet& t) { t.setName("002", "Verde Claro"); },
         {{Change::Op::Update, hall("002", "Verde", 200), hall("002", "Verde Claro", 200)}}},
        {"edit+edit is one update holding the original values",
         [](HallSet& t) {
             // The value in between, "Verde Claro", leaves no trace: the old side stays as read
             // and the new side is the last one posted.
             t.setName("002", "Verde Claro");
             t.setName("002", "Verde Escuro");
         },
         {{Change::Op::Update, hall("002", "Verde", 200), hall("002", "Verde Escuro", 200)}}},
        {"edit back to the original is nothing",
         [](HallSet& t) {
             // The entry goes away because the values equal the originals again, however many
             // posts it took to get there.
             t.setName("002", "Verde Claro");
             t.setName("002", "Verde");
         },
         {}},
        {"edit+delete is a delete of the original values",
         [](HallSet& t) {
             // The delete carries "Verde", the value as read, and not the "Verde Claro" that was
             // current when the record was removed.
             t.setName("002", "Verde Claro");
             t.goTo("002");
             t.ds.remove();
         },
         {{Change::Op::Delete, hall("002", "Verde", 200), {}}}},
        {"delete",
         [](HallSet& t) {
             t.goTo("003");
             t.ds.remove();
         },
         {{Change::Op::Delete, hall("003", "Rosa", 300), {}}}},
        {"post without a change is nothing",
         [](HallSet& t) {
             // Setting a field to the value it already has and posting it logs nothing.
             t.goTo("001");
             t.ds.edit();
             t.ds.fieldByName("NMSALAOEVEN").setAsString("Azul");
             t.ds.post();
         },
         {}},
        {"changes come in the order the records were first changed",
         [](HallSet& t) {
             // The log follows the record and not its key. Hall 001 is renumbered 009, then a new
             // record takes the free code 001, and the two keep separate entries. The last step
             // edits 009 again, yet its update stays first in the delta, since that record was the
             // first to change.
             t.goTo("001");
             t.ds.edit();
             t.ds.fieldByName("CDSALAOEVEN").setAsString("009");
             t.ds.post();
             t.addHall("001", "Outra Azul", 5);
             t.goTo("003");
             t.ds.remove();
             t.setName("009", "Azul Real");
         },
         {{Change::Op::Update, hall("001", "Azul", 100), hall("009", "Azul Real", 100)},
          {Change::Op::Insert, {}, hall("001", "Outra Azul", 5)},
          {Change::Op::Delete, hall("003", "Rosa", 300), {}}}},
    };
    for (const Case& c : cases) {
        // A new set for each case, so no change carries over from the case before.
        HallSet t;
        t.load();
        c.act(t);
        const ChangePacket delta = t.ds.delta();
        EXPECT_EQ(c.expected.size(), t.ds.changeCount()) << c.name;
        // Has to stop the test when the sizes differ, since the loop below indexes both lists with
        // the same counter.
        ASSERT_EQ(c.expected.size(), delta.changes.size()) << c.name;
        for (qsizetype i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(c.expected[i].op, delta.changes[i].op) << c.name << " #" << i;
            EXPECT_EQ(c.expected[i].oldValues, delta.changes[i].oldValues) << c.name << " #" << i;
            EXPECT_EQ(c.expected[i].newValues, delta.changes[i].newValues) << c.name << " #" << i;
        }
    }
}

TEST_F(Halls, DeltaCarriesDataFieldsOnly) {
    DataSet lines("cdsItemOrca", lineFields());
    // Hooked before the line is added, so the total is calculated and its absence from the delta
    // means something.
    lines.onCalcFields = lineTotal;
    lines.createDataSet();
    addLine(lines, "0000000001", "P1", 2, 10);
    const ChangePacket delta = lines.delta();
    // indexOf() gives -1 for a field the packet does not have.
    EXPECT_EQ(-1, delta.indexOf("ValorTotal"));
    ASSERT_EQ(1, delta.changes.size());
    // One value per packet field: the calculated field is left out altogether, not sent as a gap.
    // Positions therefore have to come from the delta's own indexOf(), as below.
    EXPECT_EQ(lines.packetFields().size(), delta.changes[0].newValues.size());
    EXPECT_EQ(QString("00"), delta.changes[0].newValues[delta.indexOf("NRSEQORCAEVE")].toString());
}

TEST_F(Halls, MergeChangeLogMakesTheCurrentValuesTheOriginals) {
    // One update, one insert and one delete are pending before the merge, so all three kinds of
    // entry are covered.
    setName("001", "Azul Royal");
    addHall("004", "Nova", 10);
    goTo("003");
    ds.remove();
    ds.mergeChangeLog();
    EXPECT_EQ(0, ds.changeCount());
    // The deleted hall is gone for good and the new one is now an ordinary record at the end.
    EXPECT_EQ(QStringList({"Azul Royal", "Verde", "Nova"}), column(ds, "NMSALAOEVEN"));
    // A later edit is measured from the merged values.
    setName("001", "Azul");
    const ChangePacket delta = ds.delta();
    // "Azul" is the value first read, but the merge made "Azul Royal" the original, so going back
    // to "Azul" counts as a change.
    ASSERT_EQ(1, delta.changes.size());
    EXPECT_EQ(hall("001", "Azul Royal", 100), delta.changes[0].oldValues);
    // After a merge, CancelUpdates returns to the merged state.
    ds.cancelUpdates();
    EXPECT_EQ(QStringList({"Azul Royal", "Verde", "Nova"}), column(ds, "NMSALAOEVEN"));
}

TEST_F(Halls, MergeLeavesARecordStillBeingEditedPending) {
    goTo("002");
    ds.edit();
    ds.fieldByName("NMSALAOEVEN").setAsString("Verde Claro");
    // Merging does not post or cancel the edit in progress. The set stays in edit state, and the
    // later post is logged as an update against the values from before the edit.
    ds.mergeChangeLog();
    EXPECT_EQ(State::Edit, ds.state());
    ds.post();
    ASSERT_EQ(1, ds.changeCount());
    EXPECT_EQ(Change::Op::Update, ds.delta().changes[0].op);
}

TEST_F(Halls, CancelUpdatesReturnsToWhatWasRead) {
    setName("001", "Azul Royal");
    setName("001", "Azul Marinho");
    addHall("004", "Nova", 10);
    goTo("002");
    ds.remove();
    goTo("003");
    // Left unposted on purpose: cancelUpdates() has to end this edit as well as undo the logged
    // changes, which the browse state below confirms.
    ds.edit();
    ds.fieldByName("VRCOBRSALAO").setAsFloat(1); // pending edit: dropped too
    ds.cancelUpdates();
    EXPECT_EQ(State::Browse, ds.state());
    EXPECT_EQ(0, ds.changeCount());
    EXPECT_EQ(QStringList({"Azul", "Verde", "Rosa"}), column(ds, "NMSALAOEVEN"));
    // column() turns the numbers into text, hence "100" for 100.0.
    EXPECT_EQ(QStringList({"100", "200", "300"}), column(ds, "VRCOBRSALAO"));
    // What was read stays the original for later changes.
    setName("002", "Verde Claro");
    // Had the cancel lost the originals, the old side here would not be the row as read.
    EXPECT_EQ(hall("002", "Verde", 200), ds.delta().changes[0].oldValues);
}

TEST_F(Halls, CancelUpdatesRestoresDeletedRecordsInPlace) {
    goTo("001");
    ds.remove();
    goTo("003");
    ds.remove();
    ds.cancelUpdates();
    // The first and the last record were removed, so this order shows that they return to their
    // old places and are not appended after 002.
    EXPECT_EQ(QStringList({"001", "002", "003"}), column(ds, "CDSALAOEVEN"));
}

TEST_F(Halls, NewDataClearsTheLogAndEmptyDataSetToo) {
    setName("001", "Azul Royal");
    // The log belongs to the rows it was made on, so replacing them drops the pending rename.
    ds.setData(hallPacket({{"0001", "005", "Lilás", 50.0}}));
    EXPECT_EQ(0, ds.changeCount());
    addHall("006", "Ouro", 1);
    EXPECT_EQ(1, ds.changeCount());
    // Clears the records together with the log and leaves the set open. The rows are not logged as
    // deletes.
    ds.emptyDataSet();
    EXPECT_TRUE(ds.active());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_EQ(0, ds.changeCount());
}

TEST_F(Halls, DeltaSurvivesTheWire) {
    setName("002", "Verde Claro");
    addHall("004", "Nova", 10.5);
    goTo("003");
    ds.remove();
    const ChangePacket sent = ds.delta();
    // Encodes and decodes a delta with an update, an insert and a delete, so the empty old and new
    // sides make the trip too, along with a number that has a fraction.
    const ChangePacket received = decodeChangePacket(encodeChangePacket(sent));
    ASSERT_EQ(sent.changes.size(), received.changes.size());
    for (qsizetype i = 0; i < sent.changes.size(); ++i) {
        EXPECT_EQ(sent.changes[i].op, received.changes[i].op);
        EXPECT_EQ(sent.changes[i].oldValues, received.changes[i].oldValues);
        EXPECT_EQ(sent.changes[i].newValues, received.changes[i].newValues);
    }
}

// A field's value, its value before the edit in progress and its value as read
// or last merged, after each kind of change.
TEST(FieldOriginalValues, OldValueIsBeforeTheEditOriginalValueIsAsReadOrMerged) {
    // A default-constructed QVariant, expected where a record has no earlier or no original value.
    const QVariant null;
    struct Case {
        const char* name;
        std::function<void(HallSet&)> act;
        QVariant value, oldValue, originalValue;
    } cases[] = {
        {.name = "as read",
         .act = [](HallSet& t) { t.goTo("001"); },
         .value = "Azul",
         .oldValue = "Azul",
         .originalValue = "Azul"},
        {.name = "being edited",
         .act =
             [](HallSet& t) {
                 // Nothing was posted before this edit, so the old and the original value are the
                 // same.
                 t.goTo("001");
                 t.ds.edit();
                 t.ds.fieldByName("NMSALAOEVEN").setAsString("Anil");
             },
         .value = "Anil",
         .oldValue = "Azul",
         .originalValue = "Azul"},
        {.name = "edited, posted and being edited again",
         .act =
             [](HallSet& t) {
                 // Here all three values differ. The post makes "Anil" the value before the next
                 // edit, while the original stays "Azul". setName() leaves the set on the record,
                 // so edit() can follow at once.
                 t.setName("001", "Anil");
                 t.ds.edit();
                 t.ds.fieldByName("NMSALAOEVEN").setAsString("Celeste");
             },
         .value = "Celeste",
         .oldValue = "Anil",
         .originalValue = "Azul"},
        {.name = "edited and posted",
         .act = [](HallSet& t) { t.setName("001", "Anil"); },
         .value = "Anil",
         .oldValue = "Anil",
         .originalValue = "Azul"},
        {.name = "edited, posted and merged",
         .act =
             [](HallSet& t) {
                 // The merge moves the original value on to "Anil", where a post alone leaves it
                 // at "Azul".
                 t.setName("001", "Anil");
                 t.ds.mergeChangeLog();
             },
         .value = "Anil",
         .oldValue = "Anil",
         .originalValue = "Anil"},
        {.name = "edited, posted and the updates cancelled",
         .act =
             [](HallSet& t) {
                 // The record is located again after the cancel, so the case does not depend on
                 // where cancelUpdates() leaves the set.
                 t.setName("001", "Anil");
                 t.ds.cancelUpdates();
                 t.goTo("001");
             },
         .value = "Azul",
         .oldValue = "Azul",
         .originalValue = "Azul"},
        {.name = "being inserted",
         .act =
             [](HallSet& t) {
                 // Not posted: the field is read while the record is still being inserted, when it
                 // has only its current value.
                 t.ds.append();
                 t.ds.fieldByName("NMSALAOEVEN").setAsString("Nova");
             },
         .value = "Nova",
         .oldValue = null,
         .originalValue = null},
        {.name = "inserted, posted and being edited",
         .act =
             [](HallSet& t) {
                 // The post gives the record an old value, "Nova", but it has been neither read
                 // nor merged, so it still has no original one.
                 t.addHall("004", "Nova", 10);
                 t.goTo("004");
                 t.ds.edit();
                 t.ds.fieldByName("NMSALAOEVEN").setAsString("Novíssima");
             },
         .value = "Novíssima",
         .oldValue = "Nova",
         .originalValue = null},
        {.name = "inserted, posted and merged",
         .act =
             [](HallSet& t) {
                 // Merging makes the inserted values the originals, and from then on the record
                 // behaves like one that was read.
                 t.addHall("004", "Nova", 10);
                 t.ds.mergeChangeLog();
                 t.goTo("004");
             },
         .value = "Nova",
         .oldValue = "Nova",
         .originalValue = "Nova"},
    };
    for (const Case& c : cases) {
        HallSet t;
        t.load();
        c.act(t);
        // Taken after the actions, with the set on the record in question and, in some cases,
        // still being edited or inserted.
        const Field& f = t.ds.fieldByName("NMSALAOEVEN");
        EXPECT_EQ(c.value, f.value()) << c.name;
        EXPECT_EQ(c.oldValue, f.oldValue()) << c.name;
        EXPECT_EQ(c.originalValue, f.originalValue()) << c.name;
    }
}

// Read for another row (a display hook, a table model), the values are that row's.
TEST_F(Halls, OriginalValuesOfAnotherRowAreThatRows) {
    // Puts the three rows in different states: row 0 is being edited, row 1 has a posted change
    // and row 2 is untouched. The current record stays on row 0 throughout.
    setName("002", "Verde Claro");
    goTo("001");
    ds.edit();
    ds.fieldByName("NMSALAOEVEN").setAsString("Anil");
    Field& name = ds.fieldByName("NMSALAOEVEN");
    // Joins the current, old and original value, so one display text shows whether all three were
    // taken from the row being displayed.
    name.onGetText = [](const Field& f) {
        return f.value().toString() + "|" + f.oldValue().toString() + "|" +
               f.originalValue().toString();
    };
    EXPECT_EQ("Anil|Azul|Azul", str(ds.displayTextAt(0, name.index())));
    // Row 1 is not the current record. Its old value is "Verde Claro" because its edit was posted,
    // and its original is still "Verde".
    EXPECT_EQ("Verde Claro|Verde Claro|Verde", str(ds.displayTextAt(1, name.index())));
    EXPECT_EQ("Rosa|Rosa|Rosa", str(ds.displayTextAt(2, name.index())));
    // Numbers keep their type.
    EXPECT_EQ(QVariant(100.0), ds.fieldByName("VRCOBRSALAO").originalValue());
}

#pragma once
// Record sets: in-memory tables with a typed field list, a current record, a
// state (browse, edit, insert), a change log, client-side filters, an index
// order, calculated and aggregate fields and set events. QtCore only.
//
// Behaviour the screen relies on (and the tests pin down):
//  - insert/append/edit first post (or, when nothing was changed, cancel) a
//    record still in edit or insert state, as does any move of the cursor;
//  - edit on an empty set starts an insert instead;
//  - recordCount() does not count a record being inserted;
//  - post() asks the bound controls to write their pending text first
//    (updateRecordRequested), then runs beforePost; an exception thrown there
//    leaves the set in its edit or insert state with the values typed;
//  - the change log keeps one entry per record: insert+edit is an insert,
//    insert+delete is nothing, edits collapse into one update holding the
//    original values, edit+delete is a delete of the original values.
//  - an edit posted without any real change, or edited back to the values
//    read, leaves nothing in the change log;
//  - afterScroll runs whenever a record becomes current: first/last/locate/
//    moveTo, next/prior when they move, insert/append, cancel of an insert,
//    delete, and opening (setData, copyFrom) unless the set is empty;
//  - isEmpty() is false while a record is being inserted (recordCount() is 0);
//  - deleting the last record leaves eof() set, so "delete or next" loops end;
//  - updateRecordRequested is sent even while controls are disabled: it asks
//    for typed text, which must not be lost;
//  - the defaults a new record receives in onNewRecord and afterInsert leave
//    it unmodified: a new record nobody typed into is dropped when left;
//  - each row signal finds the rows as a model that followed the signals so
//    far counts them (a record that moves to its place in the index order is
//    announced as removed, then inserted).

#include "platform/dataset/numbers.h" // formatNumber, plainNumber
#include "platform/dataset/packet.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace eventos::dataset {

enum class State { Inactive, Browse, Edit, Insert };

enum class FieldKind { Data, Calculated, Aggregate };

// Definition of one field. Presentation attributes are used by the search
// dialogs and as grid-column defaults.
struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 20;        // strings: characters; ignored for float, datetime, blob
    QString label;        // column title; empty: the field name
    int displayWidth = 0; // characters; 0: the size (strings) or 10
    bool hidden = false;
    QString displayFormat; // "#,##0.00", "#,##0.000" or empty
    QString editFormat;    // "0.00", "0.000" or empty
    FieldKind kind = FieldKind::Data;
    QString expression; // aggregates: "SUM(FIELD)"
    bool required = false;

    static FieldDef string(const QString& name, int size, const QString& label = {});
    static FieldDef fixed(const QString& name, int size, const QString& label = {});
    static FieldDef number(const QString& name, const QString& label = {},
                           const QString& displayFormat = {}, const QString& editFormat = {});
    static FieldDef dateTime(const QString& name, const QString& label = {});
    static FieldDef blob(const QString& name);
    static FieldDef calculated(const QString& name, FieldType type, int size = 20,
                               const QString& label = {});
    static FieldDef aggregate(const QString& name, const QString& expression,
                              const QString& label = {});
    FieldDef& withLabel(const QString& l) {
        label = l;
        return *this;
    }
    FieldDef& withWidth(int w) {
        displayWidth = w;
        return *this;
    }
    FieldDef& asHidden(bool h = true) {
        hidden = h;
        return *this;
    }
    FieldDef& withFormats(const QString& display, const QString& edit = {}) {
        displayFormat = display;
        editFormat = edit;
        return *this;
    }
};

class DataSet;

// A handle to one field of a set; reads and writes act on the current record
// (or, inside onCalcFields, on the record being calculated). Owned by the set.
class Field {
  public:
    const FieldDef& def() const;
    QString name() const { return def().name; }
    FieldType type() const { return def().type; }
    FieldKind kind() const { return def().kind; }
    int size() const { return def().size; }
    int index() const { return index_; }
    DataSet& dataSet() const { return *set_; }

    bool isNull() const;
    QVariant value() const;               // null QVariant when missing
    void setValue(const QVariant& value); // coerced to the field's type; needs edit/insert
    void clear();                         // sets null

    // The value before the record's current edit: while the record is edited,
    // what it held when the edit began; null while a new record is inserted;
    // otherwise the current value.
    QVariant oldValue() const;
    // The value as loaded or last merged (mergeChangeLog), the one the change
    // log sends as the original: null for a record inserted since then. A
    // calculated or aggregate field gives its current value.
    QVariant originalValue() const;

    QString asString() const;              // "" for null; numbers in plain C form
    void setAsString(const QString& text); // floats accept "1234,5" and "1234.5"; "" is null
    double asFloat() const;                // 0 for null; throws DataSetError when not a number
    void setAsFloat(double value);
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& value);
    QByteArray asBytes() const;
    void setAsBytes(const QByteArray& value);

    // Text for display: onGetText when set, else the display format applied
    // (pt-BR separators), else asString(); numbers without a format show the
    // decimal comma and dates read dd/MM/yyyy [HH:mm:ss].
    QString displayText() const;
    // Text while editing: the edit format applied, else asString().
    QString editText() const;

    // Presentation attributes that the screen changes at run time.
    QString editMask; // product-tree code mask (DBPict) on CDARVPROD
    int tag = 0;
    std::function<QString(const Field&)> onGetText; // detachable display-text hook

    // Moves the input focus to the control bound to this field (through the
    // set's focusControlRequested signal).
    void focusControl();

  private:
    friend class DataSet;
    Field(DataSet* set, int index) : set_(set), index_(index) {}
    // The value where it is held, for reading without a copy (until the set
    // next changes); nullptr for an aggregate, which is computed when read.
    const QVariant* stored() const;
    DataSet* set_;
    int index_;
};

class DataSetError : public std::runtime_error {
  public:
    explicit DataSetError(const QString& message);
    QString message() const { return QString::fromStdString(what()); }
};

class DataSet : public QObject {
    Q_OBJECT
  public:
    using Hook = std::function<void(DataSet&)>;

    explicit DataSet(const QString& name, QObject* parent = nullptr);
    DataSet(const QString& name, const QList<FieldDef>& fields, QObject* parent = nullptr);
    ~DataSet() override;

    QString name() const { return objectName(); }

    // --- field list -------------------------------------------------------
    void setFieldDefs(const QList<FieldDef>& fields); // only while inactive
    void addFieldDef(const FieldDef& field);
    const QList<FieldDef>& fieldDefs() const;
    int fieldCount() const;
    Field& field(int index);
    const Field& field(int index) const;
    Field& fieldByName(const QString& name); // throws DataSetError naming the field
    const Field& fieldByName(const QString& name) const;
    Field* findField(const QString& name);   // nullptr when absent; case-insensitive
    QList<PacketField> packetFields() const; // data fields only, in order

    // --- opening and data ---------------------------------------------------
    void createDataSet(); // opens empty from the field list
    void close();         // drops records and change log; state Inactive
    bool active() const;
    State state() const;
    bool isEditing() const { return state() == State::Edit || state() == State::Insert; }

    // The records as they are now (pending changes included), data fields only.
    DataPacket data() const;
    // Replaces all records with the packet's rows, matched to this set's fields by
    // name (fields the packet lacks are null; packet fields the set lacks are
    // ignored). A set without field definitions takes the packet's. Opens the
    // set, clears the change log, keeps filter and index order, goes to the
    // first record and runs afterOpen then afterScroll. Throws DataSetError when
    // a value does not fit its field's type.
    void setData(const DataPacket& packet);
    // The same with a packet the caller gives up: its rows become the records
    // without their values being copied.
    void setData(DataPacket&& packet);
    // Copies the records of another set as they are now (its pending changes
    // included) by field name; the work-copy refresh.
    void copyFrom(const DataSet& other);
    // The same, and with takeCalculated the calculated fields take the
    // source's values instead of running onCalcFields again: for a copy whose
    // calculations are the source's (the same fields computed the same way).
    // Falls back to computing them when a calculated field has no namesake of
    // the same type in the source.
    void copyFrom(const DataSet& other, bool takeCalculated);
    void emptyDataSet(); // removes every record and the change log; stays open

    // --- record state -------------------------------------------------------
    void insert(); // new record before the current one
    void append(); // new record at the end
    void edit();   // on an empty set: insert()
    void post();
    void cancel();
    void remove();         // Delete: in insert state cancels
    bool modified() const; // a field of the record in edit/insert was written (not a default)
    // Grows by one with every posted or deleted record and every replacement
    // of the records (load, copy, empty, cancelUpdates); moves, filters and
    // the index order leave it. A copy kept in step with this set knows by it
    // that nothing else changed the records meanwhile.
    quint64 revision() const;

    // --- navigation (over the filtered, ordered view) ----------------------
    void first();
    void last();
    void next();
    void prior();
    bool eof() const;
    bool bof() const;
    int recordCount() const; // visible records; a record being inserted is not counted
    bool isEmpty() const;
    int recNo() const;    // 0-based position of the current record in the view; -1 none
    void moveTo(int row); // 0-based position in the view

    // Finds the first record (in view order) whose key fields equal the values,
    // comparing whole values, texts case-insensitively and numbers as numbers
    // (a text value is converted for a float field). Moves to it and returns true;
    // otherwise the cursor stays and it returns false.
    bool locate(const QString& keyFields /* "A;B;C" */, const QVariantList& values);

    // Ascending order by one or several fields ("A;B"); kept when new data is
    // assigned and when records are posted. Empty: insertion order.
    void setIndexFieldNames(const QString& fields);
    QString indexFieldNames() const;

    // Equality filter on fields, in the form  FIELD = 'text' [AND FIELD = 'text' ...]
    // (numbers may stand unquoted; a quote inside a text is doubled). Parsed, never
    // evaluated as code: a value cannot change the filter's meaning. Throws
    // DataSetError for anything else.
    void setFilter(const QString& expression);
    QString filter() const;
    void setFiltered(bool on);
    bool filtered() const;
    static QString quoted(const QString& text); // 'it''s' form for filter texts

    // --- change log ----------------------------------------------------------
    int changeCount() const;
    ChangePacket delta() const; // one change per record, data fields only
    void mergeChangeLog();      // pending changes become the original values
    void cancelUpdates();       // every record back to its original values

    // --- aggregates -----------------------------------------------------------
    void setAggregatesActive(bool on);
    bool aggregatesActive() const;
    // SUM over the visible records; null QVariant on an empty set or while inactive.
    QVariant aggregateValue(const QString& name) const;

    // --- bound controls ---------------------------------------------------------
    void disableControls(); // nests; no notifications while disabled
    void enableControls();  // last one re-sends a full refresh
    bool controlsDisabled() const;

    // Values by view row, for table models (row = 0..rowCount()-1, which counts
    // the record being inserted at its place).
    int rowCount() const;
    QVariant valueAt(int row, int fieldIndex) const;
    // The same without a copy, for passes over every row (valid until the set
    // next changes): a calculated field as computed when the record was
    // loaded, copied or last posted, onCalcFields not run again; an
    // aggregate's slot, and a row or field out of range, read null.
    const QVariant& storedValueAt(int row, int fieldIndex) const;
    QString displayTextAt(int row, int fieldIndex) const;
    int insertRow() const; // the view row of the record being inserted, -1 when none

    // --- events: plain members, detach with std::exchange(hook, nullptr) ----
    Hook beforeInsert, afterInsert, beforeEdit, afterEdit, beforePost, afterPost, beforeCancel,
        afterCancel, beforeDelete, afterDelete, beforeScroll, afterScroll, afterOpen, onNewRecord,
        onCalcFields;

  signals:
    void stateChanged();
    // A field of the current record changed (fieldName), or the current record
    // as a whole (empty fieldName: scroll, post, cancel).
    void dataChanged(const QString& fieldName);
    void rowsReset();          // records replaced, reordered or filtered
    void rowInserted(int row); // view row
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void updateRecordRequested(); // bound editors write their pending text now
    void focusControlRequested(const QString& fieldName);

  private:
    friend class Field;
    void prepareLoad(const DataPacket& packet, QList<int>& src, QList<FieldType>& types);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The data link between a set and its bound controls: forwards the set's
// notifications (silenced while controls are disabled) and carries auto-edit:
// a control bound through an auto-edit source puts a browsing set into edit
// when the user starts typing.
class DataSource : public QObject {
    Q_OBJECT
  public:
    explicit DataSource(DataSet* set = nullptr, QObject* parent = nullptr);
    void setDataSet(DataSet* set);
    DataSet* dataSet() const { return set_; }
    bool autoEdit = true;
    State state() const;
    // Called by a control before the user's first change: edit() when the set is
    // browsing and autoEdit is on. Returns whether the set is now editable.
    bool edit();

  signals:
    void stateChange();
    void dataChange(const QString& fieldName);
    void dataSetChanged();

  private:
    DataSet* set_ = nullptr;
    QMetaObject::Connection c1_, c2_;
    QMetaObject::Connection c3_; // the set going away unbinds the source
};

} // namespace eventos::dataset

/*
 * Keeps a table of records in memory with a cursor, one edit buffer, an optional order and filter,
 * and a log of changes that can be read as a packet. Records live in Impl in natural order; the
 * view points at those that pass the filter, and the cursor counts in the view. Typing goes
 * through Field into the buffer, and posting moves the buffer into a record, logs the change and
 * tells hooks and signals. A Field holds no value: it reads the buffer, the current record or a
 * row set for a hook. DataSource follows one set for bound controls.
 */
#include "platform/dataset/dataset.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <vector>

namespace eventos::dataset {

// ===========================================================================
// Dates as text
// ===========================================================================

namespace {

// Midnight stands for a date without a time, so such a value is written as the day alone, and
// parseDateText reads that back as midnight.
QString dateText(const QDateTime& dt) {
    if (!dt.isValid())
        return {};
    if (dt.time() == QTime(0, 0))
        return dt.toString(QStringLiteral("dd/MM/yyyy"));
    return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Blank text is not an error: ok stays true and the result is an invalid QDateTime, which
// setAsString stores as a missing value. Callers therefore have to look at ok, not at the validity
// of the result.
QDateTime parseDateText(const QString& input, bool* ok) {
    const QString text = input.trimmed();
    *ok = true;
    if (text.isEmpty())
        return {};
    // A form has to match the whole text. The last one takes days and months typed with a single
    // digit.
    static const char* const forms[] = {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "dd/MM/yyyy",
                                        "d/M/yyyy"};
    for (const char* f : forms) {
        QDateTime dt = QDateTime::fromString(text, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    // The ISO form is the fallback; it lets the text that Field::asString writes for a date be
    // read again.
    QDateTime dt = QDateTime::fromString(text, Qt::ISODate);
    if (!dt.isValid()) {
        QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    if (!dt.isValid())
        *ok = false;
    return dt;
}

} // namespace

// ===========================================================================
// Field definitions
// ===========================================================================

FieldDef FieldDef::string(const QString& name, int size, const QString& label) {
    FieldDef f;
    f.name = name;
    f.type = FieldType::String;
    f.size = size;
    f.label = label;
    return f;
}

// Differs from a string field in the type alone. The size has to be positive, or validateDefs
// refuses the field list.
FieldDef FieldDef::fixed(const QString& name, int size, const QString& label) {
    FieldDef f = string(name, size, label);
    f.type = FieldType::Fixed;
    return f;
}

// The two masks have separate uses: displayText formats with displayFormat, editText with
// editFormat.
FieldDef FieldDef::number(const QString& name, const QString& label, const QString& displayFormat,
                          const QString& editFormat) {
    FieldDef f;
    f.name = name;
    f.type = FieldType::Float;
    f.size = 0;
    f.label = label;
    f.displayFormat = displayFormat;
    f.editFormat = editFormat;
    return f;
}

FieldDef FieldDef::dateTime(const QString& name, const QString& label) {
    FieldDef f;
    f.name = name;
    f.type = FieldType::DateTime;
    f.size = 0;
    f.label = label;
    return f;
}

// Has no label, so messages about it show the field's name.
FieldDef FieldDef::blob(const QString& name) {
    FieldDef f;
    f.name = name;
    f.type = FieldType::Blob;
    f.size = 0;
    return f;
}

// A size passed for a number, date or blob is dropped, since it has a meaning for the two text
// types only. The value comes from the onCalcFields hook, not from a packet.
FieldDef FieldDef::calculated(const QString& name, FieldType type, int size, const QString& label) {
    FieldDef f;
    f.name = name;
    f.type = type;
    f.size = (type == FieldType::String || type == FieldType::Fixed) ? size : 0;
    f.label = label;
    f.kind = FieldKind::Calculated;
    return f;
}

// The expression is kept as plain text and is read in resolveNames, so a wrong one is reported
// there and not here.
FieldDef FieldDef::aggregate(const QString& name, const QString& expression, const QString& label) {
    FieldDef f;
    f.name = name;
    f.type = FieldType::Float;
    f.size = 0;
    f.label = label;
    f.kind = FieldKind::Aggregate;
    f.expression = expression;
    return f;
}

// toStdString gives UTF-8, so what() returns the accented text as UTF-8 bytes.
DataSetError::DataSetError(const QString& message) : std::runtime_error(message.toStdString()) {}

// ===========================================================================
// The set's private state
// ===========================================================================

namespace {

// An inserted record that is edited again stays Inserted, because the receiver of the delta does
// not have it yet. Deletion is not a status: the record moves to the deleted list.
enum class RecStatus : quint8 { Unchanged, Inserted, Modified };

struct Rec {
    Row values;   // every field, in field order (aggregate slots unused)
    Row original; // as read or last merged; kept while the record is modified or deleted
    RecStatus status = RecStatus::Unchanged;
    qint64 seq = 0;    // creation order: breaks ties in index order
    qint64 logSeq = 0; // order of the record's first change, the order of the delta
};

// Owns the removed record with its original values, which delta describes and cancelUpdates brings
// back.
struct Deleted {
    std::unique_ptr<Rec> rec;
    qsizetype naturalIndex = 0; // where CancelUpdates puts it back
};

// A missing value is an invalid QVariant throughout the set. Two missing values are the same; a
// missing one differs from an empty text and from 0.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (a.isValid() != b.isValid())
        return false;
    return !a.isValid() || a == b;
}

// Returns a view into the caller's text, not a copy, so that text must outlive the result. "AB  "
// gives "AB"; leading blanks and tabs stay.
QStringView trimTrailingBlanks(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

// Compares a stored value with a prepared search value for Locate and Filter:
// whole values, texts (an empty text and a missing one read alike) optionally
// ignoring case, fixed texts ignoring their padding, numbers as numbers.
struct Matcher {
    int field = -1;
    FieldType type = FieldType::String;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    QString text;
    bool null = false;  // matches a missing value only
    bool never = false; // a search value that no record can hold
    double number = 0;
    QDateTime dateTime;
    QByteArray bytes;

    // Converts the search value once, so that matches can run over many records without doing it
    // again. A value that cannot be converted is marked never instead of being thrown: looking for
    // "abc" in a number field simply finds nothing.
    static Matcher make(int field, FieldType type, const QVariant& value, Qt::CaseSensitivity cs) {
        Matcher m;
        m.field = field;
        m.type = type;
        m.cs = cs;
        switch (type) {
        case FieldType::String:
        case FieldType::Fixed:
            m.text = value.isValid() ? value.toString() : QString();
            if (type == FieldType::Fixed)
                m.text = trimTrailingBlanks(m.text).toString();
            break;
        case FieldType::Float: {
            if (!value.isValid()) {
                m.null = true;
            } else if (value.metaType().id() == QMetaType::QString) {
                // Filter terms arrive here as text: an empty one looks for records without a
                // number, "12" for the number 12.
                const QString t = value.toString();
                if (t.trimmed().isEmpty())
                    m.null = true;
                else if (!parseNumberText(t, &m.number))
                    m.never = true;
            } else {
                bool ok = false;
                m.number = value.toDouble(&ok);
                m.never = !ok;
            }
            break;
        }
        case FieldType::DateTime:
            if (!value.isValid()) {
                m.null = true;
            } else {
                // coerceValue brings the search value into the form in which the set stores dates,
                // so that like is compared with like. An empty outcome means a search for a
                // missing date.
                try {
                    QVariant v = coerceValue(value, PacketField{QString(), type, 0});
                    if (v.isValid())
                        m.dateTime = v.toDateTime();
                    else
                        m.null = true;
                } catch (const PacketError&) {
                    m.never = true;
                }
            }
            break;
        case FieldType::Blob:
            if (!value.isValid())
                m.null = true;
            else
                m.bytes = value.toByteArray();
            break;
        }
        return m;
    }

    bool matches(const Row& row) const {
        if (never)
            return false;
        // The text cases below read the variant in place as a QString without testing its type.
        // That rests on load and Field::setValue putting nothing but a QString or a missing value
        // into text fields.
        const QVariant& v = row.at(field);
        switch (type) {
        case FieldType::String: {
            if (!v.isValid())
                return text.isEmpty();
            return QStringView(*static_cast<const QString*>(v.constData())).compare(text, cs) == 0;
        }
        case FieldType::Fixed: {
            if (!v.isValid())
                return text.isEmpty();
            return trimTrailingBlanks(*static_cast<const QString*>(v.constData()))
                       .compare(text, cs) == 0;
        }
        case FieldType::Float:
            // Missing matches missing and nothing else. A search for 0 does not find a record
            // without a number, although asFloat reads that record as 0.
            if (null || !v.isValid())
                return null && !v.isValid();
            return v.toDouble() == number;
        case FieldType::DateTime:
            if (null || !v.isValid())
                return null && !v.isValid();
            return v.toDateTime() == dateTime;
        case FieldType::Blob:
            if (null || !v.isValid())
                return null && !v.isValid();
            return v.toByteArray() == bytes;
        }
        return false;
    }
};

// Gives the order of an index on one field. Missing values come before present ones: with a
// missing and b present the result is 0 - 1 = -1.
int compareValues(const QVariant& a, const QVariant& b, FieldType type) {
    if (!a.isValid() || !b.isValid())
        return int(a.isValid()) - int(b.isValid());
    switch (type) {
    case FieldType::String:
    case FieldType::Fixed: {
        const QString& x = *static_cast<const QString*>(a.constData());
        const QString& y = *static_cast<const QString*>(b.constData());
        // Ignoring case first keeps "ana" and "Ana" next to each other; the second comparison
        // gives a definite order to texts that differ in case alone.
        int c = x.compare(y, Qt::CaseInsensitive);
        return c != 0 ? c : x.compare(y, Qt::CaseSensitive);
    }
    case FieldType::Float: {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::DateTime: {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    case FieldType::Blob:
        return a.toByteArray().compare(b.toByteArray());
    }
    return 0;
}

// Splits at semicolons and skips blank pieces: "COD; NOME;" gives COD and NOME. An empty list is a
// valid result.
QStringList splitFieldList(const QString& names) {
    QStringList out;
    for (const QString& part : names.split(QLatin1Char(';'))) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            out.append(n);
    }
    return out;
}

struct FilterTerm {
    QString fieldName;
    QString text; // the literal, quotes undone
};

// FIELD = 'text' [AND FIELD = 'text' ...]; numbers may stand unquoted. Only this
// grammar is accepted, so a value can never become part of the condition.
QList<FilterTerm> parseFilter(const QString& expr) {
    // Reads from left to right with i as the position. COD = 3 AND NOME = 'X' gives the terms
    // (COD, "3") and (NOME, "X"); the texts are converted to the fields' types later, in
    // Matcher::make.
    QList<FilterTerm> terms;
    const qsizetype n = expr.size();
    qsizetype i = 0;
    // Throws with the position counted from 1. The code after a call to it can therefore take the
    // tested condition as settled.
    auto fail = [&](const QString& what) -> void {
        throw DataSetError(QStringLiteral("Filtro inválido (\"%1\"): %2 na posição %3.")
                               .arg(expr, what)
                               .arg(i + 1));
    };
    auto skipBlanks = [&] {
        while (i < n && expr.at(i).isSpace())
            ++i;
    };
    skipBlanks();
    // A blank expression gives no terms, and a filter without terms lets every record through.
    if (i == n)
        return terms;
    for (;;) {
        skipBlanks();
        FilterTerm term;
        if (i < n && expr.at(i) == QLatin1Char('[')) {
            // Brackets allow names with blanks or other signs, at which the plain form (letters,
            // digits, underscore) would stop. A name cannot contain "]" itself.
            const qsizetype close = expr.indexOf(QLatin1Char(']'), i + 1);
            if (close < 0)
                fail(QStringLiteral("falta o fechamento do nome do campo"));
            term.fieldName = expr.mid(i + 1, close - i - 1).trimmed();
            i = close + 1;
        } else {
            const qsizetype start = i;
            while (i < n && (expr.at(i).isLetterOrNumber() || expr.at(i) == QLatin1Char('_')))
                ++i;
            term.fieldName = expr.mid(start, i - start);
        }
        if (term.fieldName.isEmpty())
            fail(QStringLiteral("era esperado o nome de um campo"));
        skipBlanks();
        if (i >= n || expr.at(i) != QLatin1Char('='))
            fail(QStringLiteral("era esperado \"=\""));
        ++i;
        skipBlanks();
        if (i < n && expr.at(i) == QLatin1Char('\'')) {
            ++i;
            bool closed = false;
            while (i < n) {
                if (expr.at(i) == QLatin1Char('\'')) {
                    // Two quotes inside a text stand for one, which undoes DataSet::quoted:
                    // 'D''Oeste' is read as D'Oeste.
                    if (i + 1 < n && expr.at(i + 1) == QLatin1Char('\'')) {
                        term.text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                term.text += expr.at(i);
                ++i;
            }
            if (!closed)
                fail(QStringLiteral("falta a aspa que fecha o texto"));
        } else {
            const qsizetype start = i;
            // Only collects a sign, digits and points; parseNumberText then decides whether they
            // form a number.
            if (i < n && (expr.at(i) == QLatin1Char('-') || expr.at(i) == QLatin1Char('+')))
                ++i;
            while (i < n && (expr.at(i).isDigit() || expr.at(i) == QLatin1Char('.')))
                ++i;
            term.text = expr.mid(start, i - start);
            double ignored = 0;
            if (term.text.isEmpty() || !parseNumberText(term.text, &ignored))
                fail(QStringLiteral("era esperado um texto entre aspas ou um número"));
        }
        terms.append(term);
        skipBlanks();
        if (i == n)
            break;
        // AND has to be followed by a blank, a bracket or the end, so that ANDAR is not taken for
        // AND and a field AR. An AND at the very end passes here and fails in the next round,
        // where a field name is expected.
        if (n - i >= 3 && expr.mid(i, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) == 0 &&
            (i + 3 == n || expr.at(i + 3).isSpace() || expr.at(i + 3) == QLatin1Char('['))) {
            i += 3;
            continue;
        }
        fail(QStringLiteral("era esperado \"AND\" ou o fim do filtro"));
    }
    return terms;
}

} // namespace

// The state behind DataSet and the steps its public methods are built from. The view points into
// records and owns nothing, so it must be mended or rebuilt when a record leaves. During an insert
// the new record exists in the buffer alone and takes up one extra row. Hooks and signal handlers
// can call back into the set, so code has to look at the state again after running them.
struct DataSet::Impl {
    DataSet* q;
    QList<FieldDef> defs;
    std::vector<std::unique_ptr<Field>> pool; // never shrinks: Field& handed out stay valid
    QHash<QString, int> byName;               // upper-case name -> index
    QList<PacketField> coerceAs;              // per field, named as the user sees it
    // Positions in defs of the fields that travel in packets, in order; packetFields and
    // dataValues both follow this list.
    QList<int> dataFields;
    QList<int> calcFields;
    QHash<int, int> aggregateSource; // aggregate field -> summed field
    // True when the field list was taken from a packet or another set. The next load may then
    // replace it; setFieldDefs resets the flag.
    bool defsFromPacket = false;

    State state = State::Inactive;
    std::vector<std::unique_ptr<Rec>> records; // natural order
    std::vector<Rec*> view;                    // filtered, ordered
    std::vector<Deleted> deleted;
    // Row in the view, -1 when there is none. It keeps its earlier value during an insert, while
    // insertRow tells the row of the new record.
    int cur = -1;
    // bof and eof are kept apart from cur: next reaching the last record leaves eof false, and the
    // following next, which cannot move, sets it.
    bool bof = true;
    bool eof = true;

    Row buffer; // the record in edit or insert
    bool modified = false;
    // An input of the buffer changed since its calculated fields were computed;
    // they are computed again when next read, not on every keystroke.
    bool bufferCalcStale = false;
    // The record under edit, null outside State::Edit. It keeps the stored values until the buffer
    // is posted.
    Rec* editRec = nullptr;
    // Row of the new record in rowCount() terms, -1 outside an insert.
    int insertRow = -1;
    int curBeforeInsert = -1;
    qint64 insertSerial = 0; // one per insert started

    const Row* readRow = nullptr; // onCalcFields / onGetText of a row other than the current
    // Set while onCalcFields runs. Field::setValue then writes to this row instead of the buffer
    // and lets calculated fields through only.
    Row* calcRow = nullptr;

    qint64 nextSeq = 0;
    qint64 nextLogSeq = 0;
    quint64 revision = 0; // one more for every change of the records' values

    QString indexNames;
    // indexFields, filterMatchers and aggregateSource hold positions in defs, so they are good
    // just for the field list against which resolveNames made them.
    QList<int> indexFields;
    QString filterText;
    QList<FilterTerm> filterTerms;
    QList<Matcher> filterMatchers;
    bool filtered = false;
    bool aggregatesActive = false;

    // Calls of disableControls not yet undone. Above zero the signals sent through the sig methods
    // are held back; hooks still run.
    int disabled = 0;
    bool pendingRefresh = false;

    explicit Impl(DataSet* owner) : q(owner) {}

    // --- notifications --------------------------------------------------------
    bool quiet() {
        // Asking also notes that a signal was missed, so this is called only when one is about to
        // be sent.
        if (disabled > 0) {
            pendingRefresh = true;
            return true;
        }
        return false;
    }
    void sigState() {
        if (!quiet())
            emit q->stateChanged();
    }
    void sigData(const QString& name) {
        if (!quiet())
            emit q->dataChanged(name);
    }
    void sigReset() {
        if (!quiet())
            emit q->rowsReset();
    }
    void sigInserted(int row) {
        if (!quiet())
            emit q->rowInserted(row);
    }
    void sigRemoved(int row) {
        if (!quiet())
            emit q->rowRemoved(row);
    }
    // A negative row means there is no current record, and nothing is sent.
    void sigChanged(int row) {
        if (row >= 0 && !quiet())
            emit q->rowChanged(row);
    }
    void sigCurrent() {
        if (!quiet())
            emit q->currentRowChanged(q->recNo());
    }

    void run(Hook DataSet::*hook) {
        // A copy: the hook may detach or replace itself while it runs.
        if (Hook h = q->*hook)
            h(*q);
    }

    // --- fields ---------------------------------------------------------------
    void rebuildFieldMaps() {
        byName.clear();
        coerceAs.clear();
        dataFields.clear();
        calcFields.clear();
        for (int i = 0; i < defs.size(); ++i) {
            const FieldDef& f = defs.at(i);
            // Each name is entered in upper case and as defined. A field "Nome" is found directly
            // as "Nome", and as "nome" through its upper-case form.
            byName.insert(f.name.toUpper(), i);
            byName.insert(f.name, i);
            const bool sized = f.type == FieldType::String || f.type == FieldType::Fixed;
            coerceAs.append(PacketField{f.label.isEmpty() ? f.name : f.label, f.type,
                                        sized ? std::max(f.size, 0) : 0});
            if (f.kind == FieldKind::Data)
                dataFields.append(i);
            else if (f.kind == FieldKind::Calculated)
                calcFields.append(i);
        }
        // The pool grows but is not cut when the list gets shorter. Field objects past the end
        // stay alive, and Field::def throws when one of them is used.
        while (pool.size() < static_cast<size_t>(defs.size()))
            pool.emplace_back(new Field(q, static_cast<int>(pool.size())));
    }

    // Runs before anything is replaced, so a refused list leaves the set as it was. Names are
    // compared without case because the lookup could not tell "NOME" from "nome".
    void validateDefs(const QList<FieldDef>& fields) const {
        QSet<QString> seen;
        for (const FieldDef& f : fields) {
            if (f.name.trimmed().isEmpty())
                throw DataSetError(
                    QStringLiteral("O conjunto \"%1\" tem um campo sem nome.").arg(q->name()));
            if (seen.contains(f.name.toUpper()))
                throw DataSetError(QStringLiteral("O campo \"%1\" aparece mais de uma vez no "
                                                  "conjunto \"%2\".")
                                       .arg(f.name, q->name()));
            seen.insert(f.name.toUpper());
            if (f.type == FieldType::Fixed && f.size <= 0)
                throw DataSetError(QStringLiteral("O campo de tamanho fixo \"%1\" do conjunto "
                                                  "\"%2\" não tem tamanho.")
                                       .arg(f.name, q->name()));
        }
    }

    // Hooks look fields up by name on every record: the name as defined is found
    // without building an upper-case copy.
    int fieldIndex(const QString& name) const {
        auto it = byName.constFind(name);
        if (it != byName.cend())
            return it.value();
        return byName.value(name.trimmed().toUpper(), -1);
    }

    // For callers that cannot go on without the field. The index returned is valid for both defs
    // and pool.
    int requireField(const QString& name) const {
        const int i = fieldIndex(name);
        if (i < 0)
            throw DataSetError(QStringLiteral("O campo \"%1\" não existe no conjunto \"%2\".")
                                   .arg(name.trimmed(), q->name()));
        return i;
    }

    // Index order, filter and aggregates refer to fields by name; they are
    // resolved against the field list in force when the set opens.
    void resolveNames() {
        // The three results are built in locals and handed over together at the end, so a name
        // that fails leaves the earlier resolution in force.
        QList<int> index;
        for (const QString& n : splitFieldList(indexNames)) {
            const int i = requireField(n);
            if (defs.at(i).kind == FieldKind::Aggregate)
                throw DataSetError(
                    QStringLiteral("O campo agregado \"%1\" não pode ordenar o conjunto.").arg(n));
            index.append(i);
        }
        QList<Matcher> matchers;
        for (const FilterTerm& t : filterTerms) {
            const int i = requireField(t.fieldName);
            if (defs.at(i).kind == FieldKind::Aggregate)
                throw DataSetError(QStringLiteral("O campo agregado \"%1\" não pode ser filtrado.")
                                       .arg(t.fieldName));
            // A filter compares texts with regard to case; locate, which uses the same Matcher,
            // ignores it.
            matchers.append(Matcher::make(i, defs.at(i).type, t.text, Qt::CaseSensitive));
        }
        QHash<int, int> aggregates;
        for (int i = 0; i < defs.size(); ++i) {
            const FieldDef& f = defs.at(i);
            if (f.kind != FieldKind::Aggregate)
                continue;
            const QString e = f.expression.trimmed();
            // With "SUM ( VALOR )" the bracket is at 4, the piece between SUM and it is one blank,
            // and the name is the 13 - 4 - 2 = 7 characters from position 5, trimmed by the
            // lookup. "SUMA(VALOR)" leaves an "A" before the bracket and is refused.
            const bool isSum = e.startsWith(QLatin1String("SUM"), Qt::CaseInsensitive);
            const qsizetype open = e.indexOf(QLatin1Char('('));
            if (!isSum || open < 0 || !e.endsWith(QLatin1Char(')')) ||
                !e.mid(3, open - 3).trimmed().isEmpty())
                throw DataSetError(QStringLiteral("A expressão \"%1\" do agregado \"%2\" não é "
                                                  "suportada; use SUM(CAMPO).")
                                       .arg(f.expression, f.name));
            const int src = requireField(e.mid(open + 1, e.size() - open - 2));
            if (defs.at(src).type != FieldType::Float || defs.at(src).kind == FieldKind::Aggregate)
                throw DataSetError(QStringLiteral("O agregado \"%1\" só pode somar um campo "
                                                  "numérico.")
                                       .arg(f.name));
            aggregates.insert(i, src);
        }
        indexFields = index;
        filterMatchers = matchers;
        aggregateSource = aggregates;
    }

    // --- records ----------------------------------------------------------------
    bool editing() const { return state == State::Edit || state == State::Insert; }

    // The buffer in edit or insert, else the stored values of the current record, null when there
    // is none. The pointer must not be kept across a change of state or records.
    Row* currentRow() {
        if (editing())
            return &buffer;
        if (cur >= 0 && cur < static_cast<int>(view.size()))
            return &view[cur]->values;
        return nullptr;
    }

    // The values shown at a view row (rowCount() terms).
    Row* rowAt(int row) {
        // The new record pushes the rows from its own onwards down by one. With three records and
        // insertRow 1, row 0 is view[0], row 1 the buffer, row 2 view[1] and row 3 view[2].
        if (state == State::Insert) {
            if (row == insertRow)
                return &buffer;
            if (row > insertRow)
                --row;
        } else if (state == State::Edit && row == cur) {
            return &buffer;
        }
        if (row < 0 || row >= static_cast<int>(view.size()))
            return nullptr;
        return &view[row]->values;
    }

    // Empties the calculated fields and lets onCalcFields fill them again. While the hook runs,
    // readRow and calcRow point at the given row, so that every Field of the set reads and writes
    // there and not at the cursor. Without a hook the calculated fields stay empty.
    void calc(Row& row) {
        if (&row == &buffer)
            bufferCalcStale = false;
        if (calcFields.isEmpty())
            return;
        for (int i : calcFields)
            row[i] = QVariant();
        // A copy, so that the hook can be replaced while it runs.
        Hook h = q->onCalcFields;
        if (!h)
            return;
        // Calculations can be nested: a hook that reads an aggregate over a calculated field
        // starts calc for other rows. The outer row has to be in place again afterwards.
        const Row* savedRead = readRow;
        Row* savedCalc = calcRow;
        readRow = &row;
        calcRow = &row;
        // The destructor restores the pointers also when the hook throws; otherwise later reads
        // would stay tied to this row.
        struct Restore {
            Impl* d;
            const Row* r;
            Row* c;
            ~Restore() {
                d->readRow = r;
                d->calcRow = c;
            }
        } restore{this, savedRead, savedCalc};
        h(*q);
    }

    void calcCurrent() {
        if (Row* r = currentRow())
            calc(*r);
    }

    // Looks at the record's stored values and not at the buffer, which is why a commit fills the
    // record before it asks.
    bool matchesFilter(const Rec* r) const {
        if (!filtered)
            return true;
        for (const Matcher& m : filterMatchers) {
            if (!m.matches(r->values))
                return false;
        }
        return true;
    }

    // seq differs between records, so no two of them count as equal. std::sort, which is not
    // stable, thus still gives one definite order.
    bool lessThan(const Rec* a, const Rec* b) const {
        for (int f : indexFields) {
            const int c = compareValues(a->values.at(f), b->values.at(f), defs.at(f).type);
            if (c != 0)
                return c < 0;
        }
        return a->seq < b->seq;
    }

    // Without index fields the view keeps the natural order. cur is not adjusted here: callers
    // follow up with setCursorAfterLoad or reposition, as the old number may now mean another
    // record.
    void rebuildView() {
        view.clear();
        view.reserve(records.size());
        for (const auto& r : records) {
            if (matchesFilter(r.get()))
                view.push_back(r.get());
        }
        if (!indexFields.isEmpty())
            std::sort(view.begin(), view.end(),
                      [this](const Rec* a, const Rec* b) { return lessThan(a, b); });
    }

    // Binary search for the place where r belongs. The view has to be sorted and must not contain
    // r at that moment.
    int sortedPosition(const Rec* r) const {
        auto it = std::lower_bound(view.begin(), view.end(), r,
                                   [this](const Rec* a, const Rec* b) { return lessThan(a, b); });
        return static_cast<int>(it - view.begin());
    }

    int viewIndexOf(const Rec* r) const {
        auto it = std::find(view.begin(), view.end(), r);
        return it == view.end() ? -1 : static_cast<int>(it - view.begin());
    }

    // A linear search, as records do not know their place; -1 when r is not among them.
    qsizetype naturalIndexOf(const Rec* r) const {
        for (qsizetype i = 0; i < static_cast<qsizetype>(records.size()); ++i) {
            if (records[i].get() == r)
                return i;
        }
        return -1;
    }

    // Puts the cursor on the first row. With no rows, bof and eof are both true, so a loop that
    // runs until eof does nothing.
    void setCursorAfterLoad() {
        cur = view.empty() ? -1 : 0;
        bof = true;
        eof = view.empty();
    }

    void checkActive() const {
        if (state == State::Inactive)
            throw DataSetError(QStringLiteral("O conjunto \"%1\" está fechado.").arg(q->name()));
    }

    // Looks at the data fields alone: a calculated value that came out differently gives nothing
    // to send.
    bool dataDiffers(const Row& a, const Row& b) const {
        for (int i : dataFields) {
            if (!sameValue(a.at(i), b.at(i)))
                return true;
        }
        return false;
    }

    // Picks the data fields in the order of packetFields, so values and column descriptions in a
    // packet match by position.
    Row dataValues(const Row& values) const {
        Row out;
        out.reserve(dataFields.size());
        for (int i : dataFields)
            out.append(values.at(i));
        return out;
    }

    // Whether a value of a source column of type `from` is already in this
    // set's storage form for field i, so that it is kept as it is. Reads the
    // value in place: a check per value must not copy it.
    bool storedAsIs(const QVariant& v, int i, FieldType from) const {
        const PacketField& pf = coerceAs.at(i);
        if (from != pf.type)
            return false;
        // The column's declared type is not enough, since the variant inside may be of another
        // one, for instance an integer in a number column.
        const int typeId = v.metaType().id();
        switch (pf.type) {
        case FieldType::String:
        case FieldType::Fixed: {
            if (typeId != QMetaType::QString)
                return false;
            const QString& s = *static_cast<const QString*>(v.constData());
            // A fixed text must have exactly the field's length to be kept; any other goes through
            // coerceValue.
            if (pf.type == FieldType::Fixed)
                return textLength(s) == pf.size;
            // Size 0 means no limit. The quick test of the string's own size comes first, and
            // textLength runs for longer strings only.
            return pf.size == 0 || s.size() <= pf.size || textLength(s) <= pf.size;
        }
        case FieldType::Float:
            return typeId == QMetaType::Double;
        case FieldType::DateTime:
            return typeId == QMetaType::QDateTime;
        case FieldType::Blob:
            return typeId == QMetaType::QByteArray;
        }
        return false;
    }

    // Field i's value converted from a source value that does not fit it as it is.
    QVariant storedValue(const QVariant& v, int i, qsizetype row) const {
        // Adds the line, counted from 1, and the set's name to the conversion message, so the user
        // can find the bad value among many rows.
        try {
            return coerceValue(v, coerceAs.at(i));
        } catch (const PacketError& e) {
            throw DataSetError(QStringLiteral("Linha %1 dos dados do conjunto \"%2\": %3")
                                   .arg(row + 1)
                                   .arg(q->name(), e.message()));
        }
    }

    DataSetError incompleteRow(qsizetype row) const {
        return DataSetError(QStringLiteral("A linha %1 dos dados do conjunto \"%2\" "
                                           "está incompleta.")
                                .arg(row + 1)
                                .arg(q->name()));
    }

    // How load() reads its source rows. `src[i]` is the source column of this
    // set's field i (-1: none) and `types[i]` that column's type.
    struct Source {
        const QList<int>& src;
        const QList<FieldType>& types;
        // When given: for every calculated field the source column of its
        // value, taken as it is; onCalcFields does not run.
        const QList<int>* calcSrc = nullptr;
        // The width of rows that hold exactly this set's data fields in its
        // order; -1: rows of another layout.
        qsizetype width = -1;
        // Every value is already in its field's storage form.
        bool fits = false;
        // No value can be refused (fits, or into fields of the same types).
        bool cannotFail = false;
    };

    // Replaces every record. `get(r)` gives source row r. All values are
    // converted first, so a bad value leaves the set as it was; when none can
    // be refused, the old records go first and the new ones are made in the
    // memory they leave.
    // When `get` hands out rows the caller gives up (Row&), their values are
    // moved, not copied; and when such a row holds exactly this set's data
    // fields in this set's order, the row itself becomes the record's values,
    // the slots of the other fields put in between.
    template <class GetRow>
    void load(qsizetype count, GetRow get, const Source& from) {
        // Decided at compile time: true for the setData that takes its packet over, false for
        // callers that hand out const rows.
        constexpr bool takeRows = std::is_same_v<decltype(get(0)), Row&>;
        if (from.cannotFail || from.fits) {
            view.clear();
            editRec = nullptr;
            records.clear();
            deleted.clear();
        }
        const int nFields = static_cast<int>(defs.size());
        QList<int> notData; // the other fields, in order
        bool inOrder = takeRows && !from.calcSrc && from.width == dataFields.size();
        // Checks that the data fields read source columns 0, 1, 2 and so on. For a set with data
        // A, calculated C and data B, src is 0, -1, 1: the row (a, b) can be taken whole, and
        // notData holds position 1 for the empty slot of C.
        for (int i = 0, k = 0; i < nFields && inOrder; ++i) {
            if (defs.at(i).kind != FieldKind::Data)
                notData.append(i);
            else if (from.src.at(i) != k++)
                inOrder = false;
        }
        std::vector<std::unique_ptr<Rec>> fresh;
        fresh.reserve(count);
        qint64 seq = 0;
        for (qsizetype r = 0; r < count; ++r) {
            auto&& in = get(r);
            auto rec = std::make_unique<Rec>();
            rec->seq = seq++;
            Row& values = rec->values;
            if constexpr (takeRows) {
                // A row of another length takes the slower path below, where a missing column is
                // reported.
                if (inOrder && in.size() == from.width) {
                    values = std::move(in);
                    // Going upwards matters: each insertion moves the later values to their final
                    // places, so the next position in notData is right. (a, b) with position 1
                    // becomes (a, empty, b).
                    for (int i : std::as_const(notData))
                        values.insert(i, QVariant());
                    if (!from.fits)
                        for (int i : dataFields) {
                            QVariant& v = values[i];
                            if (v.isValid() && !storedAsIs(v, i, from.types.at(i)))
                                v = storedValue(v, i, r);
                        }
                    fresh.push_back(std::move(rec));
                    continue;
                }
            }
            values.reserve(nFields);
            for (int i = 0; i < nFields; ++i) {
                const FieldKind kind = defs.at(i).kind;
                // Data fields read their mapped column, calculated ones only when the caller
                // supplied calcSrc. The rest get -1 and start as an empty slot, which keeps
                // positions in the row equal to positions in defs.
                const int s = kind == FieldKind::Data ? from.src.at(i)
                              : from.calcSrc && kind == FieldKind::Calculated
                                  ? from.calcSrc->at(i)
                                  : -1;
                if (s < 0) {
                    values.emplaceBack();
                    continue;
                }
                if (s >= in.size())
                    throw incompleteRow(r);
                const QVariant& v = in.at(s);
                // A missing value needs no conversion, and a calculated one was already matched by
                // type in copyFrom.
                if (from.fits || kind != FieldKind::Data || !v.isValid() ||
                    storedAsIs(v, i, from.types.at(i))) {
                    if constexpr (takeRows)
                        values.append(std::move(in[s]));
                    else
                        values.append(v);
                } else {
                    values.append(storedValue(v, i, r));
                }
            }
            fresh.push_back(std::move(rec));
        }
        // Past this point nothing throws before the hooks.
        buffer.clear();
        editRec = nullptr;
        insertRow = -1;
        modified = false;
        records = std::move(fresh);
        deleted.clear();
        ++revision;
        // Records inserted later go on from here, so that among equal index values they come after
        // the loaded ones.
        nextSeq = seq;
        state = State::Browse;
        // Has to come before rebuildView, because filter and order may use calculated fields.
        if (!from.calcSrc)
            for (auto& rec : records)
                calc(rec->values);
        rebuildView();
        setCursorAfterLoad();
        // Signals and hooks come last, when records, view and cursor agree. afterScroll runs only
        // if there is a record to stand on.
        sigState();
        sigReset();
        sigData(QString());
        sigCurrent();
        run(&DataSet::afterOpen);
        if (!view.empty())
            run(&DataSet::afterScroll);
    }

    // Drops all records, the log and a pending edit without running hooks or sending signals. The
    // state is left alone, so the caller sets it and tells the controls.
    void clearRecords() {
        ++revision;
        buffer.clear();
        editRec = nullptr;
        insertRow = -1;
        modified = false;
        records.clear();
        view.clear();
        deleted.clear();
        cur = -1;
        bof = eof = true;
    }

    // --- state machine ----------------------------------------------------------
    // A record left in edit or insert is posted when it was changed, and dropped
    // otherwise, before anything else moves the cursor or starts a record.
    void checkBrowseMode() {
        checkActive();
        if (!editing())
            return;
        // Controls get the chance to write text still being typed into the buffer. Their handlers
        // may also post or cancel, hence the second look at the state.
        emit q->updateRecordRequested();
        if (!editing())
            return;
        if (modified)
            post(/*askControls=*/false);
        else
            q->cancel();
    }

    // Opens the buffer for a new record. Hooks run in the order beforeInsert, beforeScroll,
    // onNewRecord, afterInsert, afterScroll. Nothing enters records or the view until
    // commitInsert, so cancel has only the buffer and the row signal to undo.
    void startInsert(bool append) {
        checkBrowseMode();
        run(&DataSet::beforeInsert);
        run(&DataSet::beforeScroll);
        curBeforeInsert = cur;
        // The new row takes the current record's place: on row 2 of five it becomes row 2 and the
        // old one shows as row 3. Appended, or into an empty view, it goes after the last.
        insertRow = (append || view.empty()) ? static_cast<int>(view.size()) : std::max(cur, 0);
        buffer = Row(defs.size());
        // A leftover editRec would be wrong here: a record in insert has no stored counterpart.
        editRec = nullptr;
        modified = false;
        state = State::Insert;
        bof = eof = false;
        sigState();
        sigInserted(insertRow);
        // If onNewRecord throws, the insert is undone: the cursor goes back, and sigRemoved
        // answers the sigInserted just sent, so that a model's row count fits again.
        try {
            run(&DataSet::onNewRecord);
        } catch (...) {
            const int row = insertRow;
            buffer.clear();
            insertRow = -1;
            state = State::Browse;
            cur = curBeforeInsert;
            bof = eof = view.empty();
            sigRemoved(row);
            sigState();
            throw;
        }
        modified = false; // defaults of onNewRecord alone do not make the record worth posting
        // The defaults from onNewRecord are in the buffer now, so the calculated fields can take
        // them into account.
        calc(buffer);
        sigData(QString());
        sigCurrent();
        {
            // Nor do the defaults afterInsert writes: a new line nobody typed
            // into is dropped when it is left, not posted.
            const qint64 serial = ++insertSerial;
            // Resets modified when afterInsert ends, even by an exception. The serial tells
            // whether the same insert is still open: if the hook posted it and began another, the
            // number differs and that record's flag is left alone.
            struct Untouched {
                Impl* d;
                qint64 serial;
                ~Untouched() {
                    if (d->state == State::Insert && d->insertSerial == serial)
                        d->modified = false;
                }
            } untouched{this, serial};
            run(&DataSet::afterInsert);
        }
        run(&DataSet::afterScroll);
    }

    // Only data fields can be required. A text of nothing but blanks counts as missing; the number
    // 0 is a value and passes.
    void checkRequired() {
        for (int i : dataFields) {
            const FieldDef& f = defs.at(i);
            if (!f.required)
                continue;
            const QVariant& v = buffer.at(i);
            const bool missing =
                !v.isValid() || ((f.type == FieldType::String || f.type == FieldType::Fixed) &&
                                 v.toString().trimmed().isEmpty());
            if (missing)
                throw DataSetError(QStringLiteral("O campo \"%1\" deve ser preenchido.")
                                       .arg(f.label.isEmpty() ? f.name : f.label));
        }
    }

    // Moves the buffer into a new record and places it in both records and the view. The filter
    // decides whether it shows, the index where.
    void commitInsert() {
        auto owned = std::make_unique<Rec>();
        Rec* r = owned.get();
        r->values = std::move(buffer);
        buffer.clear();
        r->status = RecStatus::Inserted;
        r->seq = nextSeq++;
        r->logSeq = nextLogSeq++;
        // In natural order the record goes before the one that stood at its row, or to the end
        // when there is none. With a filter on, hidden records between the rows are thereby left
        // where they are.
        const qsizetype nat = insertRow < static_cast<int>(view.size())
                                  ? naturalIndexOf(view[insertRow])
                                  : static_cast<qsizetype>(records.size());
        records.insert(records.begin() + (nat < 0 ? records.size() : nat), std::move(owned));
        const int oldRow = insertRow;
        insertRow = -1;
        if (matchesFilter(r)) {
            // With index fields the record moves to its sorted place. In a view of A and C, a B
            // inserted at row 0 belongs at 1: controls see row 0 removed, then row 1 inserted.
            const int pos = indexFields.isEmpty() ? oldRow : sortedPosition(r);
            state = State::Browse;
            if (pos == oldRow) {
                view.insert(view.begin() + pos, r);
                cur = pos;
                sigChanged(pos);
            } else {
                // Each row signal leaves the rows as a model that follows them counts them.
                cur = -1;
                sigRemoved(oldRow);
                view.insert(view.begin() + pos, r);
                cur = pos;
                sigInserted(pos);
            }
        } else {
            state = State::Browse;
            sigRemoved(oldRow);
            // The record is kept but hidden by the filter, so the cursor goes to the row that took
            // its place, to the last one, or to -1 when no row is left.
            cur = std::min(oldRow, static_cast<int>(view.size()) - 1);
        }
        bof = eof = view.empty();
    }

    // Moves the buffer back into the edited record, logs the change if a data field differs, and
    // mends the view in case the filter or the order now says otherwise.
    void commitEdit() {
        Rec* r = editRec;
        editRec = nullptr;
        if (dataDiffers(r->values, buffer)) {
            if (r->status == RecStatus::Unchanged) {
                // Only the first change saves the original and takes a log number. A price read as
                // 10 and posted as 12, then as 15, keeps 10 as its original; posted as 10 again,
                // the record counts as unchanged.
                r->original = r->values;
                r->status = RecStatus::Modified;
                r->logSeq = nextLogSeq++;
            }
            r->values = std::move(buffer);
            // Edited back to what was read: nothing left to send.
            if (r->status == RecStatus::Modified && !dataDiffers(r->values, r->original)) {
                r->status = RecStatus::Unchanged;
                r->original.clear();
            }
        } else {
            // No data field differs, but the freshly calculated values are still taken over.
            r->values = std::move(buffer);
        }
        buffer.clear();
        state = State::Browse;
        const int oldRow = cur;
        if (!matchesFilter(r)) {
            view.erase(view.begin() + oldRow);
            cur = std::min(oldRow, static_cast<int>(view.size()) - 1);
            bof = eof = view.empty();
            sigRemoved(oldRow);
        } else if (!indexFields.isEmpty()) {
            // The record is taken out first, because the search needs the remaining rows in order.
            // In A, C, E with C changed to F, A and E remain, the search gives 2, and controls see
            // row 1 removed and row 2 inserted.
            view.erase(view.begin() + oldRow);
            const int pos = sortedPosition(r);
            if (pos != oldRow) {
                // Between the two signals the view lacks the record and there is no current one,
                // so a listener that counts rows finds the number it expects.
                cur = -1;
                sigRemoved(oldRow);
                view.insert(view.begin() + pos, r);
                cur = pos;
                sigInserted(pos);
            } else {
                view.insert(view.begin() + pos, r);
                cur = pos;
                sigChanged(pos);
            }
        } else {
            sigChanged(cur);
        }
    }

    // Writes the pending record, and does nothing when there is none. askControls is false when
    // checkBrowseMode has already asked the controls. An exception before the commit leaves the
    // set in edit or insert with the buffer intact.
    void post(bool askControls) {
        checkActive();
        if (!editing())
            return;
        if (askControls)
            emit q->updateRecordRequested();
        if (!editing())
            return;
        run(&DataSet::beforePost); // a failure here leaves the record as typed
        if (!editing())
            return;
        // After beforePost, so that the hook can still fill in required fields.
        checkRequired();
        // The commit tests filter and order on the record's values, calculated fields included, so
        // these have to be up to date first.
        calc(buffer);
        if (state == State::Insert)
            commitInsert();
        else
            commitEdit();
        ++revision;
        modified = false;
        // After the commit the cursor may stand on another record, when the posted one was
        // filtered out; its calculated fields are brought up to date here.
        if (Row* row = currentRow())
            calc(*row);
        sigState();
        sigData(QString());
        sigCurrent();
        run(&DataSet::afterPost);
    }

    // Moves to view row `row` with the scroll events.
    void scrollTo(int row) {
        // The caller has checked the row and set bof and eof; here only the cursor moves, between
        // the two scroll hooks.
        run(&DataSet::beforeScroll);
        cur = row;
        calcCurrent();
        sigData(QString());
        sigCurrent();
        run(&DataSet::afterScroll);
    }

    // After the view was rebuilt: the same record when it is still visible.
    void reposition(const Rec* previous, bool scrollEvents) {
        const int at = previous ? viewIndexOf(previous) : -1;
        // The cursor stays on the same record, so controls reload the rows but no scroll hooks
        // run. If the record is gone or scrollEvents is set, the set starts again at the first
        // row.
        if (at >= 0 && !scrollEvents) {
            cur = at;
            bof = eof = false;
            sigReset();
            sigCurrent();
            return;
        }
        sigReset();
        run(&DataSet::beforeScroll);
        setCursorAfterLoad();
        calcCurrent();
        sigData(QString());
        sigCurrent();
        run(&DataSet::afterScroll);
    }

    Rec* currentRec() const {
        return (cur >= 0 && cur < static_cast<int>(view.size())) ? view[cur] : nullptr;
    }

    // The stored record a row of values belongs to: the one being edited for
    // the buffer, nullptr for a record being inserted.
    const Rec* recOf(const Row* row) const {
        if (row == &buffer)
            return state == State::Edit ? editRec : nullptr;
        // Records are recognised by the address of their values, so row has to point into the set;
        // a copy of the values is not found. The search is linear.
        for (const auto& r : records) {
            if (&r->values == row)
                return r.get();
        }
        return nullptr;
    }
};

// ===========================================================================
// Field
// ===========================================================================

namespace {

DataSetError notEditing(const DataSet& set) {
    return DataSetError(
        QStringLiteral("O conjunto \"%1\" não está em edição ou inclusão.").arg(set.name()));
}

} // namespace

// A Field outlives a shorter field list, so the index is tested at every use instead of reading
// past the end.
const FieldDef& Field::def() const {
    const auto& defs = set_->d->defs;
    if (index_ >= defs.size())
        throw DataSetError(
            QStringLiteral("O campo de número %1 não existe mais no conjunto \"%2\".")
                .arg(index_ + 1)
                .arg(set_->name()));
    return defs.at(index_);
}

// Where a value is read from: null for an aggregate, which has no slot; else the row set for a
// hook, if any; else the buffer or current record. On a set without a current record it points at
// a shared missing value. The pointer is for immediate use only.
const QVariant* Field::stored() const {
    static const QVariant null;
    const FieldDef& f = def();
    if (f.kind == FieldKind::Aggregate)
        return nullptr;
    DataSet::Impl* d = set_->d.get();
    if (d->readRow)
        return &d->readRow->at(index_);
    // Typing only marks the calculated fields as stale. They are computed here, at the first read,
    // so several keystrokes cost one calculation.
    if (f.kind == FieldKind::Calculated && d->bufferCalcStale && d->editing())
        d->calc(d->buffer);
    const Row* row = d->currentRow();
    return row ? &row->at(index_) : &null;
}

// An aggregate is summed anew at every read; any other value is copied from its slot.
QVariant Field::value() const {
    if (const QVariant* v = stored())
        return *v;
    return set_->aggregateValue(def().name);
}

// The value before the present edit: in edit the stored one, in insert a missing one, in browse
// the same as value. Fields that are not data have no older value and return the current one.
QVariant Field::oldValue() const {
    if (def().kind != FieldKind::Data)
        return value();
    DataSet::Impl* d = set_->d.get();
    const Row* row = d->readRow ? d->readRow : d->currentRow();
    if (!row)
        return {};
    if (row != &d->buffer)
        return row->at(index_);
    const Rec* rec = d->recOf(row);
    return rec ? rec->values.at(index_) : QVariant();
}

// The value as read or last merged, however many times the record was posted since. Stored 10,
// posted as 12 and now typed as 15: value gives 15, oldValue 12 and originalValue 10. An inserted
// record has none.
QVariant Field::originalValue() const {
    if (def().kind != FieldKind::Data)
        return value();
    DataSet::Impl* d = set_->d.get();
    const Row* row = d->readRow ? d->readRow : d->currentRow();
    const Rec* rec = row ? d->recOf(row) : nullptr;
    if (!rec)
        return {};
    switch (rec->status) {
    case RecStatus::Inserted:
        return {};
    case RecStatus::Modified:
        return rec->original.at(index_);
    case RecStatus::Unchanged:
        break;
    }
    return rec->values.at(index_);
}

bool Field::isNull() const {
    return !value().isValid();
}

// The one way into a record: the setAs methods and clear all end here. The value is converted to
// the field's storage form first, so a refused one changes nothing.
void Field::setValue(const QVariant& value) {
    const FieldDef& f = def();
    DataSet::Impl* d = set_->d.get();
    if (f.kind == FieldKind::Aggregate)
        throw DataSetError(
            QStringLiteral("O campo agregado \"%1\" não pode ser alterado.").arg(f.name));
    QVariant stored;
    try {
        stored = coerceValue(value, d->coerceAs.at(index_));
    } catch (const PacketError& e) {
        // Turned into the set's own error type, so callers of Field have one exception to catch.
        throw DataSetError(e.message());
    }
    // Inside onCalcFields the row being computed is written, with no signals and no need for edit
    // mode. Data fields are refused, as a calculation must not change what will be sent.
    if (d->calcRow) {
        if (f.kind != FieldKind::Calculated)
            throw DataSetError(QStringLiteral("Durante o cálculo só os campos calculados podem ser "
                                              "alterados (campo \"%1\").")
                                   .arg(f.name));
        (*d->calcRow)[index_] = stored;
        return;
    }
    if (!d->editing())
        throw notEditing(*set_);
    d->buffer[index_] = std::move(stored);
    if (f.kind == FieldKind::Data) {
        // This flag decides whether leaving the record posts or drops it. Writing to a calculated
        // field does not set it.
        d->modified = true;
        d->bufferCalcStale = !d->calcFields.isEmpty();
    }
    d->sigData(f.name);
    if (f.kind == FieldKind::Data) {
        // A calculated field may depend on this one, so its controls are told to read again; that
        // read computes the new value.
        for (int c : d->calcFields)
            d->sigData(d->defs.at(c).name);
    }
    d->sigChanged(set_->recNo());
}

void Field::clear() {
    setValue(QVariant());
}

// The neutral text form, without display masks. A missing value gives an empty string that is not
// null, so it cannot be told from an empty text here; isNull can.
QString Field::asString() const {
    const QVariant v = value();
    if (!v.isValid())
        return QString(QLatin1String(""));
    switch (type()) {
    case FieldType::String:
    case FieldType::Fixed:
        return v.toString();
    case FieldType::Float:
        return plainNumber(v.toDouble());
    case FieldType::DateTime:
        // Nineteen characters hold day and time down to the seconds; milliseconds or a zone after
        // them are cut.
        return v.toDateTime().toString(Qt::ISODate).left(19);
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    }
    return {};
}

// Reads text by the field's type. Blank text clears a number or date, while text that cannot be
// read throws and leaves the old value.
void Field::setAsString(const QString& text) {
    switch (type()) {
    case FieldType::Float: {
        if (text.trimmed().isEmpty()) {
            setValue(QVariant());
            return;
        }
        double d = 0;
        if (!parseNumberText(text, &d))
            throw DataSetError(QStringLiteral("\"%1\" não é um número válido para o campo \"%2\".")
                                   .arg(text.trimmed(), set_->d->coerceAs.at(index_).name));
        setValue(d);
        return;
    }
    case FieldType::DateTime: {
        bool ok = false;
        const QDateTime dt = parseDateText(text, &ok);
        if (!ok)
            throw DataSetError(QStringLiteral("\"%1\" não é uma data válida para o campo \"%2\".")
                                   .arg(text.trimmed(), set_->d->coerceAs.at(index_).name));
        setValue(dt.isValid() ? QVariant(dt) : QVariant());
        return;
    }
    case FieldType::Blob:
        setValue(text.toUtf8());
        return;
    case FieldType::String:
    case FieldType::Fixed:
        // A null QString is replaced by an empty one before it goes on, so both have the same
        // effect.
        setValue(text.isNull() ? QString(QLatin1String("")) : text);
        return;
    }
}

double Field::asFloat() const {
    // Read in place: hooks read numbers of every record a set computes.
    const QVariant* in = stored();
    // A null pointer from stored means an aggregate, whose sum is made in a local that lives as
    // long as the reference below.
    const QVariant aggregate = in ? QVariant() : value();
    const QVariant& v = in ? *in : aggregate;
    // Missing counts as 0, and so does a blank text in a text field. Other text that is no number,
    // a date or a blob throws.
    if (!v.isValid())
        return 0;
    switch (type()) {
    case FieldType::Float:
        return v.toDouble();
    case FieldType::String:
    case FieldType::Fixed: {
        const QString t = v.toString();
        if (t.trimmed().isEmpty())
            return 0;
        double d = 0;
        if (parseNumberText(t, &d))
            return d;
        break;
    }
    case FieldType::DateTime:
    case FieldType::Blob:
        break;
    }
    throw DataSetError(QStringLiteral("O valor \"%1\" do campo \"%2\" não é um número.")
                           .arg(asString(), set_->d->coerceAs.at(index_).name));
}

// In text fields the number is written by plainNumber, the form asString uses as well.
void Field::setAsFloat(double value) {
    if (type() == FieldType::String || type() == FieldType::Fixed)
        setValue(plainNumber(value));
    else
        setValue(value);
}

// Text fields are read with parseDateText, so a blank one gives an invalid date without an error.
// Numbers and blobs throw.
QDateTime Field::asDateTime() const {
    const QVariant v = value();
    if (!v.isValid())
        return {};
    if (type() == FieldType::DateTime)
        return v.toDateTime();
    if (type() == FieldType::String || type() == FieldType::Fixed) {
        bool ok = false;
        const QDateTime dt = parseDateText(v.toString(), &ok);
        if (ok)
            return dt;
    }
    throw DataSetError(QStringLiteral("O valor \"%1\" do campo \"%2\" não é uma data.")
                           .arg(asString(), set_->d->coerceAs.at(index_).name));
}

void Field::setAsDateTime(const QDateTime& value) {
    if (type() == FieldType::String || type() == FieldType::Fixed)
        setValue(value.isValid() ? QVariant(dateText(value)) : QVariant());
    else
        setValue(value.isValid() ? QVariant(value) : QVariant());
}

// Any type but a blob gives its asString text as UTF-8; setAsBytes reads text in the same
// encoding.
QByteArray Field::asBytes() const {
    const QVariant v = value();
    if (!v.isValid())
        return {};
    if (type() == FieldType::Blob)
        return v.toByteArray();
    return asString().toUtf8();
}

void Field::setAsBytes(const QByteArray& value) {
    if (type() == FieldType::Blob)
        setValue(value);
    else
        setValue(QString::fromUtf8(value));
}

// The value as text, numbers with the given mask (display or edit format).
static QString formattedText(const Field& f, const QString& numberFormat) {
    // A missing number or date shows as an empty text, not as 0 or a zero date.
    const QVariant v = f.value();
    if (!v.isValid())
        return QString(QLatin1String(""));
    switch (f.type()) {
    case FieldType::Float:
        return formatNumber(v.toDouble(), numberFormat);
    case FieldType::DateTime:
        return dateText(v.toDateTime());
    default:
        return f.asString();
    }
}

QString Field::displayText() const {
    if (onGetText) {
        // A copy, so that the hook can be replaced while it runs. It takes the place of the
        // formatting altogether; one that calls displayText again would call itself.
        auto hook = onGetText;
        return hook(*this);
    }
    return formattedText(*this, def().displayFormat);
}

QString Field::editText() const {
    return formattedText(*this, def().editFormat);
}

void Field::focusControl() {
    emit set_->focusControlRequested(name());
}

// ===========================================================================
// DataSet
// ===========================================================================

DataSet::DataSet(const QString& name, QObject* parent) : QObject(parent), d(new Impl(this)) {
    setObjectName(name);
}

DataSet::DataSet(const QString& name, const QList<FieldDef>& fields, QObject* parent)
    : DataSet(name, parent) {
    setFieldDefs(fields);
}

DataSet::~DataSet() = default;

// Replaces the field list of a closed set. The list is checked before it is taken, and Field
// objects already handed out stay valid, now describing whatever field stands at their position.
void DataSet::setFieldDefs(const QList<FieldDef>& fields) {
    if (d->state != State::Inactive)
        throw DataSetError(
            QStringLiteral("Os campos do conjunto \"%1\" só podem ser definidos com ele fechado.")
                .arg(name()));
    d->validateDefs(fields);
    const QList<FieldDef> before = d->defs;
    d->defs = fields;
    d->defsFromPacket = false;
    d->rebuildFieldMaps();
    for (int i = 0; i < fields.size(); ++i) {
        // A position that keeps its name, apart from case, keeps its mask, tag and onGetText; with
        // another name these belonged to a different field and are cleared.
        if (i >= before.size() ||
            before.at(i).name.compare(fields.at(i).name, Qt::CaseInsensitive)) {
            Field& f = *d->pool[i];
            f.editMask.clear();
            f.tag = 0;
            f.onGetText = nullptr;
        }
    }
}

// Goes through setFieldDefs, so it needs a closed set too, and a name that is already there is
// refused.
void DataSet::addFieldDef(const FieldDef& field) {
    QList<FieldDef> fields = d->defs;
    fields.append(field);
    setFieldDefs(fields);
}

const QList<FieldDef>& DataSet::fieldDefs() const {
    return d->defs;
}
int DataSet::fieldCount() const {
    return static_cast<int>(d->defs.size());
}

Field& DataSet::field(int index) {
    if (index < 0 || index >= fieldCount())
        throw DataSetError(QStringLiteral("O conjunto \"%1\" não tem o campo de número %2.")
                               .arg(name())
                               .arg(index + 1));
    return *d->pool[index];
}

const Field& DataSet::field(int index) const {
    return const_cast<DataSet*>(this)->field(index);
}

// Throws for an unknown name, where findField returns null. The reference stays valid for the life
// of the set.
Field& DataSet::fieldByName(const QString& fieldName) {
    return *d->pool[d->requireField(fieldName)];
}

const Field& DataSet::fieldByName(const QString& fieldName) const {
    return const_cast<DataSet*>(this)->fieldByName(fieldName);
}

Field* DataSet::findField(const QString& fieldName) {
    const int i = d->fieldIndex(fieldName);
    return i < 0 ? nullptr : d->pool[i].get();
}

// Describes the data fields only, under their names, not the labels used in messages. Types
// without a length get size 0.
QList<PacketField> DataSet::packetFields() const {
    QList<PacketField> out;
    out.reserve(d->dataFields.size());
    for (int i : d->dataFields) {
        const FieldDef& f = d->defs.at(i);
        const bool sized = f.type == FieldType::String || f.type == FieldType::Fixed;
        out.append(PacketField{f.name, f.type, sized ? std::max(f.size, 0) : 0});
    }
    return out;
}

// --- opening and data ---------------------------------------------------------

void DataSet::createDataSet() {
    if (d->defs.isEmpty())
        throw DataSetError(
            QStringLiteral("O conjunto \"%1\" não tem campos definidos.").arg(name()));
    // Resolved before the records go, so an unknown name in order, filter or aggregate leaves an
    // open set untouched.
    d->resolveNames();
    d->clearRecords();
    d->state = State::Browse;
    d->sigState();
    d->sigReset();
    d->sigData(QString());
    d->sigCurrent();
    d->run(&DataSet::afterOpen);
}

// A record in edit or insert is dropped without the cancel hooks, and the change log goes with the
// records. Field list, order and filter stay for the next opening.
void DataSet::close() {
    if (d->state == State::Inactive)
        return;
    d->clearRecords();
    d->state = State::Inactive;
    d->sigState();
    d->sigReset();
    d->sigData(QString());
    d->sigCurrent();
}

bool DataSet::active() const {
    return d->state != State::Inactive;
}
State DataSet::state() const {
    return d->state;
}

// Contains the stored records in natural order, whatever filter and index are in force. A record
// still being typed is not in it as typed: an edit shows its stored values, an insert is absent.
DataPacket DataSet::data() const {
    DataPacket p;
    p.fields = packetFields();
    p.rows.reserve(static_cast<qsizetype>(d->records.size()));
    for (const auto& r : d->records)
        p.rows.append(d->dataValues(r->values));
    return p;
}

// The source columns of this set's fields in a packet and their types, the
// set's fields taken from the packet when it has none of its own; throws
// when the packet does not fit the set.
void DataSet::prepareLoad(const DataPacket& packet, QList<int>& src, QList<FieldType>& types) {
    if (d->defs.isEmpty() || d->defsFromPacket) {
        QList<FieldDef> fields;
        for (const PacketField& pf : packet.fields) {
            FieldDef f;
            f.name = pf.name;
            f.type = pf.type;
            f.size = pf.size;
            fields.append(f);
        }
        if (fields.isEmpty())
            throw DataSetError(
                QStringLiteral("Os dados recebidos para o conjunto \"%1\" não têm campos.")
                    .arg(name()));
        // With the same columns as before, the field list is kept, and with it the masks and hooks
        // of the fields. Otherwise the new list is checked while the old one is still whole; then
        // the set is emptied and closed, as setFieldDefs demands.
        if (packetFields() != packet.fields) {
            d->validateDefs(fields);
            d->clearRecords();
            d->state = State::Inactive;
            setFieldDefs(fields);
        }
        // Set again here, since setFieldDefs has just reset it.
        d->defsFromPacket = true;
    }
    d->resolveNames();
    src = QList<int>(d->defs.size(), -1);
    types = QList<FieldType>(d->defs.size(), FieldType::String);
    // A packet without a field the set lists would read as a column of empty
    // values (prices of 0, codes of ""): it does not fit the set. Only the
    // null packet of an unused reply position (no fields, no rows) is an
    // empty set.
    const bool nullPacket = packet.fields.isEmpty() && packet.rows.isEmpty();
    for (int i : d->dataFields) {
        // Columns are matched by name, so their order in the packet is free, and columns the set
        // does not list are ignored.
        src[i] = packet.indexOf(d->defs.at(i).name);
        if (src[i] >= 0)
            types[i] = packet.fields.at(src[i]).type;
        else if (!nullPacket)
            throw DataSetError(QStringLiteral("Os dados recebidos para o conjunto \"%1\" não "
                                              "trazem o campo \"%2\".")
                                   .arg(name(), d->defs.at(i).name));
    }
    // Row widths are checked before load starts, because load may read a row by position or take
    // it over whole.
    for (qsizetype r = 0; r < packet.rows.size(); ++r) {
        if (packet.rows.at(r).size() != packet.fields.size())
            throw DataSetError(QStringLiteral("A linha %1 dos dados do conjunto \"%2\" tem %3 "
                                              "valores; eram esperados %4.")
                                   .arg(r + 1)
                                   .arg(name())
                                   .arg(packet.rows.at(r).size())
                                   .arg(packet.fields.size()));
    }
}

void DataSet::setData(const DataPacket& packet) {
    QList<int> src;
    QList<FieldType> types;
    prepareLoad(packet, src, types);
    d->load(
        packet.rows.size(), [&](qsizetype r) -> const Row& { return packet.rows.at(r); },
        Impl::Source{src, types});
}

// Takes the packet over: its rows may be moved from, so the caller must not read them afterwards.
void DataSet::setData(DataPacket&& packet) {
    QList<int> src;
    QList<FieldType> types;
    prepareLoad(packet, src, types);
    Impl::Source from{src, types};
    // The width lets load take rows over whole when their columns are the set's data fields in
    // order.
    from.width = packet.fields.size();
    d->load(
        packet.rows.size(), [&](qsizetype r) -> Row& { return packet.rows[r]; }, from);
}

void DataSet::copyFrom(const DataSet& other) {
    copyFrom(other, false);
}

void DataSet::copyFrom(const DataSet& other, bool takeCalculated) {
    if (&other == this)
        return;
    // A set without a field list of its own takes over the source's data fields. Calculated and
    // aggregate fields are not copied, as they need hooks and expressions of the source.
    if (d->defs.isEmpty() || d->defsFromPacket) {
        QList<FieldDef> fields;
        for (int i : other.d->dataFields)
            fields.append(other.d->defs.at(i));
        // Required is a rule for typing into the source; the copy must not refuse posts because of
        // it.
        for (FieldDef& f : fields)
            f.required = false;
        if (fields.isEmpty())
            throw DataSetError(
                QStringLiteral("O conjunto \"%1\" não tem campos para copiar.").arg(other.name()));
        d->clearRecords();
        d->state = State::Inactive;
        setFieldDefs(fields);
        d->defsFromPacket = true;
    }
    d->resolveNames();
    QList<int> src(d->defs.size(), -1);
    QList<FieldType> types(d->defs.size(), FieldType::String);
    // A field the source does not have as data keeps -1 and is loaded empty, unlike setData, where
    // a missing column is an error.
    for (int i : d->dataFields) {
        const int s = other.d->fieldIndex(d->defs.at(i).name);
        if (s >= 0 && other.d->defs.at(s).kind == FieldKind::Data) {
            src[i] = s;
            types[i] = other.d->defs.at(s).type;
        }
    }
    // Calculated fields the source computes under the same name and type.
    QList<int> calcSrc(d->defs.size(), -1);
    // Calculated values are taken over only if every calculated field of this set has a
    // counterpart. With a single one missing, onCalcFields computes them all.
    bool allCalculated = takeCalculated;
    for (int i : d->calcFields) {
        const int s = other.d->fieldIndex(d->defs.at(i).name);
        if (s >= 0 && other.d->defs.at(s).kind == FieldKind::Calculated &&
            other.d->defs.at(s).type == d->defs.at(i).type)
            calcSrc[i] = s;
        else
            allCalculated = false;
    }
    // The source's values are in its fields' storage form: into fields of the
    // same types they go as they are, or cut or padded to size, never refused;
    // into fields of no smaller sizes as they are.
    Impl::Source from{src, types, allCalculated ? &calcSrc : nullptr};
    from.cannotFail = from.fits = true;
    for (int i : std::as_const(d->dataFields)) {
        if (src.at(i) < 0)
            continue;
        // Sizes decide between keeping and converting. A string of size 10 into one of size 6 may
        // need cutting, so fits becomes false while cannotFail stays; 6 into 10, or into size 0,
        // which has no limit, goes as it is.
        const FieldDef& to = d->defs.at(i);
        const FieldDef& of = other.d->defs.at(src.at(i));
        if (to.type != of.type)
            from.cannotFail = from.fits = false;
        else if ((to.type == FieldType::String && to.size > 0 &&
                  (of.size <= 0 || of.size > to.size)) ||
                 (to.type == FieldType::Fixed && to.size != of.size))
            from.fits = false;
    }
    // Reads the stored records in natural order, past the source's filter and index, and without
    // what is still in its edit buffer.
    const auto& recs = other.d->records;
    d->load(
        static_cast<qsizetype>(recs.size()),
        [&](qsizetype r) -> const Row& { return recs[r]->values; }, from);
}

// Unlike remove, this leaves no trace in the change log: the records go and delta has nothing to
// report. The set stays open.
void DataSet::emptyDataSet() {
    d->checkActive();
    if (d->editing())
        cancel();
    d->clearRecords();
    d->sigReset();
    d->sigData(QString());
    d->sigCurrent();
}

// --- record state ---------------------------------------------------------------

void DataSet::insert() {
    d->startInsert(/*append=*/false);
}
void DataSet::append() {
    d->startInsert(/*append=*/true);
}

// Starting to edit a set without visible records begins an insert instead, so a caller may find
// itself in either state.
void DataSet::edit() {
    d->checkActive();
    if (d->editing())
        return;
    if (d->view.empty()) {
        insert();
        return;
    }
    d->run(&DataSet::beforeEdit);
    // beforeEdit may have started an edit itself or left the set without rows.
    if (d->editing() || d->view.empty())
        return;
    d->editRec = d->currentRec();
    // Typing works on a copy, so cancel only has to drop the buffer, and oldValue can still read
    // the record.
    d->buffer = d->editRec->values;
    d->bufferCalcStale = false;
    d->modified = false;
    d->state = State::Edit;
    d->sigState();
    d->run(&DataSet::afterEdit);
}

void DataSet::post() {
    d->post(/*askControls=*/true);
}

// Drops the buffer. An insert also gives up its row and returns to the record that was current
// before; an edit stays where it is, which is why the scroll hooks run for an insert only.
void DataSet::cancel() {
    if (!d->editing())
        return;
    d->run(&DataSet::beforeCancel);
    if (!d->editing())
        return;
    const bool wasInsert = d->state == State::Insert;
    if (wasInsert) {
        d->run(&DataSet::beforeScroll);
        const int row = d->insertRow;
        d->buffer.clear();
        d->insertRow = -1;
        d->modified = false;
        d->state = State::Browse;
        // curBeforeInsert may be -1 or past the end if hooks changed the rows meanwhile, so it is
        // brought into the range of the view.
        d->cur = d->view.empty()
                     ? -1
                     : std::clamp(d->curBeforeInsert, 0, static_cast<int>(d->view.size()) - 1);
        d->bof = d->eof = d->view.empty();
        d->calcCurrent();
        d->sigState();
        d->sigRemoved(row);
    } else {
        d->buffer.clear();
        d->editRec = nullptr;
        d->modified = false;
        d->state = State::Browse;
        d->calcCurrent();
        d->sigState();
        d->sigChanged(d->cur);
    }
    d->sigData(QString());
    d->sigCurrent();
    d->run(&DataSet::afterCancel);
    if (wasInsert)
        d->run(&DataSet::afterScroll);
}

// Takes the current record out of the view and records, and keeps it for the delta if the receiver
// knows it. A record in insert is just cancelled, without the delete hooks.
void DataSet::remove() {
    d->checkActive();
    if (d->state == State::Insert) {
        cancel();
        return;
    }
    if (d->view.empty())
        throw DataSetError(
            QStringLiteral("O conjunto \"%1\" está vazio; não há registro para excluir.")
                .arg(name()));
    d->run(&DataSet::beforeDelete);
    d->run(&DataSet::beforeScroll);
    if (d->state == State::Edit) {
        // The record goes away as it was stored; what was typed into it is dropped.
        d->buffer.clear();
        d->editRec = nullptr;
        d->modified = false;
        d->state = State::Browse;
        d->sigState();
    }
    // Read after the hooks, since they may have moved the cursor or emptied the view.
    Rec* r = d->currentRec();
    if (!r)
        return;
    const int row = d->cur;
    d->view.erase(d->view.begin() + row);
    // The natural position is taken before the record leaves, as cancelUpdates needs it to put the
    // record back.
    const qsizetype nat = d->naturalIndexOf(r);
    std::unique_ptr<Rec> owned = std::move(d->records[nat]);
    d->records.erase(d->records.begin() + nat);
    ++d->revision;
    if (r->status == RecStatus::Inserted) {
        owned.reset(); // never reached the server: nothing to send
    } else {
        // A modified record already has its original and its log number; it keeps both, so the
        // delta reports the deletion with the values first read.
        if (r->status == RecStatus::Unchanged) {
            r->original = r->values;
            r->logSeq = d->nextLogSeq++;
        }
        d->deleted.push_back(Deleted{std::move(owned), nat});
    }
    const int n = static_cast<int>(d->view.size());
    if (n == 0) {
        d->cur = -1;
        d->bof = d->eof = true;
    } else if (row >= n) {
        // Deleting the last record leaves Eof set, so "while not Eof: delete or next" ends.
        d->cur = n - 1;
        d->bof = false;
        d->eof = true;
    } else {
        // The next record has moved up into this row, so the cursor stays and a loop must not call
        // next after a deletion.
        d->cur = row;
        d->bof = d->eof = false;
    }
    d->sigRemoved(row);
    d->calcCurrent();
    d->sigData(QString());
    d->sigCurrent();
    d->run(&DataSet::afterDelete);
    d->run(&DataSet::afterScroll);
}

bool DataSet::modified() const {
    return d->editing() && d->modified;
}

quint64 DataSet::revision() const {
    return d->revision;
}

// --- navigation -------------------------------------------------------------------

void DataSet::first() {
    // The pending record is settled first. The scroll hooks run even if the cursor is already on
    // the first row or the set is empty.
    d->checkBrowseMode();
    d->run(&DataSet::beforeScroll);
    d->setCursorAfterLoad();
    d->calcCurrent();
    d->sigData(QString());
    d->sigCurrent();
    d->run(&DataSet::afterScroll);
}

void DataSet::last() {
    d->checkBrowseMode();
    d->run(&DataSet::beforeScroll);
    // Gives -1 for an empty view. eof is set at once, so a backward loop should test bof.
    d->cur = static_cast<int>(d->view.size()) - 1;
    d->eof = true;
    d->bof = d->view.empty();
    d->calcCurrent();
    d->sigData(QString());
    d->sigCurrent();
    d->run(&DataSet::afterScroll);
}

void DataSet::next() {
    d->checkBrowseMode();
    // On the last row only eof changes: no hooks, no signals, and the record stays current. A loop
    // "until eof, next" thus handles the last of three records before the third next ends it.
    if (d->cur + 1 >= static_cast<int>(d->view.size())) {
        d->eof = true;
        return;
    }
    d->bof = d->eof = false;
    d->scrollTo(d->cur + 1);
}

void DataSet::prior() {
    d->checkBrowseMode();
    // The mirror of next: on the first row only bof changes.
    if (d->cur <= 0) {
        d->bof = true;
        return;
    }
    d->bof = d->eof = false;
    d->scrollTo(d->cur - 1);
}

// A closed set counts as being at its end, so loops over it do nothing.
bool DataSet::eof() const {
    return !active() || d->eof;
}
bool DataSet::bof() const {
    return !active() || d->bof;
}

// Visible stored records only; a record in insert is counted by rowCount, not here.
int DataSet::recordCount() const {
    return active() ? static_cast<int>(d->view.size()) : 0;
}

// A record being inserted already makes the set not empty, although recordCount may still be 0.
bool DataSet::isEmpty() const {
    return !active() || (d->view.empty() && d->state != State::Insert);
}

// Counted from 0, and -1 without a current record. In insert it is the row of the new record.
int DataSet::recNo() const {
    if (d->state == State::Insert)
        return d->insertRow;
    return d->cur;
}

// Goes to a row counted as controls see it, with a record in insert included.
void DataSet::moveTo(int row) {
    d->checkActive();
    if (row < 0 || row >= rowCount())
        throw DataSetError(
            QStringLiteral("O conjunto \"%1\" não tem o registro %2.").arg(name()).arg(row + 1));
    if (row == recNo() && d->state != State::Inactive)
        return;
    // The target is remembered as a record, because settling the pending one can shift the
    // numbers. With an insert on row 0, row 2 is view[1]; once the insert is dropped, that record
    // is on row 1.
    Row* target = d->rowAt(row);
    Rec* rec = nullptr;
    for (Rec* r : d->view) {
        if (&r->values == target) {
            rec = r;
            break;
        }
    }
    d->checkBrowseMode();
    const int at = rec ? d->viewIndexOf(rec) : -1;
    if (at < 0)
        return; // the record went away while the pending one was posted
    d->bof = d->eof = false;
    d->scrollTo(at);
}

// Searches the visible records from the first row and stops at the first that fits all keys.
// Without a match it returns false and does not move the cursor, though a pending record has been
// posted or dropped by then.
bool DataSet::locate(const QString& keyFields, const QVariantList& values) {
    d->checkActive();
    const QStringList keys = splitFieldList(keyFields);
    if (keys.isEmpty())
        throw DataSetError(
            QStringLiteral("Nenhum campo de pesquisa foi informado ao conjunto \"%1\".")
                .arg(name()));
    if (keys.size() != values.size())
        throw DataSetError(QStringLiteral("A pesquisa no conjunto \"%1\" tem %2 campos e %3 "
                                          "valores.")
                               .arg(name())
                               .arg(keys.size())
                               .arg(values.size()));
    // The search is prepared before checkBrowseMode, so a wrong field name does not cause a post.
    QList<Matcher> matchers;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const int f = d->requireField(keys.at(i));
        if (d->defs.at(f).kind == FieldKind::Aggregate)
            throw DataSetError(
                QStringLiteral("O campo agregado \"%1\" não serve para pesquisa.").arg(keys.at(i)));
        matchers.append(Matcher::make(f, d->defs.at(f).type, values.at(i), Qt::CaseInsensitive));
    }
    d->checkBrowseMode();
    const int n = static_cast<int>(d->view.size());
    for (int r = 0; r < n; ++r) {
        const Row& row = d->view[r]->values;
        bool all = true;
        for (const Matcher& m : matchers) {
            if (!m.matches(row)) {
                all = false;
                break;
            }
        }
        if (all) {
            d->bof = d->eof = false;
            // The scroll hooks run even when the record found is the current one.
            d->scrollTo(r);
            return true;
        }
    }
    return false;
}

void DataSet::setIndexFieldNames(const QString& fields) {
    if (d->indexNames == fields)
        return;
    const QString before = d->indexNames;
    d->indexNames = fields;
    // A closed set only checks that the fields exist, and without a field list not even that;
    // opening resolves the names. An unknown one brings the old order back before requireField
    // throws.
    if (!active()) {
        for (const QString& n : splitFieldList(fields)) {
            if (!d->defs.isEmpty() && d->fieldIndex(n) < 0) {
                d->indexNames = before;
                d->requireField(n);
            }
        }
        return;
    }
    try {
        d->resolveNames();
    } catch (...) {
        d->indexNames = before;
        // Restores the resolution that belongs to the old names before the error goes on.
        d->resolveNames();
        throw;
    }
    d->checkBrowseMode();
    // Taken after the pending record was settled, so the cursor can follow the same record into
    // the new order.
    const Rec* current = d->currentRec();
    d->rebuildView();
    d->reposition(current, /*scrollEvents=*/false);
}

QString DataSet::indexFieldNames() const {
    return d->indexNames;
}

void DataSet::setFilter(const QString& expression) {
    // A syntax error is thrown here, before anything was changed.
    const QList<FilterTerm> terms = parseFilter(expression);
    const QList<FilterTerm> beforeTerms = d->filterTerms;
    const QString beforeText = d->filterText;
    d->filterTerms = terms;
    d->filterText = expression;
    if (!d->defs.isEmpty()) {
        try {
            d->resolveNames();
        } catch (...) {
            d->filterTerms = beforeTerms;
            d->filterText = beforeText;
            d->resolveNames();
            throw;
        }
    }
    // When filtering is off, or the set is closed, the expression is only kept; setFiltered or the
    // next opening applies it. When it is on, the cursor goes to the first matching record.
    if (active() && d->filtered) {
        d->checkBrowseMode();
        d->rebuildView();
        d->reposition(nullptr, /*scrollEvents=*/true);
    }
}

QString DataSet::filter() const {
    return d->filterText;
}

void DataSet::setFiltered(bool on) {
    if (d->filtered == on)
        return;
    // Settled while the old setting is still in force; only then does the view change.
    if (active())
        d->checkBrowseMode();
    d->filtered = on;
    if (active()) {
        d->rebuildView();
        d->reposition(nullptr, /*scrollEvents=*/true);
    }
}

bool DataSet::filtered() const {
    return d->filtered;
}

// Makes a text fit for setFilter: D'Oeste becomes 'D''Oeste', which parseFilter reads back as one
// value. Values put into a filter without this can end the text early.
QString DataSet::quoted(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

// --- change log ---------------------------------------------------------------------

int DataSet::changeCount() const {
    // Counts records, not posts: one edited three times counts once, and one inserted and then
    // deleted not at all.
    int n = static_cast<int>(d->deleted.size());
    for (const auto& r : d->records) {
        if (r->status != RecStatus::Unchanged)
            ++n;
    }
    return n;
}

// Builds the packet anew at each call and leaves the log as it is. Updates carry the original and
// the present values, inserts only new ones, deletions only the original ones.
ChangePacket DataSet::delta() const {
    struct Entry {
        qint64 seq;
        Change change;
    };
    std::vector<Entry> entries;
    for (const auto& r : d->records) {
        if (r->status == RecStatus::Inserted)
            entries.push_back(
                {r->logSeq, Change{Change::Op::Insert, {}, d->dataValues(r->values)}});
        else if (r->status == RecStatus::Modified)
            entries.push_back({r->logSeq, Change{Change::Op::Update, d->dataValues(r->original),
                                                 d->dataValues(r->values)}});
    }
    for (const Deleted& del : d->deleted)
        entries.push_back(
            {del.rec->logSeq, Change{Change::Op::Delete, d->dataValues(del.rec->original), {}}});
    // In the order the records were first changed, so that a peer applying the
    // changes one by one never sees two records with the same key at once.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.seq < b.seq; });
    ChangePacket p;
    p.fields = packetFields();
    p.changes.reserve(static_cast<qsizetype>(entries.size()));
    for (Entry& e : entries)
        p.changes.append(std::move(e.change));
    return p;
}

// Makes the present values the new starting point: the delta is empty afterwards and originalValue
// equals the stored value. Values, cursor and revision do not change, and no signal is sent.
void DataSet::mergeChangeLog() {
    // A record still in edit or insert is not part of the log yet and stays so.
    for (auto& r : d->records) {
        r->status = RecStatus::Unchanged;
        r->original.clear();
    }
    d->deleted.clear();
}

// Takes the set back to the records as read or last merged: inserted ones vanish, modified ones
// get their originals, deleted ones return.
void DataSet::cancelUpdates() {
    if (!active())
        return;
    if (d->editing())
        cancel();
    ++d->revision;
    const Rec* current = d->currentRec();
    std::vector<std::unique_ptr<Rec>> kept;
    kept.reserve(d->records.size() + d->deleted.size());
    bool currentGone = false;
    for (auto& r : d->records) {
        if (r->status == RecStatus::Inserted) {
            // Remembers that the current record is going, because its pointer must not be used
            // once kept replaces the records.
            currentGone = currentGone || r.get() == current;
            continue;
        }
        if (r->status == RecStatus::Modified) {
            // Only data fields are put back; the calculated ones follow from them below.
            for (int i : d->dataFields)
                r->values[i] = r->original.at(i);
            r->original.clear();
            r->status = RecStatus::Unchanged;
        }
        kept.push_back(std::move(r));
    }
    // Back where they were, latest deletion first, so earlier positions hold.
    for (auto it = d->deleted.rbegin(); it != d->deleted.rend(); ++it) {
        Rec* r = it->rec.get();
        r->values = r->original;
        r->original.clear();
        r->status = RecStatus::Unchanged;
        // From A, B, C first B is deleted at 1, then C, also at 1. Going backwards, C returns at 1
        // and then B at 1, which gives A, B, C. The minimum covers lists that are shorter because
        // insertions were dropped.
        const qsizetype at = std::min<qsizetype>(it->naturalIndex, kept.size());
        kept.insert(kept.begin() + at, std::move(it->rec));
    }
    d->deleted.clear();
    d->records = std::move(kept);
    for (auto& r : d->records)
        d->calc(r->values);
    d->rebuildView();
    d->reposition(currentGone ? nullptr : current, /*scrollEvents=*/currentGone);
    d->sigData(QString());
}

// --- aggregates -------------------------------------------------------------------------

void DataSet::setAggregatesActive(bool on) {
    if (d->aggregatesActive == on)
        return;
    // Switching changes what aggregate fields return, from missing to a sum or back, so their
    // controls are told to read again.
    d->aggregatesActive = on;
    for (auto it = d->aggregateSource.cbegin(); it != d->aggregateSource.cend(); ++it)
        d->sigData(d->defs.at(it.key()).name);
}

bool DataSet::aggregatesActive() const {
    return d->aggregatesActive;
}

// Adds up the source field over the visible stored records at each call; what is being typed
// counts after it is posted. Missing values are skipped: 10, missing and 5.5 give 15.5. Without
// any value the result is missing, not 0.
QVariant DataSet::aggregateValue(const QString& aggregateName) const {
    const int f = d->requireField(aggregateName);
    if (d->defs.at(f).kind != FieldKind::Aggregate)
        throw DataSetError(QStringLiteral("O campo \"%1\" do conjunto \"%2\" não é um agregado.")
                               .arg(aggregateName, name()));
    if (!active() || !d->aggregatesActive)
        return {};
    const int src = d->aggregateSource.value(f, -1);
    if (src < 0)
        return {};
    const bool calculated = d->defs.at(src).kind == FieldKind::Calculated;
    long double sum = 0;
    bool any = false;
    for (Rec* r : d->view) {
        // A calculated source is computed afresh for each record before it is added, which runs
        // onCalcFields once per visible row.
        if (calculated)
            d->calc(r->values);
        const QVariant& v = r->values.at(src);
        if (v.isValid()) {
            sum += v.toDouble();
            any = true;
        }
    }
    return any ? QVariant(static_cast<double>(sum)) : QVariant();
}

// --- bound controls ------------------------------------------------------------------------

void DataSet::disableControls() {
    // Calls nest: the signals come back when enableControls has been called as often as this.
    ++d->disabled;
}

void DataSet::enableControls() {
    if (d->disabled == 0)
        return;
    // Nothing was held back, or an outer caller still wants quiet.
    if (--d->disabled > 0 || !d->pendingRefresh)
        return;
    // However many signals were held back, one full refresh follows. The flag is cleared first,
    // because handlers may change the set again.
    d->pendingRefresh = false;
    emit stateChanged();
    emit rowsReset();
    emit dataChanged(QString());
    emit currentRowChanged(recNo());
}

bool DataSet::controlsDisabled() const {
    return d->disabled > 0;
}

// Rows as a control shows them: the visible records plus the one in insert, which recordCount
// leaves out.
int DataSet::rowCount() const {
    if (!active())
        return 0;
    return static_cast<int>(d->view.size()) + (d->state == State::Insert ? 1 : 0);
}

// Reads any row without moving the cursor. Calculated fields are computed on each call; an
// aggregate gives the same value for every row. An index or row out of range gives a missing
// value.
QVariant DataSet::valueAt(int row, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    const FieldDef& f = d->defs.at(fieldIndex);
    if (f.kind == FieldKind::Aggregate)
        return aggregateValue(f.name);
    Row* values = d->rowAt(row);
    if (!values)
        return {};
    if (f.kind == FieldKind::Calculated)
        d->calc(*values);
    return values->at(fieldIndex);
}

// Like valueAt, but returns a reference and does not recompute stored rows, which suits reading
// many cells. Aggregates give a missing value. The reference must not be kept across a change to
// the set.
const QVariant& DataSet::storedValueAt(int row, int fieldIndex) const {
    static const QVariant null;
    if (fieldIndex < 0 || fieldIndex >= fieldCount() ||
        d->defs.at(fieldIndex).kind == FieldKind::Aggregate)
        return null;
    Row* values = d->rowAt(row);
    if (!values)
        return null;
    // The record being typed computes its fields when they are read.
    if (values == &d->buffer && d->bufferCalcStale &&
        d->defs.at(fieldIndex).kind == FieldKind::Calculated)
        d->calc(*values);
    return values->at(fieldIndex);
}

// Text for a row other than the current one, without scroll hooks or signals.
QString DataSet::displayTextAt(int row, int fieldIndex) const {
    if (fieldIndex < 0 || fieldIndex >= fieldCount())
        return {};
    Row* values = d->rowAt(row);
    if (!values)
        return {};
    if (d->defs.at(fieldIndex).kind == FieldKind::Calculated)
        d->calc(*values);
    const Row* saved = d->readRow;
    // Makes every field of the set read this row, so that an onGetText hook that looks at other
    // fields sees the values of the same record. The guard sets it back even if the hook throws.
    d->readRow = values;
    struct Restore {
        DataSet::Impl* d;
        const Row* r;
        ~Restore() { d->readRow = r; }
    } restore{d.get(), saved};
    return d->pool[fieldIndex]->displayText();
}

// Lets a control find the row that has no stored record yet; -1 outside an insert.
int DataSet::insertRow() const {
    return d->state == State::Insert ? d->insertRow : -1;
}

// ===========================================================================
// DataSource
// ===========================================================================

DataSource::DataSource(DataSet* set, QObject* parent) : QObject(parent) {
    setDataSet(set);
}

void DataSource::setDataSet(DataSet* set) {
    // Setting the same set again does nothing, while null passes even if there was none, and
    // dataSetChanged is sent.
    if (set == set_ && set)
        return;
    // Otherwise the old set would go on reporting through this source.
    disconnect(c1_);
    disconnect(c2_);
    disconnect(c3_);
    set_ = set;
    if (set_) {
        c1_ = connect(set_, &DataSet::stateChanged, this, &DataSource::stateChange);
        c2_ = connect(set_, &DataSet::dataChanged, this, &DataSource::dataChange);
        // When destroyed is sent, the DataSet part of the object is already gone, so the pointer
        // is only dropped and the set not called.
        c3_ = connect(set_, &QObject::destroyed, this, [this] {
            set_ = nullptr;
            emit dataSetChanged();
        });
    }
    emit dataSetChanged();
}

// A source without a set reads as a closed one, so controls need no separate test for null.
State DataSource::state() const {
    return set_ ? set_->state() : State::Inactive;
}

// Called before a control changes a value; the answer tells whether typing may go ahead.
bool DataSource::edit() {
    if (!set_ || !set_->active())
        return false;
    // Without autoEdit the set stays in browse and the answer is false, unless someone else has
    // started the edit.
    if (set_->state() == State::Browse && autoEdit)
        set_->edit();
    return set_->isEditing();
}

} // namespace eventos::dataset

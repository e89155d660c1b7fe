#include "server/methods/changes.h"

#include "server/methods/packets.h"
#include "server/methods/row_batch.h"
#include "server/rpc/error.h"

#include <QSqlQuery>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

namespace eventos::server {

namespace {

// The longest key of the budget's tables (labour: budget, shift, product).
constexpr qsizetype kMaxKeyColumns = 5;

// The three columns that identify a budget. The header and the observation use them as their whole
// key, the other tables as the first part of it, and requireHeaders and deleteDetails name the
// same columns in their SQL.
const QStringList kBudgetKey = {QStringLiteral("CDFILIAL"), QStringLiteral("NRORCAEVENTO"),
                                QStringLiteral("NRSEQORCAEVE")};

TableDef makeHeader() {
    TableDef t;
    t.table = QStringLiteral("ORCAEVENTO");
    t.description = QStringLiteral("orçamento");
    t.columns = {str("CDFILIAL", 4),      str("NRORCAEVENTO", 10),  fixedStr("NRSEQORCAEVE", 2),
                 str("CDTIPOEVENTO", 3),  str("CDTPSERVEVEN", 3),   flt("QTCONVORCEVE"),
                 str("CDPRECOBASE", 2),   str("CDPREBAMOBRA", 2),   str("CDTPRECEOREV", 2),
                 flt("VRSALAORCEVE"),     flt("VRDESCORCEVE"),      fixedStr("IDTPORCAEVEN", 1),
                 str("CDVENDEDOR", 4),    str("CDOPEINCOREV", 12),  dateTime("DTINCLORCEVE"),
                 str("CDALTEORCEVE", 30), str("IDORCAPADRAO", 1),   str("CDOPEJUSTORC", 12),
                 flt("QTHREVENTO"),       str("DSTITUORCEVE", 100), flt("NRVERSORCEVE")};
    t.keys = kBudgetKey;
    t.serverKept = QStringLiteral("NRVERSORCEVE");
    t.displayOnly = {"NMTPSERVEVEN", "NMTIPOEVENTO",   "DSPRECOBASE",
                     "NMTPRECEOREV", "CDPREBAMOBRA_1", "NRORCADSTITU",
                     // Kept by the spread of the hall value; read, never written, by a client.
                     "VRSALDIORCEVE"};
    t.isHeader = true;
    return t;
}

TableDef makeItems() {
    TableDef t;
    t.table = QStringLiteral("ITEMORCAEVENTO");
    t.description = QStringLiteral("item");
    t.columns = {str("CDFILIAL", 4),        str("NRORCAEVENTO", 10),  fixedStr("NRSEQORCAEVE", 2),
                 str("NRITEMORCEVE", 10),   str("CDPRODUTO", 10),     flt("QTITEMORCEVE"),
                 flt("QTADICORCEVE"),       flt("VRITEMORCEVE"),      flt("VRDESCITOREV"),
                 flt("VRACREITOREV"),       str("CDGRTOTAPROD", 3),   str("NROPCAITOREV", 2),
                 str("IDITOREVPROD", 1),    str("CDOPLIBPRORE", 12),  str("CDGRUPPRODREL", 10),
                 str("CDSUBGRPRODREL", 10), str("NRORDRELORCA", 2),   str("IDORCAPADRAO", 1),
                 str("NRORDEMPRODSERV", 3), str("IDTIPOPRODOREV", 1), str("CDFORNECED", 21),
                 dateTime("DTLIBPRODORE"),  flt("VRPGFORNOREV"),      dateTime("DTPGFORNOREV")};
    t.keys = kBudgetKey + QStringList{QStringLiteral("NRITEMORCEVE")};
    t.displayOnly = {"CDARVPROD",   "NMPRODUTO",  "SGUNIDADE",
                     "NMSUBGRPROD", "VALORTOTAL", "VRSALAITOREV"};
    t.product = TableDef::Product::Required;
    return t;
}

TableDef makeLabour() {
    TableDef t;
    t.table = QStringLiteral("MAOOBRAORCAEVE");
    t.description = QStringLiteral("mão de obra");
    t.columns = {str("CDFILIAL", 4),     str("NRORCAEVENTO", 10), fixedStr("NRSEQORCAEVE", 2),
                 str("NRTURNO", 2),      str("CDPRODUTO", 10),    flt("QTPRODMOBRA"),
                 str("CDGRTOTAPROD", 4), flt("VRCOBRMOBRA"),      flt("VRPAGOMOBRA")};
    // CDPRODUTO is part of this key, so the product has to be filled in from the tree code before
    // requireCompleteKey runs and before the stored row is looked up.
    t.keys = kBudgetKey + QStringList{QStringLiteral("NRTURNO"), QStringLiteral("CDPRODUTO")};
    // The screen keys a labour line by shift and tree code; the table by shift
    // and product code, which the line normally carries too.
    t.displayOnly = {"DSTURNO", "CDARVPROD", "NMPRODUTO"};
    // FromTree fills a blank CDPRODUTO from CDARVPROD but does not look up a code that the line
    // already brings.
    t.product = TableDef::Product::FromTree;
    return t;
}

TableDef makeHalls() {
    TableDef t;
    t.table = QStringLiteral("SALAOORCAEVE");
    t.description = QStringLiteral("salão");
    t.columns = {str("CDFILIAL", 4), str("NRORCAEVENTO", 10), fixedStr("NRSEQORCAEVE", 2),
                 str("CDSALAOEVEN", 3), flt("VRCOBRSALAO")};
    t.keys = kBudgetKey + QStringList{QStringLiteral("CDSALAOEVEN")};
    t.displayOnly = {"NMSALAOEVEN", "TOTALSALAO"};
    return t;
}

// The key is the budget key alone, so a budget has at most one observation row. NRSEQORCAEVE is
// String and not Fixed here, so storedValue passes it on without its rule for blank fixed text.
TableDef makeObservation() {
    TableDef t;
    t.table = QStringLiteral("OBSORCAEVENTO");
    t.description = QStringLiteral("observação externa");
    t.columns = {str("CDFILIAL", 4), str("NRORCAEVENTO", 10), str("NRSEQORCAEVE", 2),
                 blob("TXOBSEXTOREV")};
    t.keys = kBudgetKey;
    return t;
}

// Only blanks (or nothing). Read in place: a copy of every text of a large
// packet, checked again and again, would touch each one's memory each time.
bool isBlankText(const QVariant& v) {
    const QString& text = *static_cast<const QString*>(v.constData());
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

bool isEmptyValue(const QVariant& v) {
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return isBlankText(v);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}

// Decides whether a field changed and whether a stored row still matches. Two empty values are
// equal whatever their types, so null to "" is no change, while null to 0.0 is one.
bool sameValue(const QVariant& a, const QVariant& b) {
    const bool ea = isEmptyValue(a), eb = isEmptyValue(b);
    if (ea || eb)
        return ea && eb;
    // One numeric side is enough to compare both as numbers, so 2.0 equals the text "2". There is
    // no tolerance: values that differ in the last bit count as changed.
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    // Text is compared with its trailing blanks, so "AB" and "AB " differ; only texts that are
    // blank throughout were treated as equal above.
    return a.toString() == b.toString();
}

// Where the packet's fields land: index into def.columns, -1 for a display
// field. Unknown fields and missing keys refuse the packet.
struct FieldMap {
    QList<int> column;       // per packet field
    QStringList packetNames; // upper case, per packet field
    // Resolved once per packet, so that no row looks a value up by name.
    QList<int> keyColumns;  // column of each of def.keys
    quint64 keyMask = 0;    // the key's columns
    quint64 carried = 0;    // the stored columns the packet carries
    int product = -1;       // column CDPRODUTO
    int tree = -1;          // packet field CDARVPROD (a display field)
    int kept = -1;          // column def.serverKept
};

// Returns -1 for an unknown name. keyTypes, keyValues and insertRows use the result as an index
// without testing it for the key columns, so each name in def.keys must also be in def.columns.
int columnIndex(const TableDef& def, const QString& name) {
    for (int i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == name)
            return i;
    return -1;
}

FieldMap mapFields(const TableDef& def, const dataset::ChangePacket& packet) {
    FieldMap m;
    for (const auto& f : packet.fields) {
        const QString name = f.name.toUpper();
        int col = -1;
        for (int i = 0; i < def.columns.size(); ++i)
            if (def.columns[i].name == name) {
                col = i;
                break;
            }
        if (col < 0 && !def.displayOnly.contains(name))
            badParams(
                QStringLiteral("O pacote de %1 traz o campo desconhecido \"%2\"; nada foi gravado.")
                    .arg(def.description, f.name.left(60)));
        if (m.packetNames.contains(name))
            badParams(
                QStringLiteral("O pacote de %1 traz o campo \"%2\" duas vezes; nada foi gravado.")
                    .arg(def.description, f.name.left(60)));
        m.column.append(col);
        m.packetNames.append(name);
    }
    for (const QString& key : def.keys)
        if (!m.packetNames.contains(key))
            badParams(
                QStringLiteral("O pacote de %1 não traz o campo-chave \"%2\"; nada foi gravado.")
                    .arg(def.description, key));
    // The budget's tables have at most 24 columns and 5 key fields.
    if (def.columns.size() > 64 || def.keys.size() > kMaxKeyColumns)
        throw std::logic_error("tabela larga demais para o aplicador de pacotes");
    for (const QString& key : def.keys) {
        const int c = columnIndex(def, key);
        m.keyColumns.append(c);
        m.keyMask |= quint64(1) << c;
    }
    for (int c : std::as_const(m.column))
        if (c >= 0)
            m.carried |= quint64(1) << c;
    m.product = columnIndex(def, QStringLiteral("CDPRODUTO"));
    m.tree = int(m.packetNames.indexOf(QStringLiteral("CDARVPROD")));
    if (!def.serverKept.isEmpty())
        m.kept = columnIndex(def, def.serverKept);
    return m;
}

void requireWidth(const TableDef& def, const FieldMap& m, const dataset::Row& row,
                  const char* side) {
    if (row.size() != m.column.size())
        badParams(QStringLiteral("Um registro do pacote de %1 tem %2 valores em \"%3\" para %4 "
                                 "campos; nada foi gravado.")
                      .arg(def.description)
                      .arg(row.size())
                      .arg(QLatin1String(side))
                      .arg(m.column.size()));
}

// A packet's value in the form of its column.
QVariant columnValue(const TableDef& def, const dataset::PacketField& field, const QVariant& raw) {
    // Cutting a text to fit would store something else than was typed.
    if (!raw.isNull() && (field.type == FieldType::String || field.type == FieldType::Fixed) &&
        raw.typeId() == QMetaType::QString) {
        const QString text = raw.toString();
        // In characters, as the database counts them (not UTF-16 units).
        if (text.size() > field.size && dataset::textLength(text) > field.size &&
            !text.mid(dataset::leftChars(text, field.size).size()).trimmed().isEmpty())
            refuse(QStringLiteral(
                       "O campo %1 (%2) aceita no máximo %3 caracteres; nada foi gravado.")
                       .arg(field.name, def.description)
                       .arg(field.size));
    }
    return dataset::coerceValue(raw, field);
}

// One side (old or new) of a change, every value in the form of its column.
FieldValues readValues(const TableDef& def, const FieldMap& m, const dataset::Row& row,
                       const char* side) {
    requireWidth(def, m, row, side);
    FieldValues v;
    v.reserve(row.size()); // one allocation per record, not one per growth
    for (int i = 0; i < row.size(); ++i) {
        const int col = m.column[i];
        if (col < 0)
            v.insert(m.packetNames[i], row[i]);
        else
            v.insert(def.columns[col].name, columnValue(def, def.columns[col], row[i]));
    }
    return v;
}

// One side of a change by position: a value per column of the table (null
// where the packet has none), which columns it carries, and the packet's own
// values for the display fields.
struct Record {
    // A value per column of the table, in the call's one block of values for
    // every record of the packet (one allocation, not one per record).
    QVariant* values = nullptr;
    quint64 has = 0;
    const dataset::Row* raw = nullptr; // none: the change has no such side
    bool carries(int c) const { return has & (quint64(1) << c); }
    const QVariant& operator[](int c) const { return values[c]; }
    bool isEmpty() const { return raw == nullptr; }
    void set(int c, const QVariant& v) {
        values[c] = v;
        has |= quint64(1) << c;
    }
    void drop(int c) {
        values[c] = QVariant();
        has &= ~(quint64(1) << c);
    }
};

// The record of one side of a change, its values in `slot` (a null value for
// each of the table's columns).
Record readRecord(const TableDef& def, const FieldMap& m, const dataset::Row& row,
                  const char* side, QVariant* slot) {
    requireWidth(def, m, row, side);
    Record r;
    r.values = slot;
    r.has = m.carried;
    r.raw = &row;
    for (int i = 0; i < row.size(); ++i)
        if (const int col = m.column[i]; col >= 0)
            r.values[col] = columnValue(def, def.columns[col], row[i]);
    return r;
}

// A value by name, for messages.
const QVariant& valueOf(const TableDef& def, const Record& r, const QString& name) {
    static const QVariant none;
    const int c = columnIndex(def, name);
    return c < 0 || r.isEmpty() ? none : r.values[c];
}
const QVariant& valueOf(const TableDef&, const FieldValues& v, const QString& name) {
    static const QVariant none;
    const auto it = v.constFind(name);
    return it == v.constEnd() ? none : it.value();
}

// A record's key, compared and hashed field by field.
struct RowKey {
    std::array<QString, kMaxKeyColumns> part;
    bool operator==(const RowKey& o) const { return part == o.part; }
};
size_t qHash(const RowKey& k, size_t seed = 0) {
    return qHashRange(k.part.begin(), k.part.end(), seed);
}

RowKey keyOf(const FieldMap& m, const Record& r) {
    RowKey k;
    for (qsizetype i = 0; i < m.keyColumns.size(); ++i)
        k.part[i] = r[m.keyColumns[i]].toString();
    return k;
}

template <class V> QString keyText(const TableDef& def, const V& v) {
    QStringList parts;
    for (const QString& k : def.keys)
        parts.append(valueOf(def, v, k).toString().trimmed());
    return parts.join(QLatin1Char('/'));
}

[[noreturn]] void refuseIncompleteKey(const TableDef& def, const QString& field,
                                      const QString& keyText) {
    if (kBudgetKey.contains(field))
        refuse(QStringLiteral("Registro de %1 sem a chave completa do orçamento (filial, número e "
                              "sequência: %2); nada foi gravado.")
                   .arg(def.description, keyText));
    refuse(QStringLiteral("Registro de %1 sem o campo %2 (chave %3); nada foi gravado.")
               .arg(def.description, field, keyText));
}

void requireCompleteKey(const TableDef& def, const FieldValues& v) {
    for (const QString& k : kBudgetKey)
        if (isEmptyValue(v.value(k)))
            refuseIncompleteKey(def, k, keyText(def, v));
    for (const QString& k : def.keys)
        if (isEmptyValue(v.value(k)))
            refuseIncompleteKey(def, k, keyText(def, v));
}

// The budget's part of the key first, as above.
void requireCompleteKey(const TableDef& def, const FieldMap& m, const Record& r) {
    for (qsizetype i = 0; i < m.keyColumns.size(); ++i)
        if (isEmptyValue(r[m.keyColumns[i]]))
            refuseIncompleteKey(def, def.keys[i], keyText(def, r));
}

template <class V> [[noreturn]] void budgetMissing(const TableDef& def, const V& v) {
    refuse(QStringLiteral("O orçamento %1 (sequência %2) da filial %3 não existe; o registro de %4 "
                          "não pode ser gravado e nada foi gravado.")
               .arg(valueOf(def, v, QStringLiteral("NRORCAEVENTO")).toString().trimmed(),
                    valueOf(def, v, QStringLiteral("NRSEQORCAEVE")).toString().trimmed(),
                    valueOf(def, v, QStringLiteral("CDFILIAL")).toString().trimmed(),
                    def.description));
}

// The three ways another user's work shows up in a packet.
template <class V> [[noreturn]] void conflictGone(const TableDef& def, const V& old) {
    throw RpcError(rpc_code::Conflict,
                   QStringLiteral("O registro de %1 (%2) foi excluído por outro usuário. Atualize "
                                  "os dados e repita a operação; nada foi gravado.")
                       .arg(def.description, keyText(def, old)));
}

template <class V>
[[noreturn]] void conflictChanged(const TableDef& def, const V& old, bool deleting) {
    throw RpcError(
        rpc_code::Conflict,
        deleting ? QStringLiteral("O registro de %1 (%2) foi alterado por outro usuário depois de "
                                  "lido e não pode ser excluído. Atualize os dados e repita a "
                                  "exclusão; nada foi gravado.")
                       .arg(def.description, keyText(def, old))
                 : QStringLiteral("O registro de %1 (%2) foi alterado por outro usuário. Atualize "
                                  "os dados e repita a operação; nada foi gravado.")
                       .arg(def.description, keyText(def, old)));
}

template <class V> [[noreturn]] void conflictExists(const TableDef& def, const V& v) {
    throw RpcError(rpc_code::Conflict,
                   QStringLiteral("O registro de %1 (%2) já foi incluído por outro usuário. "
                                  "Atualize os dados e repita a operação; nada foi gravado.")
                       .arg(def.description, keyText(def, v)));
}

QVariant storedValue(const dataset::PacketField& field, const QVariant& v) {
    // Fixed keys are stored without their padding's trailing blanks only when
    // they are empty; "00" stays "00".
    if (v.isNull())
        return v;
    if (field.type == FieldType::Fixed &&
        (v.typeId() == QMetaType::QString ? isBlankText(v) : v.toString().trimmed().isEmpty()))
        return QVariant();
    return v;
}

// --- One change of the packet, decoded -------------------------------------------

struct Work {
    dataset::Change::Op op;
    Record oldV, newV;
    QList<int> changed; // update: columns whose value changes
    quint64 changedMask = 0;
    // True when any key column changes; the row then goes through moveRow instead of the joint
    // UPDATE.
    bool keyChanged = false;
    // True when the record moves to another budget. requireHeaders then checks that the target
    // exists, as it does for an insert.
    bool budgetChanged = false;
};

using Op = dataset::Change::Op;

// Product codes of the packet's rows completed from their tree codes and, for
// tables that require it, checked against the catalogue: one statement for
// every row of the packet.
void resolveProducts(Db& db, const TableDef& def, const FieldMap& m, QList<Work>& work) {
    if (def.product == TableDef::Product::None)
        return;
    const int product = m.product;
    const bool required = def.product == TableDef::Product::Required;
    auto productOf = [&](const Record& v) { return v[product].toString(); };
    // The tree code is a display field: the packet's value as it came.
    auto treeOf = [&](const Record& v) {
        return m.tree < 0 ? QString() : v.raw->at(m.tree).toString().trimmed();
    };
    // Only a record the call writes is checked: an update that leaves its
    // product as it is keeps it, even one since taken out of the catalogue.
    auto writesProduct = [&](const Work& w) {
        if (w.op == Op::Delete)
            return false;
        if (w.op == Op::Insert)
            return true;
        return w.newV.carries(product) &&
               (isEmptyValue(w.newV[product]) || !sameValue(w.oldV[product], w.newV[product]));
    };

    QSet<QString> trees, codes;
    QList<QVariantList> lookups; // (1, code) or (2, tree)
    for (const Work& w : work) {
        for (const Record* v : {&w.oldV, &w.newV}) {
            if (v->isEmpty() || !isEmptyValue((*v)[product]))
                continue;
            const QString tree = treeOf(*v);
            if (!tree.isEmpty() && !trees.contains(tree)) {
                trees.insert(tree);
                lookups.append({2.0, tree});
            }
        }
        if (required && writesProduct(w) && !isEmptyValue(w.newV[product])) {
            const QString code = productOf(w.newV);
            if (!codes.contains(code)) {
                codes.insert(code);
                lookups.append({1.0, code});
            }
        }
    }
    QHash<QString, QString> byTree;
    QSet<QString> known;
    for (const RowChunk& chunk : rowChunks(db, {FieldType::Float, FieldType::String}, lookups)) {
        QSqlQuery q = runChunk(
            db, chunk,
            QStringLiteral("SELECT CDPRODUTO, CDARVPROD FROM PRODUTO WHERE CDPRODUTO IN (SELECT "
                           "c1 FROM v WHERE c0 = 1) UNION ALL SELECT CDPRODUTO, CDARVPROD FROM "
                           "PRODUTO WHERE CDARVPROD IN (SELECT c1 FROM v WHERE c0 = 2)"));
        while (q.next()) {
            const QString code = q.value(0).toString();
            known.insert(code);
            byTree.insert(q.value(1).toString(), code);
        }
        q.finish();
    }

    for (Work& w : work) {
        for (Record* v : {&w.oldV, &w.newV}) {
            if (v->isEmpty() || !isEmptyValue((*v)[product]))
                continue;
            const auto found = byTree.constFind(treeOf(*v));
            if (found != byTree.constEnd())
                v->set(product, found.value());
        }
        if (w.op == Op::Delete || !writesProduct(w))
            continue;
        const QString tree = treeOf(w.newV);
        if (isEmptyValue(w.newV[product])) {
            if (!tree.isEmpty())
                refuse(QStringLiteral("O produto de código de árvore \"%1\" não está cadastrado; o "
                                      "registro de %2 (%3) não pode ser gravado e nada foi "
                                      "gravado.")
                           .arg(tree.left(25), def.description, keyText(def, w.newV)));
            if (required)
                refuse(QStringLiteral("O registro de %1 (%2) não traz o produto (código ou código "
                                      "de árvore); nada foi gravado.")
                           .arg(def.description, keyText(def, w.newV)));
        } else if (required && !known.contains(productOf(w.newV))) {
            refuse(QStringLiteral("O produto \"%1\" não está cadastrado; o registro de %2 (%3) não "
                                  "pode ser gravado e nada foi gravado.")
                       .arg(productOf(w.newV).trimmed().left(25), def.description,
                            keyText(def, w.newV)));
        }
    }
}

// The budget a record belongs to: branch, number, sequence (the first three
// key fields of every table), as texts.
RowKey budgetOf(const FieldMap& m, const Record& r) {
    RowKey k;
    for (int i = 0; i < 3; ++i)
        k.part[i] = r[m.keyColumns[i]].toString();
    return k;
}

// Whether two records hold the same budget key, compared in place: the
// packet's rows nearly always do, and no copy of their texts is made to see it.
bool sameBudget(const FieldMap& m, const Record& a, const Record& b) {
    for (int i = 0; i < 3; ++i)
        if (a[m.keyColumns[i]] != b[m.keyColumns[i]])
            return false;
    return true;
}

// Detail rows belong to a stored header: one statement for every budget the
// packet writes to.
void requireHeaders(Db& db, const TableDef& def, const FieldMap& m, const QList<Work>& work) {
    if (def.isHeader)
        return;
    QSet<RowKey> seen;
    QList<QVariantList> budgets;
    QList<const Record*> firstOf;
    const Record* last = nullptr; // the rows of a packet nearly always share their budget
    for (const Work& w : work) {
        if (w.op != Op::Insert && !w.budgetChanged)
            continue;
        if (last && sameBudget(m, *last, w.newV))
            continue;
        last = &w.newV;
        RowKey key = budgetOf(m, w.newV);
        key.part[2] = key.part[2].trimmed();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        budgets.append({key.part[0], key.part[1], key.part[2]});
        firstOf.append(&w.newV);
    }
    QSet<RowKey> found;
    for (const RowChunk& chunk :
         rowChunks(db, {FieldType::String, FieldType::String, FieldType::String}, budgets)) {
        QSqlQuery q =
            runChunk(db, chunk,
                     QStringLiteral("SELECT CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE FROM ORCAEVENTO "
                                    "WHERE ") +
                         keysIn({"CDFILIAL", "NRORCAEVENTO", "NRSEQORCAEVE"}));
        while (q.next()) {
            RowKey k;
            for (int i = 0; i < 3; ++i)
                k.part[i] = q.value(i).toString();
            found.insert(k);
        }
        q.finish();
    }
    for (qsizetype i = 0; i < budgets.size(); ++i) {
        const QVariantList& b = budgets[i];
        RowKey k;
        for (int j = 0; j < 3; ++j)
            k.part[j] = b[j].toString();
        if (!found.contains(k))
            budgetMissing(def, *firstOf[i]);
    }
}

QList<FieldType> keyTypes(const TableDef& def, const FieldMap& m) {
    QList<FieldType> types;
    for (int c : m.keyColumns)
        types << def.columns[c].type;
    return types;
}

QVariantList keyValues(const TableDef& def, const FieldMap& m, const Record& v) {
    QVariantList values;
    values.reserve(m.keyColumns.size());
    for (int c : m.keyColumns)
        values << storedValue(def.columns[c], v[c]);
    return values;
}

// The stored rows with the given keys (the listed columns, by position in
// def.columns), by key. On PostgreSQL they stay locked until the transaction
// ends, so nobody changes them between this check and the write; on SQLite
// the write transaction already holds the whole database.
QHash<RowKey, QVariantList> readStored(Db& db, const TableDef& def, const FieldMap& m,
                                       const QList<int>& columns,
                                       const QList<const Record*>& rows) {
    QHash<RowKey, QVariantList> stored;
    QList<QVariantList> keys;
    keys.reserve(rows.size());
    for (const Record* v : rows)
        keys.append(keyValues(def, m, *v));
    QStringList names;
    for (int c : columns)
        names << def.columns[c].name;
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 WHERE ")
            .arg(names.join(QStringLiteral(", ")), def.table) +
        keysIn(def.keys) +
        (db.backend() == Backend::Postgres ? QStringLiteral(" FOR UPDATE") : QString());
    for (const RowChunk& chunk : rowChunks(db, keyTypes(def, m), keys)) {
        QSqlQuery q = runChunk(db, chunk, select);
        while (q.next()) {
            QVariantList v(def.columns.size());
            for (int i = 0; i < columns.size(); ++i)
                v[columns[i]] = fromStorage(q.value(i), def.columns[columns[i]]);
            RowKey k;
            for (qsizetype i = 0; i < m.keyColumns.size(); ++i)
                k.part[i] = v[m.keyColumns[i]].toString();
            stored.insert(k, std::move(v));
        }
        q.finish();
    }
    return stored;
}

// Affected rows are not counted, since a budget may well have no halls, labour or observation. A
// new detail table has to be added to this list, or its rows would outlive their budget; it needs
// the three budget columns under the same names.
void deleteDetails(Db& db, const QList<QVariantList>& budgets) {
    for (const RowChunk& chunk :
         rowChunks(db, {FieldType::String, FieldType::String, FieldType::String}, budgets))
        for (const char* table :
             {"ITEMORCAEVENTO", "MAOOBRAORCAEVE", "SALAOORCAEVE", "OBSORCAEVENTO"})
            runChunk(db, chunk,
                     QStringLiteral("DELETE FROM %1 WHERE ").arg(QLatin1String(table)) +
                         keysIn({"CDFILIAL", "NRORCAEVENTO", "NRSEQORCAEVE"}))
                .finish();
}

// Each key once in the packet: a second record of one key is a malformed
// packet, refused before anything is written.
void requireOnce(const TableDef& def, const FieldMap& m, QSet<RowKey>& seen, const Record& v) {
    const qsizetype before = seen.size();
    seen.insert(keyOf(m, v));
    if (seen.size() == before)
        badParams(QStringLiteral("O pacote de %1 traz o registro %2 mais de uma vez; nada foi "
                                 "gravado.")
                      .arg(def.description, keyText(def, v)));
}

void insertRows(Db& db, const TableDef& def, const FieldMap& m, const QList<int>& packetColumns,
                const QList<const Work*>& rows, const QSet<RowKey>& updatedKeys) {
    // The packet's columns, and the product code its rows may have been given
    // from their tree codes; a row without a value stores null, which is what
    // leaving the column out would store (these tables have no defaults but
    // the one of the column the server keeps, never written from a packet).
    QList<int> cols = packetColumns;
    cols.removeAll(m.kept);
    if (def.product != TableDef::Product::None && !cols.contains(m.product))
        cols << m.product;
    QList<FieldType> types;
    QStringList names, cs;
    for (int i = 0; i < cols.size(); ++i) {
        types << def.columns[cols[i]].type;
        names << def.columns[cols[i]].name;
        cs << QStringLiteral("c%1").arg(i);
    }
    // A row whose key someone else stored meanwhile is left out (ON CONFLICT
    // DO NOTHING) and so missing from what comes back; the WHERE lets SQLite
    // tell the ON CONFLICT from a join's ON. On SQLite a row comes back as its
    // rowid, one number: no texts are made for the keys of every row, and
    // the keys of the rows stored are read only when one is missing.
    const bool byRowid = db.backend() == Backend::Sqlite;
    const QString keyList = def.keys.join(QStringLiteral(", "));
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM v WHERE 1 = 1 ON CONFLICT DO NOTHING "
                       "RETURNING %4")
            .arg(def.table, names.join(QStringLiteral(", ")), cs.join(QStringLiteral(", ")),
                 byRowid ? QStringLiteral("rowid") : keyList);
    const qsizetype nKeys = m.keyColumns.size();
    const qsizetype perRow = byRowid ? 1 : nKeys;
    RowBatch batch(db, types, rows.size(), [&](qsizetype r, QVariantList& out) {
        const Record& v = rows[r]->newV;
        for (int c : std::as_const(cols))
            out.append(storedValue(def.columns[c], v[c]));
    });
    for (RowChunk chunk; batch.next(chunk);) {
        QSqlQuery q = runChunk(db, chunk, insert);
        // The rows that come back are counted: SQLite tells the number of
        // rows changed only once the statement has ended, not while its
        // RETURNING rows are read.
        QVariantList back;
        back.reserve(chunk.count * perRow);
        while (q.next())
            for (int i = 0; i < perRow; ++i)
                back.append(q.value(i));
        q.finish();
        if (back.size() == chunk.count * perRow)
            continue;
        // A row is missing. One the packet itself carries twice (or also
        // updates) is a malformed packet; otherwise the first in the
        // packet's order whose key did not come back was stored by someone
        // else meanwhile.
        if (byRowid) {
            QList<QVariantList> rowids;
            for (const QVariant& id : std::as_const(back))
                rowids.append({id});
            back.clear();
            for (const RowChunk& ids : rowChunks(db, {FieldType::Float}, rowids)) {
                QSqlQuery k = runChunk(db, ids,
                                       QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (SELECT "
                                                      "c0 FROM v)")
                                           .arg(keyList, def.table));
                while (k.next())
                    for (int i = 0; i < nKeys; ++i)
                        back.append(k.value(i));
                k.finish();
            }
        }
        QSet<RowKey> stored;
        for (qsizetype r = 0; r < back.size(); r += nKeys) {
            RowKey k;
            for (int i = 0; i < nKeys; ++i)
                k.part[i] = fromStorage(back[r + i], def.columns[m.keyColumns[i]]).toString();
            stored.insert(k);
        }
        QSet<RowKey> seen = updatedKeys;
        for (const Work* w : rows)
            requireOnce(def, m, seen, w->newV);
        for (qsizetype i = chunk.first; i < chunk.first + chunk.count; ++i)
            if (!stored.contains(keyOf(m, rows[i]->newV)))
                conflictExists(def, rows[i]->newV);
    }
}

// Updates that keep their key, all in one statement: each row says per column
// whether it changes (c<flag> = 1) and to what.
void updateRows(Db& db, const TableDef& def, const FieldMap& m, const QList<const Work*>& rows) {
    if (rows.isEmpty())
        return;
    quint64 any = 0; // every column some row changes
    for (const Work* w : rows)
        any |= w->changedMask;
    QList<int> cols;
    for (int c = 0; c < def.columns.size(); ++c)
        if (any & (quint64(1) << c))
            cols << c;
    QList<FieldType> types = keyTypes(def, m);
    const int nKeys = int(def.keys.size());
    QStringList sets, where;
    for (int i = 0; i < nKeys; ++i)
        where << QStringLiteral("%1.%2 = v.c%3").arg(def.table, def.keys[i]).arg(i);
    for (int i = 0; i < cols.size(); ++i) {
        const QString& name = def.columns[cols[i]].name;
        const int flag = nKeys + 2 * i;
        sets << QStringLiteral("%1 = CASE WHEN v.c%2 = 1 THEN v.c%3 ELSE %4.%1 END")
                    .arg(name)
                    .arg(flag)
                    .arg(flag + 1)
                    .arg(def.table);
        types << FieldType::Float << def.columns[cols[i]].type;
    }
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const Work* w : rows) {
        QVariantList row = keyValues(def, m, w->oldV);
        row.reserve(row.size() + 2 * cols.size());
        for (int c : cols) {
            const bool changes = w->changedMask & (quint64(1) << c);
            row << (changes ? 1.0 : 0.0)
                << (changes ? storedValue(def.columns[c], w->newV[c]) : QVariant());
        }
        values.append(std::move(row));
    }
    const QString update =
        QStringLiteral("UPDATE %1 SET %2 FROM v WHERE %3")
            .arg(def.table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    for (const RowChunk& chunk : rowChunks(db, types, values)) {
        QSqlQuery q = runChunk(db, chunk, update);
        const int affected = q.numRowsAffected();
        q.finish();
        // Every row was found and locked by readStored.
        if (affected != chunk.count)
            conflictGone(def, rows[chunk.first]->oldV);
    }
}

// An update that moves its record to another key, alone and in the packet's
// order: a chain of moves (line 3 to 2, then 4 to 3) must not meet itself
// inside one statement, whose rows the databases check for duplicate keys one
// by one. The screens hardly ever change a key.
void moveRow(Db& db, const TableDef& def, const FieldMap& m, const Work& w) {
    QStringList sets, where;
    QVariantList binds;
    for (int c : w.changed) {
        sets << QStringLiteral("%1 = ?").arg(def.columns[c].name);
        binds << storedValue(def.columns[c], w.newV[c]);
    }
    for (const QString& k : def.keys)
        where << QStringLiteral("%1 = ?").arg(k);
    binds << keyValues(def, m, w.oldV);
    int affected = 0;
    try {
        affected = db.execAffected(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                       .arg(def.table, sets.join(QStringLiteral(", ")),
                                            where.join(QStringLiteral(" AND "))),
                                   binds);
    } catch (const DbError& e) {
        if (!e.isUniqueViolation())
            throw;
        conflictExists(def, w.newV);
    }
    if (affected != 1)
        conflictGone(def, w.oldV);
}

} // namespace

// Built on first use and kept for the life of the program, so callers may hold on to the
// reference. C++ initialises such a static once even if several threads arrive together. The four
// functions below work the same way.
const TableDef& headerTable() {
    static const TableDef t = makeHeader();
    return t;
}
const TableDef& itemTable() {
    static const TableDef t = makeItems();
    return t;
}
const TableDef& labourTable() {
    static const TableDef t = makeLabour();
    return t;
}
const TableDef& hallTable() {
    static const TableDef t = makeHalls();
    return t;
}
const TableDef& observationTable() {
    static const TableDef t = makeObservation();
    return t;
}

// Removes the items, labour, halls and observation of one budget and leaves the header row alone.
// The key is used as given, without trimming.
void deleteBudgetDetails(Db& db, const QString& filial, const QString& nrOrcamento,
                         const QString& nrSeq) {
    deleteDetails(db, {{filial, nrOrcamento, nrSeq}});
}

// Deletes first, then updates, then inserts: in a packet that one could apply
// change by change (the order the client sends), a key a record gives up is
// only ever taken after it was given up, so this order never meets a key twice
// either. Every row is checked before anything is written.
ApplyCount applyChanges(Db& db, const TableDef& def, const dataset::ChangePacket& packet) {
    ApplyCount count;
    if (packet.changes.isEmpty())
        return count;
    const FieldMap m = mapFields(def, packet);

    qsizetype sides = 0;
    for (const auto& change : packet.changes)
        sides += change.op == Op::Update ? 2 : 1;
    const qsizetype width = def.columns.size();
    std::vector<QVariant> values(std::size_t(sides * width));
    QVariant* slot = values.data();
    QList<Work> work;
    work.reserve(packet.changes.size());
    for (const auto& change : packet.changes) {
        Work w{change.op, {}, {}, {}};
        if (change.op != Op::Insert) {
            w.oldV = readRecord(def, m, change.oldValues, "old", slot);
            slot += width;
        }
        if (change.op != Op::Delete) {
            w.newV = readRecord(def, m, change.newValues, "new", slot);
            slot += width;
            if (m.kept >= 0)
                w.newV.drop(m.kept);
        }
        work.append(std::move(w));
    }
    resolveProducts(db, def, m, work);

    QList<int> packetColumns; // stored columns the packet carries
    for (int c : m.column)
        if (c >= 0)
            packetColumns << c;
    std::sort(packetColumns.begin(), packetColumns.end());

    QList<const Work*> inserts, updates, moves, deletes;
    QList<const Record*> toRead;
    QSet<RowKey> oldKeys, newKeys;
    const quint64 budgetMask = (quint64(1) << m.keyColumns[0]) | (quint64(1) << m.keyColumns[1]) |
                               (quint64(1) << m.keyColumns[2]);
    for (Work& w : work) {
        if (w.op != Op::Insert)
            requireCompleteKey(def, m, w.oldV);
        if (w.op != Op::Delete)
            requireCompleteKey(def, m, w.newV);
        if (w.op == Op::Update) {
            for (int c = 0; c < def.columns.size(); ++c)
                if (w.newV.carries(c) && !sameValue(w.oldV[c], w.newV[c])) {
                    w.changed << c;
                    w.changedMask |= quint64(1) << c;
                }
            if (w.changed.isEmpty())
                continue;
            for (int c : m.keyColumns)
                if (!sameValue(w.oldV[c], w.newV[c])) {
                    w.keyChanged = true;
                    w.budgetChanged |= (budgetMask >> c) & 1;
                }
        }
        if (w.op != Op::Insert) {
            requireOnce(def, m, oldKeys, w.oldV);
            toRead << &w.oldV;
        }
        // New records are checked once their statement says a row is missing.
        if (w.op == Op::Update)
            requireOnce(def, m, newKeys, w.newV);
        (w.op == Op::Insert   ? inserts
         : w.op == Op::Delete ? deletes
         : w.keyChanged       ? moves
                              : updates)
            << &w;
    }
    requireHeaders(db, def, m, work);

    // The optimistic check: an update matches its key and the original values
    // of the fields it changes, a delete every field it carries.
    if (!toRead.isEmpty()) {
        const QHash<RowKey, QVariantList> stored = readStored(db, def, m, packetColumns, toRead);
        for (const Work& w : work) {
            if (w.op == Op::Insert || (w.op == Op::Update && w.changed.isEmpty()))
                continue;
            const auto it = stored.constFind(keyOf(m, w.oldV));
            if (it == stored.constEnd())
                conflictGone(def, w.oldV);
            const bool deleting = w.op == Op::Delete;
            const quint64 checked = deleting ? ~quint64(0) : m.keyMask | w.changedMask;
            for (int c : packetColumns)
                if (((checked >> c) & 1) && !sameValue(w.oldV[c], (*it)[c]))
                    conflictChanged(def, w.oldV, deleting);
        }
    }

    if (!deletes.isEmpty()) {
        QList<QVariantList> keys, budgets;
        for (const Work* w : deletes) {
            keys << keyValues(def, m, w->oldV);
            if (def.isHeader) {
                const RowKey b = budgetOf(m, w->oldV);
                budgets << QVariantList{b.part[0], b.part[1], b.part[2]};
            }
        }
        for (const RowChunk& chunk : rowChunks(db, keyTypes(def, m), keys)) {
            QSqlQuery q =
                runChunk(db, chunk,
                         QStringLiteral("DELETE FROM %1 WHERE ").arg(def.table) + keysIn(def.keys));
            const int affected = q.numRowsAffected();
            q.finish();
            if (affected != chunk.count)
                conflictGone(def, deletes[chunk.first]->oldV);
        }
        if (def.isHeader)
            deleteDetails(db, budgets);
        count.deleted = int(deletes.size());
    }
    updateRows(db, def, m, updates);
    for (const Work* w : moves)
        moveRow(db, def, m, *w);
    count.updated = int(updates.size() + moves.size());
    if (!inserts.isEmpty())
        insertRows(db, def, m, packetColumns, inserts, newKeys);
    count.inserted = int(inserts.size());

    // Every budget a row of the packet belongs to (before and after a move)
    // counts one more change.
    QList<QVariantList> budgets;
    QSet<RowKey> counted;
    const Record* last = nullptr; // the rows of a packet nearly always share their budget
    auto count1 = [&](const Record& v) {
        if (v.isEmpty() || (last && sameBudget(m, *last, v)))
            return;
        last = &v;
        const RowKey k = budgetOf(m, v);
        if (counted.contains(k))
            return;
        counted.insert(k);
        budgets << QVariantList{k.part[0], k.part[1], k.part[2]};
    };
    for (const Work& w : work) {
        if (w.op == Op::Update && w.changed.isEmpty())
            continue;
        count1(w.oldV);
        count1(w.newV);
    }
    countBudgetChanges(db, budgets);
    return count;
}

void countBudgetChanges(Db& db, const QList<QVariantList>& budgets) {
    if (budgets.isEmpty())
        return;
    for (const RowChunk& chunk :
         rowChunks(db, {FieldType::String, FieldType::String, FieldType::String}, budgets))
        runChunk(db, chunk,
                 QStringLiteral("UPDATE ORCAEVENTO SET NRVERSORCEVE = NRVERSORCEVE + 1 WHERE ") +
                     keysIn(kBudgetKey))
            .finish();
}

// --- One statement per row: the benchmarks' floor ----------------------------------

namespace {

// Decodes one side and, when CDPRODUTO is blank and a tree code is there, looks the product up
// with a query of its own. A tree code that finds nothing leaves CDPRODUTO as it was; for labour
// the key check then refuses the new record.
FieldValues rowValues(Db& db, const TableDef& def, const FieldMap& m, const dataset::Row& row,
                      const char* side) {
    FieldValues v = readValues(def, m, row, side);
    const QString product = v.value(QStringLiteral("CDPRODUTO")).toString().trimmed();
    const QString tree = v.value(QStringLiteral("CDARVPROD")).toString().trimmed();
    if (def.product == TableDef::Product::None || !product.isEmpty() || tree.isEmpty())
        return v;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDARVPROD = ?"), {tree});
    if (q.next())
        v.insert(QStringLiteral("CDPRODUTO"), q.value(0).toString());
    q.finish();
    return v;
}

// Detail rows belong to a stored header; checked once per budget and call.
void requireHeaderOfRow(Db& db, const TableDef& def, const FieldValues& v, QSet<QString>& known) {
    if (def.isHeader)
        return;
    const QString key = v.value("CDFILIAL").toString() + QLatin1Char('\x1f') +
                        v.value("NRORCAEVENTO").toString() + QLatin1Char('\x1f') +
                        v.value("NRSEQORCAEVE").toString().trimmed();
    if (known.contains(key))
        return;
    QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM ORCAEVENTO WHERE CDFILIAL = ? AND "
                                         "NRORCAEVENTO = ? AND NRSEQORCAEVE = ?"),
                          {v.value("CDFILIAL"), v.value("NRORCAEVENTO"),
                           v.value("NRSEQORCAEVE").toString().trimmed()});
    const bool found = q.next();
    q.finish();
    if (!found)
        budgetMissing(def, v);
    // Remembered for the rest of the call, so a thousand lines of one budget cost a single query.
    // A missing budget does not get this far, as budgetMissing throws.
    known.insert(key);
}

// "col = ?" for a stored value, or the test for a missing one, which accepts
// NULL and the empty text alike.
void matchCondition(const dataset::PacketField& field, const QVariant& value, QStringList& where,
                    QVariantList& binds) {
    // In SQL "col = NULL" is not true for any row, so an empty value needs a test of its own. This
    // branch adds no placeholder and therefore no bind; the two lists must stay in step.
    if (isEmptyValue(value)) {
        if (field.type == FieldType::String || field.type == FieldType::Fixed)
            where.append(QStringLiteral("(%1 IS NULL OR TRIM(%1) = '')").arg(field.name));
        else
            where.append(QStringLiteral("%1 IS NULL").arg(field.name));
        return;
    }
    where.append(QStringLiteral("%1 = ?").arg(field.name));
    binds.append(value);
}

} // namespace

ApplyCount applyChangesRowByRow(Db& db, const TableDef& def, const dataset::ChangePacket& packet) {
    ApplyCount count;
    if (packet.changes.isEmpty())
        return count;
    const FieldMap m = mapFields(def, packet);
    QSet<QString> knownHeaders;
    // The rows of a packet nearly always fill the same columns: the INSERT
    // text is built again only when the set of columns changes (building it
    // cost as much as running it for a budget of a thousand lines).
    quint64 insertColumns = ~quint64(0);
    QString insertSql;

    for (const auto& change : packet.changes) {
        using Op = dataset::Change::Op;
        if (change.op == Op::Insert) {
            FieldValues v = rowValues(db, def, m, change.newValues, "new");
            v.remove(def.serverKept);
            requireCompleteKey(def, v);
            requireHeaderOfRow(db, def, v, knownHeaders);
            quint64 used = 0;
            QVariantList binds;
            binds.reserve(def.columns.size());
            for (int c = 0; c < def.columns.size(); ++c) {
                const auto& field = def.columns[c];
                const auto it = v.constFind(field.name);
                if (it == v.constEnd())
                    continue;
                if (c < 64)
                    used |= quint64(1) << c;
                binds.append(storedValue(field, it.value()));
            }
            // (A mask of 64 bits holds every table of the budget; a wider one
            // would simply rebuild the text each time.)
            if (used != insertColumns || def.columns.size() > 64) {
                QStringList cols;
                for (int c = 0; c < def.columns.size(); ++c)
                    if (c >= 64 || (used & (quint64(1) << c))) {
                        if (v.contains(def.columns[c].name))
                            cols.append(def.columns[c].name);
                    }
                insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(def.table, cols.join(QStringLiteral(", ")),
                                     placeholders(int(cols.size())));
                insertColumns = used;
            }
            try {
                db.exec(insertSql, binds);
            } catch (const DbError& e) {
                if (!e.isUniqueViolation())
                    throw;
                throw RpcError(
                    rpc_code::Conflict,
                    QStringLiteral("O registro de %1 (%2) já foi incluído por outro "
                                   "usuário. Atualize os dados e repita a operação; nada "
                                   "foi gravado.")
                        .arg(def.description, keyText(def, v)));
            }
            ++count.inserted;
        } else if (change.op == Op::Update) {
            const FieldValues oldV = rowValues(db, def, m, change.oldValues, "old");
            FieldValues newV = rowValues(db, def, m, change.newValues, "new");
            newV.remove(def.serverKept);
            requireCompleteKey(def, newV);
            QStringList sets, where;
            QVariantList setBinds, whereBinds;
            for (const auto& field : def.columns) {
                if (!newV.contains(field.name))
                    continue;
                const bool isKey = def.keys.contains(field.name);
                const QVariant& o = oldV.value(field.name);
                const QVariant& n = newV.value(field.name);
                const bool changed = !sameValue(o, n);
                if (isKey || changed)
                    matchCondition(field, o, where, whereBinds);
                if (changed) {
                    sets.append(QStringLiteral("%1 = ?").arg(field.name));
                    setBinds.append(storedValue(field, n));
                }
            }
            if (sets.isEmpty())
                continue;
            bool keyChanged = false;
            for (const QString& k : kBudgetKey)
                keyChanged |= !sameValue(oldV.value(k), newV.value(k));
            if (keyChanged)
                requireHeaderOfRow(db, def, newV, knownHeaders);
            int affected = 0;
            try {
                affected = db.execAffected(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                               .arg(def.table, sets.join(QStringLiteral(", ")),
                                                    where.join(QStringLiteral(" AND "))),
                                           setBinds + whereBinds);
            } catch (const DbError& e) {
                if (!e.isUniqueViolation())
                    throw;
                conflictChanged(def, newV, false);
            }
            if (affected != 1)
                conflictChanged(def, oldV, false);
            ++count.updated;
        } else {
            const FieldValues oldV = rowValues(db, def, m, change.oldValues, "old");
            QStringList where;
            QVariantList binds;
            for (const auto& field : def.columns)
                if (def.keys.contains(field.name))
                    matchCondition(field, oldV.value(field.name), where, binds);
            const int affected =
                db.execAffected(QStringLiteral("DELETE FROM %1 WHERE %2")
                                    .arg(def.table, where.join(QStringLiteral(" AND "))),
                                binds);
            if (affected != 1)
                conflictGone(def, oldV);
            if (def.isHeader)
                deleteBudgetDetails(db, oldV.value("CDFILIAL").toString(),
                                    oldV.value("NRORCAEVENTO").toString(),
                                    oldV.value("NRSEQORCAEVE").toString());
            ++count.deleted;
        }
    }
    return count;
}

} // namespace eventos::server

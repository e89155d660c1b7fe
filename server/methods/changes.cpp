#include "server/methods/changes.h"

#include "server/methods/packets.h"
#include "server/methods/row_batch.h"
#include "server/rpc/error.h"

#include <QSqlQuery>

#include <algorithm>

namespace eventos::server {

namespace {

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
    t.keys = kBudgetKey + QStringList{QStringLiteral("NRTURNO"), QStringLiteral("CDPRODUTO")};
    // The screen keys a labour line by shift and tree code; the table by shift
    // and product code, which the line normally carries too.
    t.displayOnly = {"DSTURNO", "CDARVPROD", "NMPRODUTO"};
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

TableDef makeObservation() {
    TableDef t;
    t.table = QStringLiteral("OBSORCAEVENTO");
    t.description = QStringLiteral("observação externa");
    t.columns = {str("CDFILIAL", 4), str("NRORCAEVENTO", 10), str("NRSEQORCAEVE", 2),
                 blob("TXOBSEXTOREV")};
    t.keys = kBudgetKey;
    return t;
}

bool isEmptyValue(const QVariant& v) {
    if (v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().isEmpty();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}

bool sameValue(const QVariant& a, const QVariant& b) {
    const bool ea = isEmptyValue(a), eb = isEmptyValue(b);
    if (ea || eb)
        return ea && eb;
    if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
        return a.toDouble() == b.toDouble();
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime();
    if (a.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString() == b.toString();
}

// Where the packet's fields land: index into def.columns, -1 for a display
// field. Unknown fields and missing keys refuse the packet.
struct FieldMap {
    QList<int> column;       // per packet field
    QStringList packetNames; // upper case, per packet field
};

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
    return m;
}

// One side (old or new) of a change, every value in the form of its column.
FieldValues readValues(const TableDef& def, const FieldMap& m, const dataset::Row& row,
                       const char* side) {
    if (row.size() != m.column.size())
        badParams(QStringLiteral("Um registro do pacote de %1 tem %2 valores em \"%3\" para %4 "
                                 "campos; nada foi gravado.")
                      .arg(def.description)
                      .arg(row.size())
                      .arg(QLatin1String(side))
                      .arg(m.column.size()));
    FieldValues v;
    v.reserve(row.size()); // one allocation per record, not one per growth
    for (int i = 0; i < row.size(); ++i) {
        const int col = m.column[i];
        if (col < 0) {
            v.insert(m.packetNames[i], row[i]);
            continue;
        }
        const auto& field = def.columns[col];
        const QVariant& raw = row[i];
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
        v.insert(field.name, dataset::coerceValue(raw, field));
    }
    return v;
}

QString keyText(const TableDef& def, const FieldValues& v) {
    QStringList parts;
    for (const QString& k : def.keys)
        parts.append(v.value(k).toString().trimmed());
    return parts.join(QLatin1Char('/'));
}

// The key as it is stored, for finding a row read back from the table.
QString keyOf(const TableDef& def, const FieldValues& v) {
    QString k;
    for (const QString& name : def.keys) {
        k += v.value(name).toString();
        k += QLatin1Char('\x1f');
    }
    return k;
}

void requireCompleteKey(const TableDef& def, const FieldValues& v) {
    for (const QString& k : kBudgetKey)
        if (isEmptyValue(v.value(k)))
            refuse(
                QStringLiteral("Registro de %1 sem a chave completa do orçamento (filial, número e "
                               "sequência: %2); nada foi gravado.")
                    .arg(def.description, keyText(def, v)));
    for (const QString& k : def.keys)
        if (isEmptyValue(v.value(k)))
            refuse(QStringLiteral("Registro de %1 sem o campo %2 (chave %3); nada foi gravado.")
                       .arg(def.description, k, keyText(def, v)));
}

[[noreturn]] void budgetMissing(const TableDef& def, const FieldValues& v) {
    refuse(QStringLiteral("O orçamento %1 (sequência %2) da filial %3 não existe; o registro de %4 "
                          "não pode ser gravado e nada foi gravado.")
               .arg(v.value("NRORCAEVENTO").toString().trimmed(),
                    v.value("NRSEQORCAEVE").toString().trimmed(),
                    v.value("CDFILIAL").toString().trimmed(), def.description));
}

// The three ways another user's work shows up in a packet.
[[noreturn]] void conflictGone(const TableDef& def, const FieldValues& old) {
    throw RpcError(rpc_code::Conflict,
                   QStringLiteral("O registro de %1 (%2) foi excluído por outro usuário. Atualize "
                                  "os dados e repita a operação; nada foi gravado.")
                       .arg(def.description, keyText(def, old)));
}

[[noreturn]] void conflictChanged(const TableDef& def, const FieldValues& old, bool deleting) {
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

[[noreturn]] void conflictExists(const TableDef& def, const FieldValues& v) {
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
    if (field.type == FieldType::Fixed && v.toString().trimmed().isEmpty())
        return QVariant();
    return v;
}

// A value of a record without copying it; null when the record has none.
const QVariant& at(const FieldValues& v, const QString& name) {
    static const QVariant none;
    const auto it = v.constFind(name);
    return it == v.constEnd() ? none : it.value();
}

int columnIndex(const TableDef& def, const QString& name) {
    for (int i = 0; i < def.columns.size(); ++i)
        if (def.columns[i].name == name)
            return i;
    return -1;
}

// --- One change of the packet, decoded -------------------------------------------

struct Work {
    dataset::Change::Op op;
    FieldValues oldV, newV;
    QList<int> changed; // update: columns whose value changes
    bool keyChanged = false;
    bool budgetChanged = false;
};

using Op = dataset::Change::Op;

// Product codes of the packet's rows completed from their tree codes and, for
// tables that require it, checked against the catalogue: one statement for
// every row of the packet.
void resolveProducts(Db& db, const TableDef& def, QList<Work>& work) {
    if (def.product == TableDef::Product::None)
        return;
    static const QString kProduct = QStringLiteral("CDPRODUTO"),
                         kTree = QStringLiteral("CDARVPROD");
    const bool required = def.product == TableDef::Product::Required;
    auto productOf = [&](const FieldValues& v) { return at(v, kProduct).toString(); };
    auto treeOf = [&](const FieldValues& v) { return at(v, kTree).toString().trimmed(); };
    // Only a record the call writes is checked: an update that leaves its
    // product as it is keeps it, even one since taken out of the catalogue.
    auto writesProduct = [&](const Work& w) {
        if (w.op == Op::Delete)
            return false;
        if (w.op == Op::Insert)
            return true;
        return w.newV.contains(kProduct) &&
               (isEmptyValue(at(w.newV, kProduct)) ||
                !sameValue(at(w.oldV, kProduct), at(w.newV, kProduct)));
    };

    QSet<QString> trees, codes;
    QList<QVariantList> lookups; // (1, code) or (2, tree)
    for (const Work& w : work) {
        for (const FieldValues* v : {&w.oldV, &w.newV}) {
            if (v->isEmpty() || !isEmptyValue(at(*v, kProduct)))
                continue;
            const QString tree = treeOf(*v);
            if (!tree.isEmpty() && !trees.contains(tree)) {
                trees.insert(tree);
                lookups.append({2.0, tree});
            }
        }
        if (required && writesProduct(w) && !isEmptyValue(at(w.newV, kProduct))) {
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
        for (FieldValues* v : {&w.oldV, &w.newV}) {
            if (v->isEmpty() || !isEmptyValue(at(*v, kProduct)))
                continue;
            const auto found = byTree.constFind(treeOf(*v));
            if (found != byTree.constEnd())
                v->insert(kProduct, found.value());
        }
        if (w.op == Op::Delete || !writesProduct(w))
            continue;
        const QString tree = treeOf(w.newV);
        if (isEmptyValue(at(w.newV, kProduct))) {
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

// Detail rows belong to a stored header: one statement for every budget the
// packet writes to.
void requireHeaders(Db& db, const TableDef& def, const QList<Work>& work) {
    if (def.isHeader)
        return;
    static const QString kBranch = QStringLiteral("CDFILIAL"),
                         kNumber = QStringLiteral("NRORCAEVENTO"),
                         kSeq = QStringLiteral("NRSEQORCAEVE");
    QSet<QString> seen;
    QList<QVariantList> budgets;
    QList<const FieldValues*> firstOf;
    const FieldValues* last = nullptr; // the rows of a packet nearly always share their budget
    for (const Work& w : work) {
        if (w.op != Op::Insert && !w.budgetChanged)
            continue;
        if (last && at(*last, kBranch) == at(w.newV, kBranch) &&
            at(*last, kNumber) == at(w.newV, kNumber) && at(*last, kSeq) == at(w.newV, kSeq))
            continue;
        last = &w.newV;
        const QVariantList key{at(w.newV, kBranch).toString(), at(w.newV, kNumber).toString(),
                               at(w.newV, kSeq).toString().trimmed()};
        const QString text = key[0].toString() + QLatin1Char('\x1f') + key[1].toString() +
                             QLatin1Char('\x1f') + key[2].toString();
        if (seen.contains(text))
            continue;
        seen.insert(text);
        budgets.append(key);
        firstOf.append(&w.newV);
    }
    QSet<QString> found;
    for (const RowChunk& chunk :
         rowChunks(db, {FieldType::String, FieldType::String, FieldType::String}, budgets)) {
        QSqlQuery q =
            runChunk(db, chunk,
                     QStringLiteral("SELECT CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE FROM ORCAEVENTO "
                                    "WHERE ") +
                         keysIn({"CDFILIAL", "NRORCAEVENTO", "NRSEQORCAEVE"}));
        while (q.next())
            found.insert(q.value(0).toString() + QLatin1Char('\x1f') + q.value(1).toString() +
                         QLatin1Char('\x1f') + q.value(2).toString());
        q.finish();
    }
    for (qsizetype i = 0; i < budgets.size(); ++i) {
        const QVariantList& b = budgets[i];
        if (!found.contains(b[0].toString() + QLatin1Char('\x1f') + b[1].toString() +
                            QLatin1Char('\x1f') + b[2].toString()))
            budgetMissing(def, *firstOf[i]);
    }
}

QList<FieldType> keyTypes(const TableDef& def) {
    QList<FieldType> types;
    for (const QString& k : def.keys)
        types << def.columns[columnIndex(def, k)].type;
    return types;
}

QVariantList keyValues(const TableDef& def, const FieldValues& v) {
    QVariantList values;
    for (const QString& k : def.keys)
        values << storedValue(def.columns[columnIndex(def, k)], v.value(k));
    return values;
}

// The stored rows with the given keys (the listed columns), by key. On
// PostgreSQL they stay locked until the transaction ends, so nobody changes
// them between this check and the write; on SQLite the write transaction
// already holds the whole database.
QHash<QString, FieldValues> readStored(Db& db, const TableDef& def, const QList<int>& columns,
                                       const QList<const FieldValues*>& rows) {
    QHash<QString, FieldValues> stored;
    QList<QVariantList> keys;
    keys.reserve(rows.size());
    for (const FieldValues* v : rows)
        keys.append(keyValues(def, *v));
    QStringList names;
    for (int c : columns)
        names << def.columns[c].name;
    const QString select =
        QStringLiteral("SELECT %1 FROM %2 WHERE ")
            .arg(names.join(QStringLiteral(", ")), def.table) +
        keysIn(def.keys) +
        (db.backend() == Backend::Postgres ? QStringLiteral(" FOR UPDATE") : QString());
    for (const RowChunk& chunk : rowChunks(db, keyTypes(def), keys)) {
        QSqlQuery q = runChunk(db, chunk, select);
        while (q.next()) {
            FieldValues v;
            for (int i = 0; i < columns.size(); ++i)
                v.insert(names[i], fromStorage(q.value(i), def.columns[columns[i]]));
            stored.insert(keyOf(def, v), std::move(v));
        }
        q.finish();
    }
    return stored;
}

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
void requireOnce(const TableDef& def, QSet<QString>& seen, const FieldValues& v) {
    const qsizetype before = seen.size();
    seen.insert(keyOf(def, v));
    if (seen.size() == before)
        badParams(QStringLiteral("O pacote de %1 traz o registro %2 mais de uma vez; nada foi "
                                 "gravado.")
                      .arg(def.description, keyText(def, v)));
}

void insertRows(Db& db, const TableDef& def, const QList<int>& packetColumns,
                const QList<const Work*>& rows, const QSet<QString>& updatedKeys) {
    // The packet's columns, and the product code its rows may have been given
    // from their tree codes; a row without a value stores null, which is what
    // leaving the column out would store (these tables have no defaults but
    // the one of the column the server keeps, never written from a packet).
    QList<int> cols = packetColumns;
    cols.removeAll(columnIndex(def, def.serverKept));
    const int product = columnIndex(def, QStringLiteral("CDPRODUTO"));
    if (def.product != TableDef::Product::None && !cols.contains(product))
        cols << product;
    QList<FieldType> types;
    QStringList names, cs;
    for (int i = 0; i < cols.size(); ++i) {
        types << def.columns[cols[i]].type;
        names << def.columns[cols[i]].name;
        cs << QStringLiteral("c%1").arg(i);
    }
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const Work* w : rows) {
        QVariantList row;
        row.reserve(cols.size());
        for (int c : cols)
            row << storedValue(def.columns[c], at(w->newV, def.columns[c].name));
        values.append(std::move(row));
    }
    // A row whose key someone else stored meanwhile is left out (ON CONFLICT
    // DO NOTHING) and so missing from what comes back; the WHERE lets SQLite
    // tell the ON CONFLICT from a join's ON.
    const QString insert =
        QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM v WHERE 1 = 1 ON CONFLICT DO NOTHING "
                       "RETURNING %4")
            .arg(def.table, names.join(QStringLiteral(", ")), cs.join(QStringLiteral(", ")),
                 def.keys.join(QStringLiteral(", ")));
    for (const RowChunk& chunk : rowChunks(db, types, values)) {
        QSqlQuery q = runChunk(db, chunk, insert);
        if (q.numRowsAffected() == chunk.count) {
            q.finish();
            continue;
        }
        // A row is missing. One the packet itself carries twice (or also
        // updates) is a malformed packet; otherwise the first in the
        // packet's order whose key did not come back was stored by someone
        // else meanwhile.
        QSet<QString> back;
        while (q.next()) {
            FieldValues k;
            for (int i = 0; i < def.keys.size(); ++i)
                k.insert(def.keys[i],
                         fromStorage(q.value(i), def.columns[columnIndex(def, def.keys[i])]));
            back.insert(keyOf(def, k));
        }
        q.finish();
        QSet<QString> seen = updatedKeys;
        for (const Work* w : rows)
            requireOnce(def, seen, w->newV);
        for (qsizetype i = chunk.first; i < chunk.first + chunk.count; ++i)
            if (!back.contains(keyOf(def, rows[i]->newV)))
                conflictExists(def, rows[i]->newV);
    }
}

// Updates that keep their key, all in one statement: each row says per column
// whether it changes (c<flag> = 1) and to what.
void updateRows(Db& db, const TableDef& def, const QList<const Work*>& rows) {
    if (rows.isEmpty())
        return;
    QList<int> cols; // every column some row changes
    for (const Work* w : rows)
        for (int c : w->changed)
            if (!cols.contains(c))
                cols << c;
    std::sort(cols.begin(), cols.end());
    QList<FieldType> types = keyTypes(def);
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
        QVariantList row = keyValues(def, w->oldV);
        for (int c : cols) {
            const bool changes = w->changed.contains(c);
            row << (changes ? 1.0 : 0.0)
                << (changes ? storedValue(def.columns[c], w->newV.value(def.columns[c].name))
                            : QVariant());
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
void moveRow(Db& db, const TableDef& def, const Work& w) {
    QStringList sets, where;
    QVariantList binds;
    for (int c : w.changed) {
        sets << QStringLiteral("%1 = ?").arg(def.columns[c].name);
        binds << storedValue(def.columns[c], w.newV.value(def.columns[c].name));
    }
    for (const QString& k : def.keys)
        where << QStringLiteral("%1 = ?").arg(k);
    binds << keyValues(def, w.oldV);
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

    QList<Work> work;
    work.reserve(packet.changes.size());
    for (const auto& change : packet.changes) {
        Work w{change.op, {}, {}, {}};
        if (change.op != Op::Insert)
            w.oldV = readValues(def, m, change.oldValues, "old");
        if (change.op != Op::Delete) {
            w.newV = readValues(def, m, change.newValues, "new");
            w.newV.remove(def.serverKept);
        }
        work.append(std::move(w));
    }
    resolveProducts(db, def, work);

    QList<int> packetColumns; // stored columns the packet carries
    for (int c : m.column)
        if (c >= 0)
            packetColumns << c;
    std::sort(packetColumns.begin(), packetColumns.end());

    QList<const Work*> inserts, updates, moves, deletes;
    QList<const FieldValues*> toRead;
    QSet<QString> oldKeys, newKeys;
    for (Work& w : work) {
        if (w.op != Op::Insert)
            requireCompleteKey(def, w.oldV);
        if (w.op != Op::Delete)
            requireCompleteKey(def, w.newV);
        if (w.op == Op::Update) {
            for (int c = 0; c < def.columns.size(); ++c) {
                const QString& name = def.columns[c].name;
                if (w.newV.contains(name) && !sameValue(w.oldV.value(name), w.newV.value(name)))
                    w.changed << c;
            }
            if (w.changed.isEmpty())
                continue;
            for (const QString& k : def.keys)
                w.keyChanged |= !sameValue(w.oldV.value(k), w.newV.value(k));
            for (const QString& k : kBudgetKey)
                w.budgetChanged |= !sameValue(w.oldV.value(k), w.newV.value(k));
        }
        if (w.op != Op::Insert) {
            requireOnce(def, oldKeys, w.oldV);
            toRead << &w.oldV;
        }
        // New records are checked once their statement says a row is missing.
        if (w.op == Op::Update)
            requireOnce(def, newKeys, w.newV);
        (w.op == Op::Insert   ? inserts
         : w.op == Op::Delete ? deletes
         : w.keyChanged       ? moves
                              : updates)
            << &w;
    }
    requireHeaders(db, def, work);

    // The optimistic check: an update matches its key and the original values
    // of the fields it changes, a delete every field it carries.
    if (!toRead.isEmpty()) {
        const QHash<QString, FieldValues> stored = readStored(db, def, packetColumns, toRead);
        for (const Work& w : work) {
            if (w.op == Op::Insert || (w.op == Op::Update && w.changed.isEmpty()))
                continue;
            const auto it = stored.constFind(keyOf(def, w.oldV));
            if (it == stored.constEnd())
                conflictGone(def, w.oldV);
            const bool deleting = w.op == Op::Delete;
            for (int c : packetColumns) {
                const QString& name = def.columns[c].name;
                const bool checked = deleting || def.keys.contains(name) || w.changed.contains(c);
                if (checked && !sameValue(w.oldV.value(name), it->value(name)))
                    conflictChanged(def, w.oldV, deleting);
            }
        }
    }

    if (!deletes.isEmpty()) {
        QList<QVariantList> keys, budgets;
        for (const Work* w : deletes) {
            keys << keyValues(def, w->oldV);
            if (def.isHeader)
                budgets << QVariantList{w->oldV.value("CDFILIAL").toString(),
                                        w->oldV.value("NRORCAEVENTO").toString(),
                                        w->oldV.value("NRSEQORCAEVE").toString()};
        }
        for (const RowChunk& chunk : rowChunks(db, keyTypes(def), keys)) {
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
    updateRows(db, def, updates);
    for (const Work* w : moves)
        moveRow(db, def, *w);
    count.updated = int(updates.size() + moves.size());
    if (!inserts.isEmpty())
        insertRows(db, def, packetColumns, inserts, newKeys);
    count.inserted = int(inserts.size());

    // Every budget a row of the packet belongs to (before and after a move)
    // counts one more change.
    QList<QVariantList> budgets;
    QSet<QString> counted;
    auto budgetOf = [&](const FieldValues& v) {
        if (v.isEmpty())
            return;
        const QVariantList k{v.value("CDFILIAL").toString(), v.value("NRORCAEVENTO").toString(),
                             v.value("NRSEQORCAEVE").toString()};
        const QString text = k[0].toString() + QLatin1Char('/') + k[1].toString() +
                             QLatin1Char('/') + k[2].toString();
        if (!counted.contains(text)) {
            counted.insert(text);
            budgets << k;
        }
    };
    for (const Work& w : work) {
        if (w.op == Op::Update && w.changed.isEmpty())
            continue;
        budgetOf(w.oldV);
        budgetOf(w.newV);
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
    known.insert(key);
}

// "col = ?" for a stored value, or the test for a missing one, which accepts
// NULL and the empty text alike.
void matchCondition(const dataset::PacketField& field, const QVariant& value, QStringList& where,
                    QVariantList& binds) {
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

#include "server/methods/changes.h"

#include "server/methods/packets.h"
#include "server/rpc/error.h"

#include <QSqlQuery>

namespace eventos::server {

namespace {

const QStringList kBudgetKey = {QStringLiteral("CDFILIAL"), QStringLiteral("NRORCAEVENTO"),
                                QStringLiteral("NRSEQORCAEVE")};

TableDef makeHeader() {
    TableDef t;
    t.table = QStringLiteral("ORCAEVENTO");
    t.description = QStringLiteral("orçamento");
    t.columns = {str("CDFILIAL", 4),      str("NRORCAEVENTO", 10), fixedStr("NRSEQORCAEVE", 2),
                 str("CDTIPOEVENTO", 3),  str("CDTPSERVEVEN", 3),  flt("QTCONVORCEVE"),
                 str("CDPRECOBASE", 2),   str("CDPREBAMOBRA", 2),  str("CDTPRECEOREV", 2),
                 flt("VRSALAORCEVE"),     flt("VRDESCORCEVE"),     fixedStr("IDTPORCAEVEN", 1),
                 str("CDVENDEDOR", 4),    str("CDOPEINCOREV", 12), dateTime("DTINCLORCEVE"),
                 str("CDALTEORCEVE", 30), str("IDORCAPADRAO", 1),  str("CDOPEJUSTORC", 12),
                 flt("QTHREVENTO"),       str("DSTITUORCEVE", 100)};
    t.keys = kBudgetKey;
    t.displayOnly = {"NMTPSERVEVEN", "NMTIPOEVENTO",   "DSPRECOBASE",
                     "NMTPRECEOREV", "CDPREBAMOBRA_1", "NRORCADSTITU"};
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
    t.displayOnly = {"CDARVPROD", "NMPRODUTO", "SGUNIDADE", "NMSUBGRPROD", "VALORTOTAL"};
    return t;
}

// The screen keys a labour line by shift and tree code; the table by shift and
// product code, which the line normally carries too.
void completeLabour(Db& db, FieldValues& v) {
    const QString product = v.value(QStringLiteral("CDPRODUTO")).toString().trimmed();
    const QString tree = v.value(QStringLiteral("CDARVPROD")).toString().trimmed();
    if (!product.isEmpty() || tree.isEmpty())
        return;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT CDPRODUTO FROM PRODUTO WHERE CDARVPROD = ?"), {tree});
    if (q.next())
        v.insert(QStringLiteral("CDPRODUTO"), q.value(0).toString());
    q.finish();
}

TableDef makeLabour() {
    TableDef t;
    t.table = QStringLiteral("MAOOBRAORCAEVE");
    t.description = QStringLiteral("mão de obra");
    t.columns = {str("CDFILIAL", 4),     str("NRORCAEVENTO", 10), fixedStr("NRSEQORCAEVE", 2),
                 str("NRTURNO", 2),      str("CDPRODUTO", 10),    flt("QTPRODMOBRA"),
                 str("CDGRTOTAPROD", 4), flt("VRCOBRMOBRA"),      flt("VRPAGOMOBRA")};
    t.keys = kBudgetKey + QStringList{QStringLiteral("NRTURNO"), QStringLiteral("CDPRODUTO")};
    t.displayOnly = {"DSTURNO", "CDARVPROD", "NMPRODUTO"};
    t.complete = completeLabour;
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
FieldValues readValues(Db& db, const TableDef& def, const FieldMap& m, const dataset::Row& row,
                       const char* side) {
    if (row.size() != m.column.size())
        badParams(QStringLiteral("Um registro do pacote de %1 tem %2 valores em \"%3\" para %4 "
                                 "campos; nada foi gravado.")
                      .arg(def.description)
                      .arg(row.size())
                      .arg(QLatin1String(side))
                      .arg(m.column.size()));
    FieldValues v;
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
            if (text.size() > field.size && !text.mid(field.size).trimmed().isEmpty())
                refuse(QStringLiteral(
                           "O campo %1 (%2) aceita no máximo %3 caracteres; nada foi gravado.")
                           .arg(field.name, def.description)
                           .arg(field.size));
        }
        v.insert(field.name, dataset::coerceValue(raw, field));
    }
    if (def.complete)
        def.complete(db, v);
    return v;
}

QString keyText(const TableDef& def, const FieldValues& v) {
    QStringList parts;
    for (const QString& k : def.keys)
        parts.append(v.value(k).toString().trimmed());
    return parts.join(QLatin1Char('/'));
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

// Detail rows belong to a stored header; checked once per budget and call.
void requireHeader(Db& db, const TableDef& def, const FieldValues& v, QSet<QString>& known) {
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
        refuse(QStringLiteral(
                   "O orçamento %1 (sequência %2) da filial %3 não existe; o registro de %4 "
                   "não pode ser gravado e nada foi gravado.")
                   .arg(v.value("NRORCAEVENTO").toString().trimmed(),
                        v.value("NRSEQORCAEVE").toString().trimmed(),
                        v.value("CDFILIAL").toString().trimmed(), def.description));
    known.insert(key);
}

[[noreturn]] void conflict(const TableDef& def, const FieldValues& old, bool deleted) {
    throw RpcError(
        rpc_code::Conflict,
        QStringLiteral("O registro de %1 (%2) foi %3 por outro usuário. Atualize os dados "
                       "e repita a operação; nada foi gravado.")
            .arg(def.description, keyText(def, old),
                 deleted ? QStringLiteral("excluído ou alterado")
                         : QStringLiteral("alterado ou excluído")));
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

QVariant storedValue(const dataset::PacketField& field, const QVariant& v) {
    // Fixed keys are stored without their padding's trailing blanks only when
    // they are empty; "00" stays "00".
    if (v.isNull())
        return v;
    if (field.type == FieldType::Fixed && v.toString().trimmed().isEmpty())
        return QVariant();
    return v;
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
    const QVariantList key{filial, nrOrcamento, nrSeq};
    for (const char* table : {"ITEMORCAEVENTO", "MAOOBRAORCAEVE", "SALAOORCAEVE", "OBSORCAEVENTO"})
        db.exec(QStringLiteral("DELETE FROM %1 WHERE CDFILIAL = ? AND NRORCAEVENTO = ? AND "
                               "NRSEQORCAEVE = ?")
                    .arg(QLatin1String(table)),
                key);
}

ApplyCount applyChanges(Db& db, const TableDef& def, const dataset::ChangePacket& packet) {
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
            const FieldValues v = readValues(db, def, m, change.newValues, "new");
            requireCompleteKey(def, v);
            requireHeader(db, def, v, knownHeaders);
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
            const FieldValues oldV = readValues(db, def, m, change.oldValues, "old");
            const FieldValues newV = readValues(db, def, m, change.newValues, "new");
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
                requireHeader(db, def, newV, knownHeaders);
            int affected = 0;
            try {
                affected = db.execAffected(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                               .arg(def.table, sets.join(QStringLiteral(", ")),
                                                    where.join(QStringLiteral(" AND "))),
                                           setBinds + whereBinds);
            } catch (const DbError& e) {
                if (!e.isUniqueViolation())
                    throw;
                conflict(def, newV, false);
            }
            if (affected != 1)
                conflict(def, oldV, false);
            ++count.updated;
        } else {
            const FieldValues oldV = readValues(db, def, m, change.oldValues, "old");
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
                conflict(def, oldV, true);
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

// Price lookups and re-pricing: GetPrecoBase, GetMaoObraPrecoBase, GetProdPreco,
// GetCustoPesqProd, GetCompCusto, GetVerifQtItem, GetPrazoProd, GetProdMObra,
// getPesqSalao, setVrUnitItens, SetAtuValorUni. The price rules themselves are
// in pricing_rules.cpp.
#include "platform/dataset/numbers.h"
#include "server/methods/changes.h"
#include "server/methods/packets.h"
#include "server/methods/pricing_rules.h"
#include "server/methods/row_batch.h"
#include "server/rpc/registry.h"

#include <QSqlQuery>

namespace eventos::server {

namespace {

using pricing::PriceKey;
using pricing::validPriceSql;

// A product line's key; the re-pricing calls write every line in one
// statement (row_batch.h).
const QStringList kLineKey = {QStringLiteral("CDFILIAL"), QStringLiteral("NRORCAEVENTO"),
                              QStringLiteral("NRSEQORCAEVE"), QStringLiteral("NRITEMORCEVE")};
const QList<FieldType> kLineKeyTypes = {FieldType::String, FieldType::String, FieldType::String,
                                        FieldType::String};

// --- reply layouts, in the order and with the types the screen's sets have ---

QList<PacketField> itemPrecoBaseLayout() { // cdsItemPrecoBase
    return {str("CDFILIAL", 4),        str("NRORCAEVENTO", 10),     str("NRITEMORCEVE", 10),
            str("CDPRODUTO", 10),      flt("QTITEMORCEVE"),         flt("VRITEPREBASE"),
            flt("VRDESCITOREV"),       str("IDITOREVPROD", 1),      str("NROPCAITOREV", 2),
            str("CDGRTOTAPROD", 3),    fixedStr("NRSEQORCAEVE", 2), str("CDFORNECED", 21),
            flt("QTADICORCEVE"),       flt("VRACREITOREV"),         str("CDGRUPPRODREL", 10),
            str("CDSUBGRPRODREL", 10), str("CDOPLIBPRORE", 12),     dateTime("DTLIBPRODORE"),
            flt("VRPGFORNOREV"),       dateTime("DTPGFORNOREV"),    str("CDARVPROD", 20),
            str("NMPRODUTO", 50)};
}

QList<PacketField> maoObraPrecoBaseLayout() { // cdsMaoObraPrecoBase
    return {str("CDFILIAL", 4),   str("NRORCAEVENTO", 10), fixedStr("NRSEQORCAEVE", 2),
            str("NRTURNO", 2),    str("CDPRODUTO", 10),    flt("QTPRODMOBRA"),
            flt("VRCOBRMOBRA"),   flt("VRPAGOMOBRA"),      str("CDGRTOTAPROD", 3),
            str("NMPRODUTO", 50), str("DSTURNO", 20),      str("CDARVPROD", 20)};
}

QList<PacketField> pesqProdLayout() { // cdsPesqProd
    return {str("CDARVPROD", 20),   str("CDPRODUTO", 10),    str("CDPRODESTO", 10),
            str("NMPRODUTO", 50),   str("SGUNIDADE", 5),     str("CDNVPRODUTO", 1),
            flt("VRITEPREBASE"),    str("CDGRTOTAPROD", 3),  str("CDSALAOEVEN", 3),
            flt("VRPEDESCPRODORC"), str("IDTIPOPRODOREV", 1)};
}

QList<PacketField> pesqGrupProdLayout() { // cdsPesqGrupProd
    return {str("CDGRUPPROD", 10), str("CDSUBGRPROD", 10), str("NMSUBGRPROD", 40)};
}

QList<PacketField> custoPesqProdLayout() { // cdsCustoPesqProd
    return {str("CDARVPROD", 20),   str("NMPRODUTO", 50),    str("SGUNIDADE", 10),
            flt("VRCUSTO"),         str("CDPRODESTO", 10),   str("CDPRODUTO", 10),
            str("CDNVPRODUTO", 1),  str("CDGRTOTAPROD", 3),  str("CDSALAOEVEN", 3),
            flt("VRPEDESCPRODORC"), str("IDTIPOPRODOREV", 1)};
}

QList<PacketField> pesqProdMaoLayout() { // cdsPesqProdMao
    return {str("CDARVPROD", 20), str("CDPRODUTO", 10),   str("CDPRODESTO", 10),
            str("NMPRODUTO", 30), str("SGUNIDADE", 10),   str("CDNVPRODUTO", 1),
            flt("VRITEPREBASE"),  str("CDGRTOTAPROD", 3), flt("VRPAGOMAOOBRA")};
}

QList<PacketField> pesqSalaoLayout() { // cdsPesqSalao
    return {str("CDSALAOEVEN", 3), str("NMSALAOEVEN", 50), flt("VRITEPREBASE")};
}

// --- argument helpers ----------------------------------------------------------

QString requireBranch(const QString& filial) {
    const QString f = filial.trimmed();
    if (f.isEmpty())
        refuse(QStringLiteral("Filial não informada."));
    return f;
}

// A branch that must exist: a cost list of an unknown branch would read as a
// list of zero costs.
QString requireKnownBranch(Db& db, const QString& filial) {
    const QString f = requireBranch(filial);
    QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM FILIAL WHERE CDFILIAL = ?"), {f});
    const bool found = q.next();
    q.finish();
    if (!found)
        refuse(QStringLiteral("Filial %1 não cadastrada.").arg(f.left(10)));
    return f;
}

struct BudgetKey {
    QString filial, numero, seq;
};

BudgetKey budgetKey(const QString& filial, const QString& numero, const QString& seq) {
    BudgetKey k{requireBranch(filial), numero.trimmed(), seq.trimmed()};
    if (k.seq.isEmpty())
        k.seq = QStringLiteral("00");
    return k;
}

// The stored header of a budget that a re-pricing call changes; a missing one
// is refused so that the caller does not report a computation that never ran.
void requireBudget(Db& db, const BudgetKey& k) {
    if (k.numero.isEmpty())
        refuse(QStringLiteral("Número do orçamento não informado."));
    QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM ORCAEVENTO WHERE CDFILIAL = ? AND "
                                         "NRORCAEVENTO = ? AND NRSEQORCAEVE = ?"),
                          {k.filial, k.numero, k.seq});
    const bool found = q.next();
    q.finish();
    if (!found)
        refuse(QStringLiteral("Orçamento %1 não encontrado na filial %2. Grave o orçamento antes.")
                   .arg(k.numero.left(10), k.filial.left(10)));
}

QString costTypeOf(Db& db, const QString& filial) {
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT CDTIPOCUSTO FROM PARAMORCA WHERE CDFILIAL = ?"), {filial});
    const QString type = q.next() ? q.value(0).toString().trimmed() : QString();
    q.finish();
    return type;
}

// --- GetPrecoBase / GetMaoObraPrecoBase -------------------------------------------

// Arguments: price base, sequence, number, branch, day, guests.
QJsonValue getPrecoBase(CallContext& ctx, const Args& a) {
    const BudgetKey k = budgetKey(a.text(3), a.text(2), a.text(1));
    QVariantList binds;
    const QString price = validPriceSql("VRITEPREBASE", "I.CDPRODUTO",
                                        {a.text(0).trimmed(), a.date(4), a.number(5)}, binds);
    binds << k.filial << k.numero << k.seq;
    return encode(queryPacket(
        ctx.db,
        QStringLiteral(
            "SELECT I.CDFILIAL, I.NRORCAEVENTO, I.NRITEMORCEVE, I.CDPRODUTO, I.QTITEMORCEVE, "
            "COALESCE(%1, 0), I.VRDESCITOREV, I.IDITOREVPROD, I.NROPCAITOREV, I.CDGRTOTAPROD, "
            "I.NRSEQORCAEVE, I.CDFORNECED, I.QTADICORCEVE, I.VRACREITOREV, I.CDGRUPPRODREL, "
            "I.CDSUBGRPRODREL, I.CDOPLIBPRORE, I.DTLIBPRODORE, I.VRPGFORNOREV, I.DTPGFORNOREV, "
            "P.CDARVPROD, P.NMPRODUTO FROM ITEMORCAEVENTO I "
            "LEFT JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO "
            "WHERE I.CDFILIAL = ? AND I.NRORCAEVENTO = ? AND I.NRSEQORCAEVE = ? "
            "ORDER BY I.NRITEMORCEVE")
            .arg(price),
        binds, itemPrecoBaseLayout()));
}

// The guest tier of a labour price is the budget's stored guest count: the
// call carries none.
double storedGuests(Db& db, const BudgetKey& k) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT QTCONVORCEVE FROM ORCAEVENTO WHERE CDFILIAL = ? "
                                         "AND NRORCAEVENTO = ? AND NRSEQORCAEVE = ?"),
                          {k.filial, k.numero, k.seq});
    const double guests = q.next() ? q.value(0).toDouble() : 0.0;
    q.finish();
    return guests;
}

// Arguments: branch, number, sequence, labour price base, day.
QJsonValue getMaoObraPrecoBase(CallContext& ctx, const Args& a) {
    const BudgetKey k = budgetKey(a.text(0), a.text(1), a.text(2));
    const PriceKey key{a.text(3).trimmed(), a.date(4), storedGuests(ctx.db, k)};
    QVariantList binds;
    const QString charged = validPriceSql("VRITEPREBASE", "M.CDPRODUTO", key, binds);
    const QString paid = validPriceSql("VRPAGOMAOOBRA", "M.CDPRODUTO", key, binds);
    binds << k.filial << k.numero << k.seq;
    return encode(queryPacket(
        ctx.db,
        QStringLiteral("SELECT M.CDFILIAL, M.NRORCAEVENTO, M.NRSEQORCAEVE, M.NRTURNO, M.CDPRODUTO, "
                       "M.QTPRODMOBRA, COALESCE(%1, 0), COALESCE(%2, 0), M.CDGRTOTAPROD, "
                       "P.NMPRODUTO, T.DSTURNO, P.CDARVPROD FROM MAOOBRAORCAEVE M "
                       "LEFT JOIN PRODUTO P ON P.CDPRODUTO = M.CDPRODUTO "
                       "LEFT JOIN TURNO T ON T.NRTURNO = M.NRTURNO "
                       "WHERE M.CDFILIAL = ? AND M.NRORCAEVENTO = ? AND M.NRSEQORCAEVE = ? "
                       "ORDER BY M.NRTURNO, P.CDARVPROD")
            .arg(charged, paid),
        binds, maoObraPrecoBaseLayout()));
}

// --- GetProdPreco ------------------------------------------------------------------

// "P": the products (labour aside) that the price base lists, each with the
// price valid today for the guests, 0 when none is. A product without a type
// is a product: "<> 'M'" alone would drop it, being neither true nor false on
// NULL. "G": the report group of
// one product.
QJsonValue getProdPreco(CallContext& ctx, const Args& a) {
    const QString kind = a.text(0).trimmed().toUpper();
    const QString base = a.text(1).trimmed();
    const QString product = a.text(2).trimmed();
    if (kind == QLatin1String("G")) {
        return encode(queryPacket(
            ctx.db,
            QStringLiteral("SELECT G.CDGRUPPROD, G.CDSUBGRPROD, G.NMSUBGRPROD FROM PRODUTO P "
                           "JOIN SUBGRUPPROD G ON G.CDGRUPPROD = P.CDGRUPPROD AND "
                           "G.CDSUBGRPROD = P.CDSUBGRPROD WHERE P.CDARVPROD = ?"),
            {product}, pesqGrupProdLayout()));
    }
    if (kind != QLatin1String("P"))
        badParams(QStringLiteral("Tipo de pesquisa de produto desconhecido: \"%1\" (use P ou G).")
                      .arg(a.text(0).left(10)));
    QVariantList binds;
    const QString price = validPriceSql("VRITEPREBASE", "P.CDPRODUTO",
                                        {base, QDate::currentDate(), a.number(3)}, binds);
    binds << base;
    // Driven by the base's own rows (IN), so a small base of a large catalogue
    // costs what the base has, not what the catalogue has.
    QString sql =
        QStringLiteral("SELECT P.CDARVPROD, P.CDPRODUTO, P.CDPRODESTO, P.NMPRODUTO, P.SGUNIDADE, "
                       "P.CDNVPRODUTO, COALESCE(%1, 0), P.CDGRTOTAPROD, P.CDSALAOEVEN, "
                       "COALESCE(P.VRPEDESCPRODORC, 0), P.IDTIPOPRODOREV FROM PRODUTO P "
                       "WHERE COALESCE(P.IDTIPOPRODOREV, '') <> 'M' AND P.CDPRODUTO IN (SELECT "
                       "L.CDPRODUTO FROM "
                       "ITEMPRECOBASE L WHERE L.CDPRECOBASE = ?)")
            .arg(price);
    if (!product.isEmpty()) {
        sql += QStringLiteral(" AND P.CDARVPROD = ?");
        binds << product;
    }
    sql += QStringLiteral(" ORDER BY P.CDARVPROD");
    return encode(queryPacket(ctx.db, sql, binds, pesqProdLayout()));
}

// --- GetCustoPesqProd / GetCompCusto --------------------------------------------------

// Products (labour aside) with their cost of the branch's cost type; 0 where
// none is registered, which the screen then completes with the composed cost.
QJsonValue getCustoPesqProd(CallContext& ctx, const Args& a) {
    const QString filial = requireKnownBranch(ctx.db, a.text(0));
    return encode(queryPacket(
        ctx.db,
        QStringLiteral("SELECT P.CDARVPROD, P.NMPRODUTO, P.SGUNIDADE, COALESCE(C.VRCUSTO, 0), "
                       "P.CDPRODESTO, P.CDPRODUTO, P.CDNVPRODUTO, P.CDGRTOTAPROD, P.CDSALAOEVEN, "
                       "COALESCE(P.VRPEDESCPRODORC, 0), P.IDTIPOPRODOREV FROM PRODUTO P "
                       "LEFT JOIN PARAMORCA A ON A.CDFILIAL = ? "
                       "LEFT JOIN CUSTOPRODUTO C ON C.CDFILIAL = A.CDFILIAL AND "
                       "C.CDPRODUTO = P.CDPRODUTO AND C.CDTIPOCUSTO = A.CDTIPOCUSTO "
                       "WHERE COALESCE(P.IDTIPOPRODOREV, '') <> 'M' ORDER BY P.CDARVPROD"),
        {filial}, custoPesqProdLayout()));
}

// Arguments: branch, product, cost type, IDTPPRODPEDOREV, IDORIGPRUNITORE. An
// empty cost type takes the branch's parameter. The two indicators are part
// of the call but do not change the composed cost.
QJsonValue getCompCusto(CallContext& ctx, const Args& a) {
    const QString filial = requireKnownBranch(ctx.db, a.text(0));
    QString costType = a.text(2).trimmed();
    if (costType.isEmpty())
        costType = costTypeOf(ctx.db, filial);
    dataset::DataPacket p;
    p.fields = {flt("VRCUSTO")};
    p.rows.append(dataset::Row{
        QVariant(pricing::composedCost(ctx.db, filial, a.text(1).trimmed(), costType))});
    return encode(p);
}

// --- GetVerifQtItem / GetPrazoProd ----------------------------------------------------

// Arguments: number, sequence, branch, product. The quantity of the product
// stored in the budget, summed over its lines; no record when it has none.
QJsonValue getVerifQtItem(CallContext& ctx, const Args& a) {
    const BudgetKey k = budgetKey(a.text(2), a.text(0), a.text(1));
    return encode(queryPacket(
        ctx.db,
        QStringLiteral("SELECT SUM(COALESCE(QTITEMORCEVE, 0)) FROM ITEMORCAEVENTO "
                       "WHERE CDFILIAL = ? AND NRORCAEVENTO = ? AND NRSEQORCAEVE = ? AND "
                       "CDPRODUTO = ? HAVING COUNT(*) > 0"),
        {k.filial, k.numero, k.seq, a.text(3).trimmed()}, {flt("QTITEMORCEVE")}));
}

// The product named by its tree code, or by its internal code when no tree
// code matches.
QJsonValue getPrazoProd(CallContext& ctx, const Args& a) {
    const QString code = a.text(0).trimmed();
    auto byColumn = [&](const char* column) {
        return queryPacket(ctx.db,
                           QStringLiteral("SELECT HRLIMPRODORE FROM PRODUTO WHERE %1 = ?")
                               .arg(QLatin1String(column)),
                           {code}, {str("HRLIMPRODORE", 5)});
    };
    dataset::DataPacket p = byColumn("CDARVPROD");
    if (p.rows.isEmpty())
        p = byColumn("CDPRODUTO");
    return encode(p);
}

// --- GetProdMObra / getPesqSalao --------------------------------------------------------

// Arguments: labour price base, shift, guests. The labour products of the
// shift (of every shift when none is given) that the base lists, priced today.
QJsonValue getProdMObra(CallContext& ctx, const Args& a) {
    const QString base = a.text(0).trimmed();
    const QString shift = a.text(1).trimmed();
    const PriceKey key{base, QDate::currentDate(), a.number(2)};
    QVariantList binds;
    const QString charged = validPriceSql("VRITEPREBASE", "P.CDPRODUTO", key, binds);
    const QString paid = validPriceSql("VRPAGOMAOOBRA", "P.CDPRODUTO", key, binds);
    binds << base;
    QString sql = QStringLiteral("SELECT P.CDARVPROD, P.CDPRODUTO, P.CDPRODESTO, P.NMPRODUTO, "
                                 "P.SGUNIDADE, P.CDNVPRODUTO, COALESCE(%1, 0), P.CDGRTOTAPROD, "
                                 "COALESCE(%2, 0) FROM PRODUTO P WHERE P.IDTIPOPRODOREV = 'M' AND "
                                 "P.CDPRODUTO IN (SELECT L.CDPRODUTO FROM ITEMPRECOBASE L WHERE "
                                 "L.CDPRECOBASE = ?)")
                      .arg(charged, paid);
    if (!shift.isEmpty()) {
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM MAOOBRATURNO W WHERE W.NRTURNO = ? AND "
                              "W.CDPRODUTO = P.CDPRODUTO)");
        binds << shift;
    }
    sql += QStringLiteral(" ORDER BY P.CDARVPROD");
    return encode(queryPacket(ctx.db, sql, binds, pesqProdMaoLayout()));
}

// Arguments: product price base, guests, hall code or "T". A hall's price is
// that of its hall product (PRODUTO.CDSALAOEVEN) valid today for the guests;
// 0 when none is.
QJsonValue getPesqSalao(CallContext& ctx, const Args& a) {
    const QString code = a.text(2).trimmed();
    QVariantList binds;
    const QString price =
        validPriceSql("VRITEPREBASE", "H.CDPRODUTO",
                      {a.text(0).trimmed(), QDate::currentDate(), a.number(1)}, binds);
    QString sql = QStringLiteral("SELECT S.CDSALAOEVEN, S.NMSALAOEVEN, COALESCE((SELECT %1 FROM "
                                 "PRODUTO H WHERE H.CDSALAOEVEN = S.CDSALAOEVEN AND %1 IS NOT NULL "
                                 "ORDER BY H.CDPRODUTO LIMIT 1), 0) FROM SALAOEVEN S")
                      .arg(price);
    // The price subquery appears twice in the statement, so its binds do too.
    binds += QVariantList(binds);
    if (code.compare(QLatin1String("T"), Qt::CaseInsensitive) != 0) {
        sql += QStringLiteral(" WHERE S.CDSALAOEVEN = ?");
        binds << code;
    }
    sql += QStringLiteral(" ORDER BY S.CDSALAOEVEN");
    return encode(queryPacket(ctx.db, sql, binds, pesqSalaoLayout()));
}

// --- setVrUnitItens / SetAtuValorUni ---------------------------------------------------------

// Arguments: branch, number, sequence, guests. Works the halls' charged value
// into the unit prices of the budget's lines (pricing::spreadHallValue) and
// leaves the halls at 0, so the value is charged once, inside the items. The
// value moved is kept with the budget (ORCAEVENTO.VRSALDIORCEVE, each line's
// share in ITEMORCAEVENTO.VRSALAITOREV), so that a later re-pricing spreads
// it again instead of losing it. A call that can move nothing is refused
// with the reason: no hall value, or no line of positive quantity to carry it.
QJsonValue setVrUnitItens(CallContext& ctx, const Args& a) {
    Db& db = ctx.db;
    const BudgetKey k = budgetKey(a.text(0), a.text(1), a.text(2));
    requireBudget(db, k);
    const QVariantList key{k.filial, k.numero, k.seq};
    const QString lock = pricing::rowLock(db);
    const long double kept = pricing::keptHallValue(db, k.filial, k.numero, k.seq);
    long double hall = 0;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT VRCOBRSALAO FROM SALAOORCAEVE WHERE "
                                             "CDFILIAL = ? AND NRORCAEVENTO = ? AND "
                                             "NRSEQORCAEVE = ?") +
                                  lock,
                              key);
        while (q.next())
            hall += q.value(0).toDouble();
        q.finish();
    }
    hall = dataset::roundDecimal(hall, 2);
    if (hall == 0) {
        if (dataset::roundDecimal(kept, 2) != 0)
            refuse(QStringLiteral("Nenhum valor foi distribuído: o valor dos salões (%1) já está "
                                  "nos valores unitários dos itens e os salões estão em 0,00.")
                       .arg(dataset::formatNumber(static_cast<double>(kept), "#,##0.00")));
        refuse(QStringLiteral("Nenhum valor foi distribuído: o orçamento não tem valor de salão "
                              "a distribuir nos itens."));
    }
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM ITEMORCAEVENTO WHERE CDFILIAL = ? AND "
                                             "NRORCAEVENTO = ? AND NRSEQORCAEVE = ? AND "
                                             "QTITEMORCEVE > 0"),
                              key);
        const bool carrier = q.next();
        q.finish();
        if (!carrier)
            refuse(QStringLiteral("Nenhum valor foi distribuído: o orçamento não tem item com "
                                  "quantidade maior que zero para receber o valor dos salões "
                                  "(%1), que continua nos salões.")
                       .arg(dataset::formatNumber(static_cast<double>(hall), "#,##0.00")));
    }
    db.exec(
        QStringLiteral("UPDATE ORCAEVENTO SET VRSALDIORCEVE = ? WHERE CDFILIAL = ? AND "
                       "NRORCAEVENTO = ? AND NRSEQORCAEVE = ?"),
        {static_cast<double>(dataset::roundDecimal(kept + hall, 2)), k.filial, k.numero, k.seq});
    pricing::spreadKeptHallValue(db, k.filial, k.numero, k.seq);
    db.exec(QStringLiteral("UPDATE SALAOORCAEVE SET VRCOBRSALAO = 0 WHERE CDFILIAL = ? AND "
                           "NRORCAEVENTO = ? AND NRSEQORCAEVE = ?"),
            key);
    countBudgetChanges(db, {key});
    return QJsonValue::Null;
}

// Arguments: branch, number, product price base, guests, "S" or "N". Standard
// budgets have the sequence "00". Every line takes the price valid today for
// the guests; a line whose product has no valid price keeps its own (the
// screen lists such products when the base changes; here nobody would see a
// price silently dropped to 0). "S" also sets every quantity to the guests.
// A product with a discount percentage gets its discount recomputed from the
// new quantity and price, as the screen does when it fills a line. A hall
// value spread into the lines before is spread again over the new prices.
QJsonValue setAtuValorUni(CallContext& ctx, const Args& a) {
    Db& db = ctx.db;
    const QString answer = a.text(4).trimmed().toUpper();
    if (answer != QLatin1String("S") && answer != QLatin1String("N"))
        badParams(QStringLiteral("A resposta deve ser \"S\" ou \"N\", recebida \"%1\".")
                      .arg(a.text(4).left(10)));
    const BudgetKey k = budgetKey(a.text(0), a.text(1), QStringLiteral("00"));
    requireBudget(db, k);
    const double guests = a.number(3);
    if (guests < 0)
        refuse(QStringLiteral("A quantidade de convidados não pode ser negativa."));
    const QString base = a.text(2).trimmed();
    const bool setQuantity = answer == QLatin1String("S");

    QVariantList binds;
    const QString price = base.isEmpty()
                              ? QStringLiteral("NULL")
                              : validPriceSql("VRITEPREBASE", "I.CDPRODUTO",
                                              {base, QDate::currentDate(), guests}, binds);
    binds << k.filial << k.numero << k.seq;
    struct Line {
        QString item;
        QVariant quantity, unit, discount;
        QVariant newUnit;
        double percent;
        double hallShare; // of the hall value spread into the unit price
    };
    QList<Line> lines;
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT I.NRITEMORCEVE, I.QTITEMORCEVE, I.VRITEMORCEVE, I.VRDESCITOREV, "
                           "%1, COALESCE(P.VRPEDESCPRODORC, 0), COALESCE(I.VRSALAITOREV, 0) "
                           "FROM ITEMORCAEVENTO I "
                           "LEFT JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO "
                           "WHERE I.CDFILIAL = ? AND I.NRORCAEVENTO = ? AND I.NRSEQORCAEVE = ? "
                           "ORDER BY I.NRITEMORCEVE")
                .arg(price),
            binds);
        while (q.next())
            lines.append({q.value(0).toString(), q.value(1), q.value(2), q.value(3), q.value(4),
                          q.value(5).toDouble(), q.value(6).toDouble()});
        q.finish();
    }
    QList<QVariantList> changed;
    changed.reserve(lines.size());
    for (const Line& l : lines) {
        const QVariant quantity = setQuantity ? QVariant(guests) : l.quantity;
        // A line keeping its price keeps it without the hall's share, which
        // is spread again below.
        const QVariant own = l.unit.isNull() || l.hallShare == 0
                                 ? l.unit
                                 : QVariant(static_cast<double>(
                                       dataset::roundDecimal(l.unit.toDouble() - l.hallShare, 2)));
        const QVariant unit = l.newUnit.isNull() ? own : QVariant(l.newUnit.toDouble());
        QVariant discount = l.discount;
        if (l.percent != 0 && !quantity.isNull() && !unit.isNull())
            discount = static_cast<double>(
                static_cast<long double>(l.percent) *
                (static_cast<long double>(quantity.toDouble()) * unit.toDouble()) / 100.0L);
        changed.append({k.filial, k.numero, k.seq, l.item, quantity, unit, discount, 0.0});
    }
    updateByKey(db, QStringLiteral("ITEMORCAEVENTO"), kLineKey, kLineKeyTypes,
                {QStringLiteral("QTITEMORCEVE"), QStringLiteral("VRITEMORCEVE"),
                 QStringLiteral("VRDESCITOREV"), QStringLiteral("VRSALAITOREV")},
                {FieldType::Float, FieldType::Float, FieldType::Float, FieldType::Float}, changed);
    pricing::spreadKeptHallValue(db, k.filial, k.numero, k.seq);
    if (!changed.isEmpty())
        countBudgetChanges(db, {{k.filial, k.numero, k.seq}});
    return QJsonValue::Null;
}

} // namespace

void registerPricingMethods(MethodRegistry& r) {
    using K = ArgKind;
    r.add(QStringLiteral("GetPrecoBase"), {K::Text, K::Text, K::Text, K::Text, K::Date, K::Number},
          Access::Read, getPrecoBase);
    r.add(QStringLiteral("GetMaoObraPrecoBase"), {K::Text, K::Text, K::Text, K::Text, K::Date},
          Access::Read, getMaoObraPrecoBase);
    r.add(QStringLiteral("GetProdPreco"), {K::Text, K::Text, K::Text, K::Number}, Access::Read,
          getProdPreco);
    r.add(QStringLiteral("GetCustoPesqProd"), {K::Text}, Access::Read, getCustoPesqProd);
    r.add(QStringLiteral("GetCompCusto"), {K::Text, K::Text, K::Text, K::Text, K::Text},
          Access::Read, getCompCusto);
    r.add(QStringLiteral("GetVerifQtItem"), {K::Text, K::Text, K::Text, K::Text}, Access::Read,
          getVerifQtItem);
    r.add(QStringLiteral("GetPrazoProd"), {K::Text}, Access::Read, getPrazoProd);
    r.add(QStringLiteral("GetProdMObra"), {K::Text, K::Text, K::Number}, Access::Read,
          getProdMObra);
    r.add(QStringLiteral("getPesqSalao"), {K::Text, K::Number, K::Text}, Access::Read,
          getPesqSalao);
    r.add(QStringLiteral("setVrUnitItens"), {K::Text, K::Text, K::Text, K::Number}, Access::Write,
          setVrUnitItens);
    r.add(QStringLiteral("SetAtuValorUni"), {K::Text, K::Text, K::Text, K::Number, K::Text},
          Access::Write, setAtuValorUni);
}

} // namespace eventos::server

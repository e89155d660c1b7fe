// The budget methods: list, details, receipt types, numbering, saving and
// deleting. Prices and re-pricing live in pricing.cpp.
#include "platform/dataset/numbers.h"
#include "server/methods/budget_layouts.h"
#include "server/methods/budget_sql.h"
#include "server/methods/changes.h"
#include "server/methods/packets.h"
#include "server/methods/pricing_rules.h"
#include "server/rpc/registry.h"

#include <QMap>
#include <QSqlQuery>

namespace eventos::server {

namespace {

// Only "T", in either case and with blanks round it, means "all". An empty flag is false, so
// getOrcamento then applies the restriction, and an empty code list under it selects nothing.
bool isAll(const QString& flag) {
    return flag.trimmed().compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
}

// The callers bind the trimmed code returned here, not the raw argument, so " 01 " and "01" reach
// the same rows.
QString requireBranch(const QString& filial) {
    const QString f = filial.trimmed();
    if (f.isEmpty())
        refuse(QStringLiteral("Filial não informada."));
    return f;
}

// A guest bound as the filter types it ("150", "150,5"); empty: no bound.
std::optional<double> guestBound(const QString& text, const char* which) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok)
        refuse(QStringLiteral("Quantidade de convidados %1 inválida: \"%2\".")
                   .arg(QLatin1String(which), text.left(30)));
    return v;
}

// --- GetOrcamento ----------------------------------------------------------

QJsonValue getOrcamento(CallContext& ctx, const Args& a) {
    const QString filial = requireBranch(a.text(0));
    QString sql = statements::kBudgetListSelect;
    // Binds are positional: the branch fills the placeholder already in the select, and each
    // condition added below must append its values in the order its placeholders enter the text.
    QVariantList binds{filial};
    // A restricted choice with no code selects nothing: the user asked for a
    // list and gave none.
    auto restrictTo = [&](const char* column, const QString& list) {
        const QStringList codes = splitCodes(list);
        if (codes.isEmpty()) {
            sql += QStringLiteral(" AND 1 = 0");
            return;
        }
        // The column name goes into the text because a name cannot be bound; it comes from the
        // literals passed below. The codes arrive from the caller and are therefore bound, one
        // placeholder for each.
        sql += QStringLiteral(" AND O.%1 IN (%2)")
                   .arg(QLatin1String(column), placeholders(int(codes.size())));
        for (const QString& c : codes)
            binds.append(c);
    };
    // Each code list is followed by its own flag: list 1 with flag 2, list 3 with flag 4. The
    // guest bounds 5 and 6 share flag 7.
    if (!isAll(a.text(2)))
        restrictTo("CDTPSERVEVEN", a.text(1));
    if (!isAll(a.text(4)))
        restrictTo("CDTIPOEVENTO", a.text(3));
    // With the flag at "T" the bounds are not even parsed, so a malformed number left in the
    // filter does no harm. Otherwise each bound stands alone: "100" and an empty final give only
    // the lower condition. The test is for a bound being present, so a typed 0 still counts as
    // one.
    if (!isAll(a.text(7))) {
        // Both bounds inclusive.
        if (const auto from = guestBound(a.text(5), "inicial")) {
            sql += QStringLiteral(" AND O.QTCONVORCEVE >= ?");
            binds.append(*from);
        }
        if (const auto to = guestBound(a.text(6), "final")) {
            sql += QStringLiteral(" AND O.QTCONVORCEVE <= ?");
            binds.append(*to);
        }
    }
    // The ordering can only follow the last condition, which is why the select and its order are
    // kept as separate texts.
    sql += statements::kBudgetListOrder;
    const auto list = queryPacket(ctx.db, sql, binds, layout::orcaFesta());
    const auto params =
        queryPacket(ctx.db, statements::kBudgetParams, {filial}, layout::paramOrca());
    ctx.resultJson = positionsJson(2, {{0, packetJson(list)}, {1, packetJson(params)}});
    return QJsonValue::Null;
}

// --- GetItemProd / GetGeral --------------------------------------------------

struct BudgetKey {
    // The order filial, numero, seq is the order of the placeholders in the statements that take
    // binds(); swapping two would still run, but match the wrong rows or none.
    QString filial, numero, seq;
    QVariantList binds() const { return {filial, numero, seq}; }
};

// A blank sequence means "00": ("01", "0000000123", "") becomes 01, 0000000123, 00. The number is
// trimmed but not padded, so "123" does not become the ten-digit form that getPrxOrcamento hands
// out.
BudgetKey budgetKey(const Args& a) {
    BudgetKey k{requireBranch(a.text(0)), a.text(1).trimmed(), a.text(2).trimmed()};
    if (k.seq.isEmpty())
        k.seq = QStringLiteral("00");
    return k;
}

dataset::DataPacket itemLines(Db& db, const BudgetKey& k) {
    return queryPacket(db, statements::kItemLines, k.binds(), layout::itemOrca());
}

dataset::DataPacket labourLines(Db& db, const BudgetKey& k) {
    return queryPacket(db, statements::kLabourLines, k.binds(), layout::maoObra());
}

dataset::DataPacket hallLines(Db& db, const BudgetKey& k) {
    return queryPacket(db, statements::kHallLines, k.binds(), layout::salao());
}

// Fills positions 0, 1, 2, 3 and 5 of a reply of six; position 4 gets no packet. The numbers are
// part of the contract with the caller, so the halls must not move up into the gap.
QJsonValue getItemProd(CallContext& ctx, const Args& a) {
    const BudgetKey k = budgetKey(a);
    const auto lines = itemLines(ctx.db, k);
    // Summed from the very packet that is sent, not by a second query, so the totals cannot
    // disagree with the lines beside them.
    const LineSums sums = sumLines(lines);
    // Written as text: the lines of a large budget are most of the call.
    ctx.resultJson = positionsJson(6, {{0, packetJson(lines)},
                                       {1, packetJson(sums.totalizacao)},
                                       {2, packetJson(sums.opcao)},
                                       {3, packetJson(labourLines(ctx.db, k))},
                                       {5, packetJson(hallLines(ctx.db, k))}});
    return QJsonValue::Null;
}

QJsonValue getGeral(CallContext& ctx, const Args& a) {
    const BudgetKey k = budgetKey(a);
    const auto obs = queryPacket(
        ctx.db,
        QStringLiteral(
            "SELECT CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, TXOBSEXTOREV FROM OBSORCAEVENTO "
            "WHERE CDFILIAL = ? AND NRORCAEVENTO = ? AND NRSEQORCAEVE = ?"),
        k.binds(), layout::obsExt());
    // The labour and hall packets are those of getItemProd at other positions: halls are 4 here
    // and 5 there. This reply is returned as a value instead of being written to ctx.resultJson.
    return positions(
        5,
        {{0, encode(labourLines(ctx.db, k))}, {3, encode(obs)}, {4, encode(hallLines(ctx.db, k))}});
}

// --- GetTipo -------------------------------------------------------------------

QJsonValue getTipo(CallContext& ctx, const Args& a) {
    // An empty code lists all the types in code order. A code that is not on file is not refused;
    // its query simply finds no row.
    const QString code = a.text(0).trimmed();
    if (code.isEmpty())
        return encode(
            queryPacket(ctx.db,
                        QStringLiteral("SELECT CDTPRECEOREV, NMTPRECEOREV FROM TIPORECEORCEVE "
                                       "ORDER BY CDTPRECEOREV"),
                        {}, layout::tipo()));
    return encode(
        queryPacket(ctx.db,
                    QStringLiteral("SELECT CDTPRECEOREV, NMTPRECEOREV FROM TIPORECEORCEVE "
                                   "WHERE CDTPRECEOREV = ? ORDER BY CDTPRECEOREV"),
                    {code}, layout::tipo()));
}

// --- GetPrxOrcamento -------------------------------------------------------------

// The counter row is updated in place (UPDATE ... RETURNING), so two callers
// queue on its row lock (PostgreSQL) or on the write lock (SQLite) and never
// read the same value, also from two server processes.
QJsonValue getPrxOrcamento(CallContext& ctx, const Args& a) {
    Db& db = ctx.db;
    const QString filial = requireBranch(a.text(0));
    {
        // Checked before the counter is touched: otherwise a mistyped branch would get a counter
        // row of its own below and be given numbers.
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM FILIAL WHERE CDFILIAL = ?"), {filial});
        const bool found = q.next();
        q.finish();
        if (!found)
            refuse(QStringLiteral("Filial %1 não cadastrada.").arg(filial.left(10)));
    }
    // Looks for the number in its stored form, ten digits with leading zeros (42 is sought as
    // "0000000042"). The sequence is not part of the test, so a number counts as used whichever
    // sequence holds it.
    auto numberInUse = [&](qlonglong n) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT 1 FROM ORCAEVENTO WHERE CDFILIAL = ? AND "
                                             "NRORCAEVENTO = ?"),
                              {filial, QString::number(n).rightJustified(10, QLatin1Char('0'))});
        const bool used = q.next();
        q.finish();
        return used;
    };
    // First use for the branch: start after the highest number already stored.
    {
        // Stays 0 for a branch without budgets, whose first number is then "0000000001".
        qlonglong highest = 0;
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT 1 FROM NUMORCAFILIAL WHERE CDFILIAL = ?"), {filial});
        const bool hasCounter = q.next();
        q.finish();
        if (!hasCounter) {
            QSqlQuery n = db.exec(
                QStringLiteral("SELECT NRORCAEVENTO FROM ORCAEVENTO WHERE CDFILIAL = ?"), {filial});
            // The numbers are compared as integers. A text that is not a number converts to 0 and
            // cannot raise the maximum: "0000000007", "A12" and "0000000012" give 12, so the next
            // number tried is 13.
            while (n.next())
                highest = std::max(highest, n.value(0).toString().trimmed().toLongLong());
            n.finish();
            // Two first callers may both find no counter. The later insert then does nothing and
            // leaves the row that is there, and the UPDATE below still gives the two different
            // numbers.
            db.exec(QStringLiteral(
                        "INSERT INTO NUMORCAFILIAL (CDFILIAL, NRULTORCAEVENTO) VALUES (?, ?) "
                        "ON CONFLICT (CDFILIAL) DO NOTHING"),
                    {filial, highest});
        }
    }
    // Each pass uses up one value of the counter. With the counter at 41 and number 42 already
    // stored, the first pass gets 42 and finds it in use, the second returns "0000000043", and the
    // counter stays at 43.
    for (;;) {
        QSqlQuery q =
            db.exec(QStringLiteral("UPDATE NUMORCAFILIAL SET NRULTORCAEVENTO = NRULTORCAEVENTO + 1 "
                                   "WHERE CDFILIAL = ? RETURNING NRULTORCAEVENTO"),
                    {filial});
        // The row was found or inserted just above, so its absence is a database error and not
        // something the user can correct.
        if (!q.next())
            throw DbError(QStringLiteral("contador de orçamentos da filial sem registro"));
        const qlonglong n = q.value(0).toLongLong();
        q.finish();
        // Ten digits are the width of NRORCAEVENTO. rightJustified pads but does not cut, so the
        // next value would come out with eleven.
        if (n > 9999999999LL)
            refuse(
                QStringLiteral("A numeração de orçamentos da filial %1 se esgotou.").arg(filial));
        // A number typed in by another program is skipped, not handed out twice.
        if (!numberInUse(n))
            return QString::number(n).rightJustified(10, QLatin1Char('0'));
    }
}

// --- SetConfirmar / SetObsExt / SetDeletar -----------------------------------------

QString trimmedAt(const dataset::Row& row, int i) {
    // A column the packet does not carry has index -1 and reads as empty text, as does a position
    // beyond the end of the row.
    return i < 0 || i >= row.size() ? QString() : row.at(i).toString().trimmed();
}

// Blanks at the ends are ignored, so "10 " against "10" is no change, and a column the packet
// lacks never counts as changed. Null against empty text does count, unlike in sameValue of
// changes.cpp, which treats the two as equal.
bool changedAt(const dataset::Change& c, int i) {
    if (i < 0 || i >= c.newValues.size() || i >= c.oldValues.size())
        return false;
    const QVariant& o = c.oldValues.at(i);
    const QVariant& n = c.newValues.at(i);
    if (o.isNull() || n.isNull())
        return o.isNull() != n.isNull();
    return o.toString().trimmed() != n.toString().trimmed();
}

// A line whose unit price the confirmation changes holds the price it was
// given, the hall's share (of a spread before) no longer inside it; a budget
// whose product price base changes was re-priced on the screen, and the hall
// value kept for it is spread again over the new prices.
void keepSpreadHallValue(Db& db, const std::optional<dataset::ChangePacket>& header,
                         const std::optional<dataset::ChangePacket>& items) {
    if (items) {
        const int f = items->indexOf(QStringLiteral("CDFILIAL"));
        const int n = items->indexOf(QStringLiteral("NRORCAEVENTO"));
        const int s = items->indexOf(QStringLiteral("NRSEQORCAEVE"));
        const int i = items->indexOf(QStringLiteral("NRITEMORCEVE"));
        const int price = items->indexOf(QStringLiteral("VRITEMORCEVE"));
        // The key is taken from the new values because applyChanges has already run: a line moved
        // to another key is stored under the new one. Clients cannot reset VRSALAITOREV
        // themselves, as itemTable lists it as display only.
        for (const dataset::Change& c : items->changes)
            if (c.op == dataset::Change::Op::Update && changedAt(c, price))
                db.exec(QStringLiteral("UPDATE ITEMORCAEVENTO SET VRSALAITOREV = 0 WHERE "
                                       "CDFILIAL = ? AND NRORCAEVENTO = ? AND NRSEQORCAEVE = ? "
                                       "AND NRITEMORCEVE = ?"),
                        {trimmedAt(c.newValues, f), trimmedAt(c.newValues, n),
                         trimmedAt(c.newValues, s), trimmedAt(c.newValues, i)});
    }
    // The header comes second on purpose: clearing the lines after the spread would wipe the
    // shares it had just given them.
    if (!header)
        return;
    const int f = header->indexOf(QStringLiteral("CDFILIAL"));
    const int n = header->indexOf(QStringLiteral("NRORCAEVENTO"));
    const int s = header->indexOf(QStringLiteral("NRSEQORCAEVE"));
    const int base = header->indexOf(QStringLiteral("CDPRECOBASE"));
    for (const dataset::Change& c : header->changes)
        if (c.op == dataset::Change::Op::Update && changedAt(c, base))
            pricing::spreadKeptHallValue(db, trimmedAt(c.newValues, f), trimmedAt(c.newValues, n),
                                         trimmedAt(c.newValues, s));
}

QJsonValue setConfirmar(CallContext& ctx, const Args& a) {
    // Header first: the details of a new budget need their header stored.
    const TableDef* tables[] = {&headerTable(), &itemTable(), &labourTable(), &observationTable(),
                                &hallTable()};
    // The index is both the argument position and the place in tables, so the two orders must stay
    // the same. A null packet leaves its table alone. An exception ends the loop without undoing
    // the tables before it, so the call relies on one transaction round the whole of it.
    for (int i = 0; i < 5; ++i)
        if (const auto& p = a.packet(i))
            applyChanges(ctx.db, *tables[i], *p);
    // Needs the new prices and keys to be stored already, so it cannot move ahead of the loop.
    keepSpreadHallValue(ctx.db, a.packet(0), a.packet(1));
    return QJsonValue::Null;
}

QJsonValue setObsExt(CallContext& ctx, const Args& a) {
    if (const auto& p = a.packet(0))
        applyChanges(ctx.db, observationTable(), *p);
    return QJsonValue::Null;
}

QJsonValue setDeletar(CallContext& ctx, const Args& a) {
    // Argument positions: 0 header, 1 lines, 2 kind, 3 labour, 4 unused, 5 halls.
    const QString kind = a.text(2).trimmed();
    // The kind picks the one position that may hold a packet, and its table. Kind "2" takes
    // position 1; a packet also at position 3 is refused, and the message counts from one:
    // "posição 2", "argumento 4".
    int position = -1;
    const TableDef* table = nullptr;
    // Deleting through the header table also removes the budget's lines, labour, halls and
    // observation, which applyChanges does itself; the other kinds touch only their own table.
    if (kind == QLatin1String("6")) {
        position = 0;
        table = &headerTable();
    } else if (kind == QLatin1String("2")) {
        position = 1;
        table = &itemTable();
    } else if (kind == QLatin1String("3")) {
        position = 3;
        table = &labourTable();
    } else if (kind == QLatin1String("1")) {
        position = 5;
        table = &hallTable();
    } else {
        badParams(QStringLiteral("Tipo de exclusão desconhecido: \"%1\" (use 6, 2, 3 ou 1).")
                      .arg(kind.left(10)));
    }
    // A packet in another position would be silently dropped; refuse it so the
    // caller does not take it for stored.
    for (int i : {0, 1, 3, 4, 5})
        if (i != position && a.packet(i))
            badParams(
                QStringLiteral("SetDeletar do tipo %1 recebe apenas o pacote da posição %2; o "
                               "argumento %3 deve ser null.")
                    .arg(kind)
                    .arg(position + 1)
                    .arg(i + 1));
    // What happens to a row comes from the operation recorded in the packet; the kind only chooses
    // the table. A null packet is accepted and does nothing.
    if (const auto& p = a.packet(position))
        applyChanges(ctx.db, *table, *p);
    return QJsonValue::Null;
}

} // namespace

// One pass fills both maps. Lines of 100 without option, 50 with "a", 30 with "A" and 20 with "B",
// all in one group, give that group 200, option "a" 80 + 100 = 180 and option "B" 20 + 100 = 120.
LineSums sumLines(const dataset::DataPacket& lines) {
    const int iQt = lines.indexOf(QStringLiteral("QTITEMORCEVE"));
    const int iVr = lines.indexOf(QStringLiteral("VRITEMORCEVE"));
    const int iDesc = lines.indexOf(QStringLiteral("VRDESCITOREV"));
    const int iAcre = lines.indexOf(QStringLiteral("VRACREITOREV"));
    const int iTot = lines.indexOf(QStringLiteral("CDGRTOTAPROD"));
    const int iOpc = lines.indexOf(QStringLiteral("NROPCAITOREV"));
    // A missing field or a null value counts as 0, so a line without discount or surcharge needs
    // no special case.
    auto num = [](const dataset::Row& r, int i) -> long double {
        return i < 0 || r.at(i).isNull() ? 0.0L : static_cast<long double>(r.at(i).toDouble());
    };
    // Keyed case-insensitively, shown with the spelling of the first line.
    QMap<QString, std::pair<QString, double>> groups, options;
    long double common = 0;
    for (const auto& r : lines.rows) {
        const double total = lineTotal(num(r, iQt), num(r, iVr), num(r, iDesc), num(r, iAcre));
        const QString group = iTot < 0 ? QString() : r.at(iTot).toString();
        auto& g = groups[group.toUpper()];
        // A null first marks an entry just created. A null group is stored as empty but not null
        // text, so that later lines do not take the entry for a new one.
        if (g.first.isNull())
            g.first = group.isNull() ? QLatin1String("") : group;
        g.second = total + g.second;
        const QString option = iOpc < 0 ? QString() : r.at(iOpc).toString();
        if (option.trimmed().isEmpty()) {
            // Kept apart until the pass is over, because an option may first appear after the
            // common lines that belong to it.
            common += total;
        } else {
            auto& o = options[option.toUpper()];
            if (o.first.isNull())
                o.first = option;
            o.second = total + o.second;
        }
    }
    LineSums s;
    s.totalizacao.fields = layout::totalizacao();
    s.opcao.fields = layout::opcao();
    // QMap iterates in key order, so the records come out sorted by upper-case code, with lines
    // without a group first.
    for (const auto& g : groups)
        s.totalizacao.rows.append({g.first, g.second});
    for (const auto& o : options)
        s.opcao.rows.append(
            {o.first, static_cast<double>(static_cast<long double>(o.second) + common)});
    return s;
}

double lineTotal(long double qt, long double vr, long double desc, long double acre) {
    using dataset::roundDecimal;
    return static_cast<double>(roundDecimal(qt * roundDecimal(vr, 2) - desc + acre, 2));
}

// The kinds listed for a method must match, position by position, the a.text(n) and a.packet(n)
// calls in its handler.
void registerBudgetMethods(MethodRegistry& r) {
    using K = ArgKind;
    r.add(QStringLiteral("GetOrcamento"),
          // The guest bounds travel as typed, but a number is read the same way.
          {K::Text, K::Text, K::Text, K::Text, K::Text, K::TextOrNumber, K::TextOrNumber, K::Text},
          Access::Read, getOrcamento);
    r.add(QStringLiteral("GetItemProd"), {K::Text, K::Text, K::Text}, Access::Read, getItemProd);
    r.add(QStringLiteral("GetGeral"), {K::Text, K::Text, K::Text}, Access::Read, getGeral);
    r.add(QStringLiteral("GetTipo"), {K::Text}, Access::Read, getTipo);
    // Registered as a write despite its name, since it advances the branch's counter.
    r.add(QStringLiteral("GetPrxOrcamento"), {K::Text}, Access::Write, getPrxOrcamento);
    r.add(QStringLiteral("SetConfirmar"), {K::Packet, K::Packet, K::Packet, K::Packet, K::Packet},
          Access::Write, setConfirmar);
    r.add(QStringLiteral("SetObsExt"), {K::Packet}, Access::Write, setObsExt);
    // Position 4 is declared although setDeletar refuses a packet there; dropping it would shift
    // the halls from position 5.
    r.add(QStringLiteral("SetDeletar"),
          {K::Packet, K::Packet, K::Text, K::Packet, K::Packet, K::Packet}, Access::Write,
          setDeletar);
}

} // namespace eventos::server

// The budget methods against the real server on the demo data, through the
// wire format only. Built once per back end (see CMakeLists.txt).
#include "tests/server/server_fixture.h"

#include <QJsonDocument>
#include <QSet>
#include <QSqlQuery>

#include <functional>
#include <future>
#include <thread>

using namespace eventos::servertest;
using eventos::dataset::Change;
using eventos::dataset::ChangePacket;
using eventos::dataset::DataPacket;
using eventos::dataset::Row;

namespace {

// Keeps the packet's own order, so comparing the result with a literal list checks the position of
// every column as well as its presence.
QStringList fieldNames(const DataPacket& p) {
    QStringList n;
    for (const auto& f : p.fields)
        n << f.name;
    return n;
}

// One entry per row in the order delivered, so a comparison also pins the sort order. The trim
// drops the blanks a fixed-width column may be padded with, and a null comes out as an empty text.
QStringList column(const DataPacket& p, const QString& field) {
    QStringList v;
    for (int r = 0; r < p.rows.size(); ++r)
        v << value(p, r, field).toString().trimmed();
    return v;
}

// The key of a budget as the read methods take it: branch, number and the sequence "00", the same
// sequence newHeader and storeBudget write. A budget stored under another sequence would not be
// found with these arguments.
QJsonArray budgetArgs(const QString& filial, const QString& nr) {
    return {filial, nr, "00"};
}

// An object without a code gives 0, which no refusal uses, so a missing error cannot pass for one
// of the negative codes the tests expect.
int errorCode(const QJsonObject& error) {
    return error.value("code").toInt();
}

// A new header in the layout GetOrcamento delivers (display fields included).
Row newHeader(const DataPacket& list, const QString& filial, const QString& nr, double guests) {
    // Row index -1 names no delivered row to start from, so the values a header needs are all
    // listed here. NMTIPOEVENTO is only a display text: the server must drop it and deliver the
    // name that belongs to type 002. The title holds a semicolon and quotes, which would break a
    // statement that had the value pasted into its text.
    return rowWith(list, -1,
                   {{"CDFILIAL", filial},
                    {"NRORCAEVENTO", nr},
                    {"NRSEQORCAEVE", "00"},
                    {"CDTIPOEVENTO", "002"},
                    {"CDTPSERVEVEN", "002"},
                    {"QTCONVORCEVE", guests},
                    {"CDPRECOBASE", "01"},
                    {"CDPREBAMOBRA", "01"},
                    {"CDTPRECEOREV", "01"},
                    {"IDTPORCAEVEN", "O"},
                    {"IDORCAPADRAO", "S"},
                    {"CDOPEINCOREV", "ANA"},
                    {"DTINCLORCEVE", QDateTime(QDate(2026, 12, 18), QTime(14, 5))},
                    {"NMTIPOEVENTO", "ignorado pelo servidor"},
                    {"DSTITUORCEVE", "Orçamento de teste; com 'aspas'"}});
}

} // namespace

// The helpers go through the server's own methods, except count, which looks into the database
// directly. Several tests rely on starting from untouched demo data: branch 0001 ends at budget 4,
// so the next number is expected to be 5, and a budget left behind by another test would shift
// that.
class Budget : public ServerTest {
  protected:
    // Reads the list with every filter lifted: the three "T" arguments stand for any service type,
    // any event type and any number of guests. Only the header packet is kept; the parameters in
    // position 1 are dropped.
    DataPacket list(const QString& filial = "0001") {
        return packetAt(rpc().result("GetOrcamento", {filial, "", "T", "", "T", "", "", "T"}), 0);
    }
    // Also serves as a source of the line layout: a change packet for a new budget is built from
    // the fields of a budget that already exists.
    DataPacket items(const QString& filial, const QString& nr) {
        return packetAt(rpc().result("GetItemProd", budgetArgs(filial, nr)), 0);
    }
    // Every call uses up a number, whether or not a budget is then stored under it. Call it once
    // per budget and keep the result.
    QString nextNumber(const QString& filial = "0001") {
        return rpc().result("GetPrxOrcamento", {filial}).toString();
    }
    // Stores a new header with the given lines (each: quantity, unit price,
    // discount, surcharge, totalisation group, option).
    QString
    storeBudget(const QList<std::tuple<double, double, double, double, QString, QString>>& lines) {
        const QString nr = nextNumber();
        const DataPacket header = list();
        ChangePacket h = changesFor(header);
        h.changes.append({Change::Op::Insert, {}, newHeader(header, "0001", nr, 100)});
        // Demo budget 1 lends only its field layout here. The rows are built with index -1, so
        // none of its values get into the new budget.
        const DataPacket lineLayout = items("0001", "0000000001");
        ChangePacket l = changesFor(lineLayout);
        int n = 0;
        // Lines are numbered in the order given, from 0000000001 on, ten digits with leading
        // zeros. A discount or surcharge of 0 is sent as null, so the server's sums have to cope
        // with null amounts as well as with numbers.
        for (const auto& [qt, vr, desc, acre, tot, opc] : lines)
            l.changes.append(
                {Change::Op::Insert,
                 {},
                 rowWith(lineLayout, -1,
                         {{"CDFILIAL", "0001"},
                          {"NRORCAEVENTO", nr},
                          {"NRSEQORCAEVE", "00"},
                          {"NRITEMORCEVE", QString::number(++n).rightJustified(10, '0')},
                          {"CDPRODUTO", "0000000001"},
                          {"QTITEMORCEVE", qt},
                          {"VRITEMORCEVE", vr},
                          {"VRDESCITOREV", desc == 0 ? QVariant() : QVariant(desc)},
                          {"VRACREITOREV", acre == 0 ? QVariant() : QVariant(acre)},
                          {"CDGRTOTAPROD", tot},
                          {"NROPCAITOREV", opc}})});
        // The five positions are header, product lines, labour, observation and halls; a null
        // means there is nothing to change in that part. Header and lines go in one call because a
        // line whose budget does not exist is refused.
        rpc().result("SetConfirmar",
                     {toJson(h), toJson(l), QJsonValue(), QJsonValue(), QJsonValue()});
        return nr;
    }
    // Reads the tables past the server, so a wrong answer from a read method cannot hide rows that
    // were left behind or lost. The table name is put into the text because a placeholder can only
    // stand for a value; pass fixed names only.
    int count(const QString& table, const QString& nr, const QString& filial = "0001") {
        QSqlQuery q(db_->sql());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CDFILIAL = ? AND NRORCAEVENTO = ?")
                      .arg(table));
        q.addBindValue(filial);
        q.addBindValue(nr);
        // Fails loudly instead of returning 0, since 0 is exactly what many callers expect to see
        // after a delete or a refused call.
        if (!q.exec() || !q.next())
            throw std::runtime_error("contagem falhou");
        return q.value(0).toInt();
    }
};

TEST_F(Budget, ListDeliversTheHeaderFieldsInOrder) {
    const QJsonValue reply = rpc().result("GetOrcamento", {"0001", "", "T", "", "T", "", "", "T"});
    ASSERT_TRUE(reply.isArray());
    // Position 0 holds the budgets and position 1 the parameters of the branch.
    ASSERT_EQ(2, reply.toArray().size());
    const DataPacket l = packetAt(reply, 0);
    const QStringList expected = {"CDFILIAL",       "NRORCAEVENTO", "CDTIPOEVENTO", "CDTPSERVEVEN",
                                  "QTCONVORCEVE",   "CDPRECOBASE",  "NMTPSERVEVEN", "NMTIPOEVENTO",
                                  "DSPRECOBASE",    "CDPREBAMOBRA", "CDTPRECEOREV", "NMTPRECEOREV",
                                  "CDPREBAMOBRA_1", "NRSEQORCAEVE", "VRSALAORCEVE", "VRDESCORCEVE",
                                  "IDTPORCAEVEN",   "CDVENDEDOR",   "CDOPEINCOREV", "DTINCLORCEVE",
                                  "CDALTEORCEVE",   "IDORCAPADRAO", "CDOPEJUSTORC", "QTHREVENTO",
                                  "DSTITUORCEVE",   "NRVERSORCEVE", "VRSALDIORCEVE"};
    EXPECT_EQ(expected, fieldNames(l));
    // Index 13 is NRSEQORCAEVE and index 19 is DTINCLORCEVE in the list above. Whoever adds or
    // moves a field there has to move these two numbers along.
    EXPECT_EQ(eventos::dataset::FieldType::Fixed, l.fields[13].type);
    EXPECT_EQ(eventos::dataset::FieldType::DateTime, l.fields[19].type);
    EXPECT_EQ(QStringList({"0000000001", "0000000002", "0000000003", "0000000004"}),
              column(l, "NRORCAEVENTO"));
    const int r = findRow(l, "NRORCAEVENTO", "0000000001");
    EXPECT_EQ("Casamento", value(l, r, "NMTIPOEVENTO").toString());
    EXPECT_EQ("Buffet completo", value(l, r, "NMTPSERVEVEN").toString());
    EXPECT_EQ("Tabela padrão", value(l, r, "DSPRECOBASE").toString());
    EXPECT_EQ("00", value(l, r, "NRSEQORCAEVE").toString());
    EXPECT_EQ(150.0, value(l, r, "QTCONVORCEVE").toDouble());
    EXPECT_EQ(QDateTime(QDate(2025, 3, 10), QTime(9, 30)),
              value(l, r, "DTINCLORCEVE").toDateTime());

    // The parameters depend on the branch asked for, not on the budgets: a single row, whose
    // IDORIGPRUNITORE is "P" for branch 0001 and, further down, "C" for branch 0002.
    const DataPacket params = packetAt(reply, 1);
    EXPECT_EQ(QStringList({"QTDIAVALORCA", "CDMODPGMOBRA", "CDPREBAMOBRA", "DSPRECOBASE",
                           "DSMODPGTO", "CDGRPRODRELORCA", "CDGRPRODKITORCA", "CDGROPEPROPRAZO",
                           "VRPELIMITEOREV", "IDORIGPRUNITORE", "IDTPPRODPEDOREV", "CDTIPOCUSTO",
                           "DSPRECOBASEIT", "CDPBASEITEM"}),
              fieldNames(params));
    ASSERT_EQ(1, params.rows.size());
    EXPECT_EQ("P", value(params, 0, "IDORIGPRUNITORE").toString());
    EXPECT_EQ("Tabela padrão", value(params, 0, "DSPRECOBASEIT").toString());
    const DataPacket costParams =
        packetAt(rpc().result("GetOrcamento", {"0002", "", "T", "", "T", "", "", "T"}), 1);
    EXPECT_EQ("C", value(costParams, 0, "IDORIGPRUNITORE").toString());
}

// Arguments in order: branch, service codes, "T" for any service, event codes, "T" for any event,
// lowest and highest number of guests, "T" for any number. So "001,003" in the second place finds
// budgets 1 and 4 by their service, while the same codes in the fourth place find 1 and 3 by their
// event. An empty code list without its "T" matches nothing.
TEST_F(Budget, ListFiltersByCodeListsAndInclusiveGuestRange) {
    // Demo budgets of branch 0001: 1 (event 001, service 001, 150 guests),
    // 2 (002, 002, 80), 3 (003, 004, 320), 4 (004, 003, 50).
    struct {
        QJsonArray args;
        QStringList expected;
    } cases[] = {
        {{"0001", "001,003", "", "", "T", "", "", "T"}, {"0000000001", "0000000004"}},
        {{"0001", "", "T", "002", "", "", "", "T"}, {"0000000002"}},
        {{"0001", "", "T", " 001 , 003 ", "", "", "", "T"}, {"0000000001", "0000000003"}},
        {{"0001", "", "T", "", "T", "80", "150", ""}, {"0000000001", "0000000002"}},
        {{"0001", "", "T", "", "T", "81", "149", ""}, {}},
        // Bounds sent as JSON numbers read like the typed texts.
        {{"0001", "", "T", "", "T", 80, 150, ""}, {"0000000001", "0000000002"}},
        {{"0001", "", "T", "", "T", "150,0", "", ""}, {"0000000001", "0000000003"}},
        {{"0001", "", "T", "", "T", "80", "150", "T"},
         {"0000000001", "0000000002", "0000000003", "0000000004"}},
        {{"0001", "001,002", "", "001,002", "", "100", "500", ""}, {"0000000001"}},
        {{"0001", "", "", "", "T", "", "", "T"}, {}},
        {{"0001", "001') OR ('1'='1", "", "", "T", "", "", "T"}, {}},
        {{"0001", "001;DELETE FROM ORCAEVENTO", "", "", "T", "", "", "T"}, {}},
        {{"0002", "", "T", "", "T", "", "", "T"}, {"0000000001", "0000000002"}},
        {{"9999", "", "T", "", "T", "", "", "T"}, {}},
    };
    // The filters narrow each other: services 001,002 with events 001,002 leave budgets 1 and 2,
    // and 100 to 500 guests then drops number 2 with its 80. Both bounds are inclusive, as 80 to
    // 150 finds two budgets and 81 to 149 none. "150,0" is read with a decimal comma, and an empty
    // upper bound leaves the range open. Texts with SQL in them have to count as codes no budget
    // has.
    for (const auto& c : cases) {
        const DataPacket l = packetAt(rpc().result("GetOrcamento", c.args), 0);
        EXPECT_EQ(c.expected, column(l, "NRORCAEVENTO"))
            << QJsonDocument(c.args).toJson(QJsonDocument::Compact).constData();
    }
    EXPECT_EQ(4, list().rows.size()); // nothing was deleted by the texts above
    // Two kinds of refusal: -32000 for arguments of the right type whose content cannot be used,
    // such as a bound that is no number or an empty branch, and -32602, the invalid parameters
    // code of JSON-RPC, for a boolean where a bound belongs.
    EXPECT_EQ(-32000,
              errorCode(rpc().error("GetOrcamento", {"0001", "", "T", "", "T", "muitos", "", ""})));
    EXPECT_EQ(-32000, errorCode(rpc().error("GetOrcamento", {"", "", "T", "", "T", "", "", "T"})));
    EXPECT_EQ(-32602,
              errorCode(rpc().error("GetOrcamento", {"0001", "", "T", "", "T", true, "", ""})));
}

TEST_F(Budget, ItemProdDeliversLinesSumsLabourAndHallsByPosition) {
    // The client finds each part by its position: 0 lines, 1 sums per totalisation group, 2 sums
    // per option, 3 labour, 4 always null here, 5 halls. The null has to stay in the array, or the
    // halls would move up.
    const QJsonValue reply = rpc().result("GetItemProd", budgetArgs("0001", "0000000001"));
    ASSERT_EQ(6, reply.toArray().size());
    EXPECT_TRUE(reply.toArray().at(4).isNull());
    const DataPacket lines = packetAt(reply, 0);
    EXPECT_EQ(QStringList({"CDFILIAL",     "NRORCAEVENTO", "NRITEMORCEVE",    "CDPRODUTO",
                           "CDARVPROD",    "NMPRODUTO",    "CDSUBGRPRODREL",  "QTITEMORCEVE",
                           "SGUNIDADE",    "QTADICORCEVE", "VRITEMORCEVE",    "VRDESCITOREV",
                           "VRACREITOREV", "CDGRTOTAPROD", "NROPCAITOREV",    "IDITOREVPROD",
                           "CDOPLIBPRORE", "NRSEQORCAEVE", "CDGRUPPRODREL",   "NMSUBGRPROD",
                           "NRORDRELORCA", "IDORCAPADRAO", "NRORDEMPRODSERV", "IDTIPOPRODOREV",
                           "VRSALAITOREV"}),
              fieldNames(lines));
    ASSERT_EQ(10, lines.rows.size());
    EXPECT_EQ("1.01.0001", value(lines, 0, "CDARVPROD").toString());
    EXPECT_EQ("Coxinha de frango", value(lines, 0, "NMPRODUTO").toString());
    EXPECT_EQ("Salgados", value(lines, 0, "NMSUBGRPROD").toString());
    const int service = findRow(lines, "CDPRODUTO", "0000000023");
    EXPECT_EQ("S", value(lines, service, "IDTIPOPRODOREV").toString());

    // The sums, recomputed here from the delivered lines.
    QMap<QString, double> groups, options;
    // Collects the lines that carry no option. They belong to every option, so they are kept apart
    // and added to each one only at the comparison.
    double common = 0;
    for (int r = 0; r < lines.rows.size(); ++r) {
        // The unit price is rounded to cents before it is multiplied, and the line total is
        // rounded again. The order matters: 3 x 10.006 less 1.00 plus 0.50 gives 29.53 this way,
        // but 29.52 if only the total were rounded. A null discount or surcharge reads as 0.
        const double t =
            std::round((value(lines, r, "QTITEMORCEVE").toDouble() *
                            (std::round(value(lines, r, "VRITEMORCEVE").toDouble() * 100) / 100) -
                        value(lines, r, "VRDESCITOREV").toDouble() +
                        value(lines, r, "VRACREITOREV").toDouble()) *
                       100) /
            100;
        groups[value(lines, r, "CDGRTOTAPROD").toString()] += t;
        const QString o = value(lines, r, "NROPCAITOREV").toString();
        if (o.isEmpty())
            common += t;
        else
            options[o] += t;
    }
    const DataPacket tot = packetAt(reply, 1);
    EXPECT_EQ(QStringList({"CDGRTOTAPROD", "VRTOTAL"}), fieldNames(tot));
    // The loop below walks only the rows the server sent, so a group that is missing altogether
    // would go unnoticed without this comparison of sizes.
    ASSERT_EQ(groups.size(), tot.rows.size());
    for (int r = 0; r < tot.rows.size(); ++r)
        EXPECT_NEAR(groups.value(value(tot, r, "CDGRTOTAPROD").toString()),
                    value(tot, r, "VRTOTAL").toDouble(), 1e-6);
    // An option's total is what the customer would pay for lines when choosing it: its own lines
    // plus the common ones. The tolerance allows for adding the same doubles in a different order.
    const DataPacket opc = packetAt(reply, 2);
    EXPECT_EQ(QStringList({"NROPCAITOREV", "VRTOTAL"}), fieldNames(opc));
    EXPECT_EQ(QStringList({"1", "2"}), column(opc, "NROPCAITOREV"));
    for (int r = 0; r < opc.rows.size(); ++r)
        EXPECT_NEAR(options.value(value(opc, r, "NROPCAITOREV").toString()) + common,
                    value(opc, r, "VRTOTAL").toDouble(), 1e-6);

    const DataPacket labour = packetAt(reply, 3);
    EXPECT_EQ(QStringList({"NRTURNO", "DSTURNO", "CDARVPROD", "NMPRODUTO", "QTPRODMOBRA",
                           "CDGRTOTAPROD", "VRCOBRMOBRA", "CDFILIAL", "NRORCAEVENTO",
                           "NRSEQORCAEVE", "CDPRODUTO", "VRPAGOMOBRA"}),
              fieldNames(labour));
    EXPECT_EQ(3, labour.rows.size());
    EXPECT_EQ("Noite", value(labour, 0, "DSTURNO").toString());
    const DataPacket halls = packetAt(reply, 5);
    EXPECT_EQ(QStringList({"CDFILIAL", "NRORCAEVENTO", "NRSEQORCAEVE", "CDSALAOEVEN", "NMSALAOEVEN",
                           "VRCOBRSALAO"}),
              fieldNames(halls));
    ASSERT_EQ(1, halls.rows.size());
    EXPECT_EQ("Salão Cristal", value(halls, 0, "NMSALAOEVEN").toString());
}

TEST_F(Budget, SumsFollowTheScreensRebuild) {
    // In the third case group 001 takes 100 + 50 and group 002 takes 30, while option 1 is 100 +
    // 50 and option 2 is 100 + 30. In the last case 1.005 times 100 is slightly below 100.5 as a
    // double, so plain rounding would give 1.00 and a sum of 3.68; the expected 3.69 is 2.68 +
    // 1.01.
    struct {
        QList<std::tuple<double, double, double, double, QString, QString>> lines;
        QMap<QString, double> groups;
        QMap<QString, double> options;
    } cases[] = {
        // Unit price rounded to cents first: 3 x 10,01 - 1,00 + 0,50.
        {{{3, 10.006, 1.0, 0.5, "001", ""}}, {{"001", 29.53}}, {}},
        {{{2.5, 4.0, 0, 0, "002", ""}}, {{"002", 10.0}}, {}},
        // Common line A, option lines B and C.
        {{{1, 100, 0, 0, "001", ""}, {1, 50, 0, 0, "001", "1"}, {1, 30, 0, 0, "002", "2"}},
         {{"001", 150}, {"002", 30}},
         {{"1", 150}, {"2", 130}}},
        // Half a cent rounds away from zero as the decimal reads: 2,675 -> 2,68.
        {{{1, 2.675, 0, 0, "003", ""}, {1, 1.005, 0, 0, "003", ""}}, {{"003", 3.69}}, {}},
    };
    for (const auto& c : cases) {
        // Each case gets a budget of its own, so the lines of one case never enter the sums of the
        // next.
        const QString nr = storeBudget(c.lines);
        const QJsonValue reply = rpc().result("GetItemProd", budgetArgs("0001", nr));
        const DataPacket tot = packetAt(reply, 1), opc = packetAt(reply, 2);
        ASSERT_EQ(c.groups.size(), tot.rows.size()) << nr.toStdString();
        for (int r = 0; r < tot.rows.size(); ++r)
            EXPECT_NEAR(c.groups.value(value(tot, r, "CDGRTOTAPROD").toString()),
                        value(tot, r, "VRTOTAL").toDouble(), 1e-9)
                << nr.toStdString();
        // Where no line has an option the packet must be empty: common lines alone do not make an
        // option row.
        ASSERT_EQ(c.options.size(), opc.rows.size()) << nr.toStdString();
        for (int r = 0; r < opc.rows.size(); ++r)
            EXPECT_NEAR(c.options.value(value(opc, r, "NROPCAITOREV").toString()),
                        value(opc, r, "VRTOTAL").toDouble(), 1e-9)
                << nr.toStdString();
    }
}

TEST_F(Budget, GeralDeliversLabourObservationAndHalls) {
    const QJsonValue reply = rpc().result("GetGeral", budgetArgs("0001", "0000000001"));
    // The positions differ from those of GetItemProd: labour is at 0, the observation at 3 and the
    // halls at 4, with nulls at 1 and 2.
    ASSERT_EQ(5, reply.toArray().size());
    EXPECT_TRUE(reply.toArray().at(1).isNull());
    EXPECT_TRUE(reply.toArray().at(2).isNull());
    EXPECT_EQ(3, packetAt(reply, 0).rows.size());
    const DataPacket obs = packetAt(reply, 3);
    EXPECT_EQ(QStringList({"CDFILIAL", "NRORCAEVENTO", "NRSEQORCAEVE", "TXOBSEXTOREV"}),
              fieldNames(obs));
    EXPECT_EQ(eventos::dataset::FieldType::Blob, obs.fields[3].type);
    ASSERT_EQ(1, obs.rows.size());
    EXPECT_TRUE(value(obs, 0, "TXOBSEXTOREV").toByteArray().contains("confirma"));
    EXPECT_EQ(1, packetAt(reply, 4).rows.size());
    // A budget without observation gives an empty set with its fields.
    const DataPacket none = packetAt(rpc().result("GetGeral", budgetArgs("0001", "0000000003")), 3);
    // The fields have to come even without rows, because the packet that inserts a first
    // observation is built from this layout.
    EXPECT_EQ(4, none.fields.size());
    EXPECT_TRUE(none.rows.isEmpty());
}

TEST_F(Budget, NextNumberCountsOnPerBranchAndRefusesUnknownBranches) {
    // Branch 0001 has four demo budgets and branch 0002 has two, so they go on at 5 and 3. The
    // second call gives 6 although nothing was stored under 5: the number is reserved by asking
    // for it, and one branch does not advance the other.
    EXPECT_EQ("0000000005", nextNumber("0001"));
    EXPECT_EQ("0000000006", nextNumber("0001"));
    EXPECT_EQ("0000000003", nextNumber("0002"));
    const QJsonObject e = rpc().error("GetPrxOrcamento", {"9999"});
    EXPECT_EQ(-32000, errorCode(e));
    EXPECT_TRUE(e.value("message").toString().contains("9999"));
}

TEST_F(Budget, NextNumberIsUniqueUnder32ConcurrentCallers) {
    std::vector<std::future<QStringList>> callers;
    for (int i = 0; i < 32; ++i)
        callers.push_back(std::async(std::launch::async, [this] {
            QStringList got;
            // Each thread opens its own client, so that the requests really overlap at the server
            // and no client object is shared between threads.
            RpcClient own(server_.port());
            for (int k = 0; k < 4; ++k)
                got << own.result("GetPrxOrcamento", {"0001"}).toString();
            return got;
        }));
    // A number handed out twice falls together in the set, so 32 callers with 4 numbers each must
    // leave exactly 128. get() also rethrows what a caller threw, which turns a failed request
    // into a failed test.
    QSet<QString> numbers;
    for (auto& c : callers)
        for (const QString& n : c.get())
            numbers.insert(n);
    EXPECT_EQ(128, numbers.size());
    // No gaps either: 5 .. 132.
    for (int n = 5; n < 5 + 128; ++n)
        EXPECT_TRUE(numbers.contains(QString::number(n).rightJustified(10, '0'))) << n;
}

TEST_F(Budget, NextNumberIsUniqueAcrossTwoServerProcesses) {
    ServerProcess second;
    // The second process works on the same database, which already holds the demo data, so it is
    // started without the demo option.
    second.start(db_->url(), /*demo=*/false);
    std::vector<std::future<QStringList>> callers;
    for (int i = 0; i < 16; ++i) {
        // Callers alternate between the servers, eight on each, and all ask for branch 0002. A
        // lock or counter kept in the memory of one process would pass the test above but hand out
        // duplicates here. The port is captured by value because the variable ends with each turn
        // of the loop.
        const int port = i % 2 ? server_.port() : second.port();
        callers.push_back(std::async(std::launch::async, [port] {
            QStringList got;
            RpcClient own(port);
            for (int k = 0; k < 4; ++k)
                got << own.result("GetPrxOrcamento", {"0002"}).toString();
            return got;
        }));
    }
    QSet<QString> numbers;
    for (auto& c : callers)
        for (const QString& n : c.get())
            numbers.insert(n);
    EXPECT_EQ(64, numbers.size());
    second.stop();
}

TEST_F(Budget, ConfirmStoresANewBudgetWithAllItsParts) {
    const QString nr = nextNumber();
    const DataPacket header = list();
    ChangePacket h = changesFor(header);
    h.changes.append({Change::Op::Insert, {}, newHeader(header, "0001", nr, 90)});
    const DataPacket lineLayout = items("0001", "0000000001");
    ChangePacket l = changesFor(lineLayout);
    // Row 0 of demo budget 1 is copied and given the new number and a quantity of 7. The product
    // name sent along is false on purpose: reading the line back must give the name of the product
    // itself.
    l.changes.append({Change::Op::Insert,
                      {},
                      rowWith(lineLayout, 0,
                              {{"NRORCAEVENTO", nr},
                               {"NMPRODUTO", "nome que só a tela mostra"},
                               {"QTITEMORCEVE", 7.0}})});
    const QJsonValue geral = rpc().result("GetGeral", budgetArgs("0001", "0000000001"));
    const DataPacket labourLayout = packetAt(geral, 0), obsLayout = packetAt(geral, 3),
                     hallLayout = packetAt(geral, 4);
    ChangePacket m = changesFor(labourLayout);
    m.changes.append({Change::Op::Insert, {}, rowWith(labourLayout, 0, {{"NRORCAEVENTO", nr}})});
    // The text holds the bytes 0x01 and 0xFF, which are not valid as UTF-8 text. They come back
    // unchanged only if the column is treated as bytes from the packet to the database and back.
    ChangePacket o = changesFor(obsLayout);
    o.changes.append(
        {Change::Op::Insert,
         {},
         rowWith(obsLayout, 0,
                 {{"NRORCAEVENTO", nr}, {"TXOBSEXTOREV", QByteArray("<p>olá</p>\x01\xff")}})});
    ChangePacket s = changesFor(hallLayout);
    s.changes.append({Change::Op::Insert,
                      {},
                      rowWith(hallLayout, 0, {{"NRORCAEVENTO", nr}, {"VRCOBRSALAO", 1234.56}})});
    // All five parts go in one call, and success is answered with null; there is no row count or
    // number to read from the reply.
    EXPECT_TRUE(rpc()
                    .result("SetConfirmar", {toJson(h), toJson(l), toJson(m), toJson(o), toJson(s)})
                    .isNull());

    const DataPacket stored = list();
    const int r = findRow(stored, "NRORCAEVENTO", nr);
    ASSERT_GE(r, 0);
    EXPECT_EQ("Aniversário",
              value(stored, r, "NMTIPOEVENTO").toString()); // joined, not the sent text
    EXPECT_EQ("Orçamento de teste; com 'aspas'", value(stored, r, "DSTITUORCEVE").toString());
    EXPECT_EQ(QDateTime(QDate(2026, 12, 18), QTime(14, 5)),
              value(stored, r, "DTINCLORCEVE").toDateTime());
    const QJsonValue reply = rpc().result("GetItemProd", budgetArgs("0001", nr));
    const DataPacket lines = packetAt(reply, 0);
    ASSERT_EQ(1, lines.rows.size());
    EXPECT_EQ("Coxinha de frango", value(lines, 0, "NMPRODUTO").toString());
    EXPECT_EQ(7.0, value(lines, 0, "QTITEMORCEVE").toDouble());
    EXPECT_EQ(1, packetAt(reply, 3).rows.size());
    EXPECT_EQ(1234.56, value(packetAt(reply, 5), 0, "VRCOBRSALAO").toDouble());
    const DataPacket obs = packetAt(rpc().result("GetGeral", budgetArgs("0001", nr)), 3);
    EXPECT_EQ(QByteArray("<p>olá</p>\x01\xff"), value(obs, 0, "TXOBSEXTOREV").toByteArray());
}

TEST_F(Budget, ConfirmIsAllOrNothingWhenTheLastPacketFails) {
    const QString nr = nextNumber();
    const DataPacket header = list();
    ChangePacket h = changesFor(header);
    h.changes.append({Change::Op::Insert, {}, newHeader(header, "0001", nr, 90)});
    const DataPacket lineLayout = items("0001", "0000000001");
    ChangePacket l = changesFor(lineLayout);
    l.changes.append({Change::Op::Insert, {}, rowWith(lineLayout, 0, {{"NRORCAEVENTO", nr}})});
    // The halls are the last of the five positions. Putting the fault there means that valid
    // header and line changes come before it and would remain if the parts were stored separately.
    const DataPacket hallLayout =
        packetAt(rpc().result("GetGeral", budgetArgs("0001", "0000000001")), 4);
    struct {
        const char* what;
        ChangePacket halls;
        int code;
    } cases[] = {
        {"hall without budget number", changesFor(hallLayout), -32000},
        {"hall with an unknown field", changesFor(hallLayout), -32602},
        {"hall already deleted by someone else", changesFor(hallLayout), -32001},
    };
    cases[0].halls.changes.append(
        {Change::Op::Insert, {}, rowWith(hallLayout, 0, {{"NRORCAEVENTO", ""}})});
    // The packet declares a field the table does not have, and the row gets one value more to
    // match. The lengths agree, so it is the unknown name that is refused and not a malformed row.
    cases[1].halls.fields.append({"VRINVENTADO", eventos::dataset::FieldType::Float, 0});
    Row extra = rowWith(hallLayout, 0, {{"NRORCAEVENTO", nr}});
    extra.append(1.0);
    cases[1].halls.changes.append({Change::Op::Insert, {}, extra});
    // Asks to delete hall 004 from demo budget 1. No stored row matches it, and a delete that
    // finds nothing counts as a conflict with another user, not as success.
    cases[2].halls.changes.append(
        {Change::Op::Delete, rowWith(hallLayout, 0, {{"CDSALAOEVEN", "004"}}), {}});
    // The same header and line packets are sent in every case and once more after the loop. That
    // works only because nothing of a refused call stays: a header left behind would make the next
    // attempt a duplicate.
    for (const auto& c : cases) {
        const QJsonObject e = rpc().error(
            "SetConfirmar", {toJson(h), toJson(l), QJsonValue(), QJsonValue(), toJson(c.halls)});
        EXPECT_EQ(c.code, errorCode(e)) << c.what;
        EXPECT_FALSE(e.value("message").toString().isEmpty()) << c.what;
        EXPECT_EQ(0, count("ORCAEVENTO", nr)) << c.what;
        EXPECT_EQ(0, count("ITEMORCAEVENTO", nr)) << c.what;
    }
    // The same call without the faulty packet goes through.
    rpc().result("SetConfirmar", {toJson(h), toJson(l), QJsonValue(), QJsonValue(), QJsonValue()});
    EXPECT_EQ(1, count("ORCAEVENTO", nr));
    EXPECT_EQ(1, count("ITEMORCAEVENTO", nr));
}

TEST_F(Budget, SecondEditorOfTheSameLineGetsAConflict) {
    const DataPacket lines = items("0001", "0000000001");
    // Both editors read the same line; the first saves a new quantity.
    ChangePacket first = changesFor(lines);
    // An update carries the row as it was read and the row as it should be. The old values are
    // what the server uses to notice that someone else was faster.
    first.changes.append(
        {Change::Op::Update, lines.rows[0], rowWith(lines, 0, {{"QTITEMORCEVE", 9.0}})});
    rpc().result("SetConfirmar",
                 {QJsonValue(), toJson(first), QJsonValue(), QJsonValue(), QJsonValue()});
    // The check goes by the fields changed, not by the whole line. The second editor still
    // believes the old quantity, so changing it from there is refused, while a discount on the
    // same line is accepted although its packet carries the stale quantity too.
    struct {
        const char* what;
        std::map<QString, QVariant> change;
        bool conflict;
    } cases[] = {
        {"same field changed from the stale value", {{"QTITEMORCEVE", 4.0}}, true},
        {"another field of the changed line", {{"VRDESCITOREV", 5.0}}, false},
    };
    for (const auto& c : cases) {
        ChangePacket second = changesFor(lines);
        second.changes.append({Change::Op::Update, lines.rows[0], rowWith(lines, 0, c.change)});
        // Uses call and not result or error, because one case has to succeed and the other has to
        // fail; the whole reply is looked at afterwards.
        const QJsonObject reply =
            rpc().call("SetConfirmar",
                       {QJsonValue(), toJson(second), QJsonValue(), QJsonValue(), QJsonValue()});
        if (c.conflict) {
            EXPECT_EQ(-32001, reply.value("error").toObject().value("code").toInt()) << c.what;
            EXPECT_TRUE(reply.value("error").toObject().value("message").toString().contains(
                "outro usuário"))
                << c.what;
        } else {
            EXPECT_TRUE(reply.contains("result")) << c.what;
        }
    }
    const DataPacket after = items("0001", "0000000001");
    // Both edits have to be there: the 9 of the first editor and the 5 of the second. If the
    // server wrote back the whole row, the accepted discount would also restore the old quantity.
    EXPECT_EQ(9.0, value(after, 0, "QTITEMORCEVE").toDouble());
    EXPECT_EQ(5.0, value(after, 0, "VRDESCITOREV").toDouble());
    // A delete of a line someone else already deleted is a conflict too.
    ChangePacket del = changesFor(lines);
    del.changes.append(
        {Change::Op::Delete, rowWith(lines, 0, {{"NRITEMORCEVE", "0000000099"}}), {}});
    EXPECT_EQ(-32001,
              errorCode(rpc().error("SetDeletar", {QJsonValue(), toJson(del), "2", QJsonValue(),
                                                   QJsonValue(), QJsonValue()})));
}

TEST_F(Budget, PacketsWithUnknownFieldsOrIncompleteKeysStoreNothing) {
    const DataPacket lines = items("0001", "0000000002");
    struct {
        const char* what;
        std::function<ChangePacket()> make;
        int code;
    } cases[] = {
        {"unknown field",
         [&] {
             // The added name must be refused as unknown before it can become part of a statement.
             // Old and new row both get a value for it, so the packet is consistent in itself.
             ChangePacket p = changesFor(lines);
             p.fields.append({"DROP TABLE", eventos::dataset::FieldType::String, 5});
             Row r = lines.rows[0];
             r.append("x");
             p.changes.append({Change::Op::Update, lines.rows[0] + Row{"x"}, r});
             return p;
         },
         -32602},
        {"line without branch",
         [&] {
             ChangePacket p = changesFor(lines);
             p.changes.append(
                 {Change::Op::Insert,
                  {},
                  rowWith(lines, 0, {{"CDFILIAL", ""}, {"NRITEMORCEVE", "0000000050"}})});
             return p;
         },
         -32000},
        {"line of a budget that does not exist",
         [&] {
             ChangePacket p = changesFor(lines);
             p.changes.append(
                 {Change::Op::Insert, {}, rowWith(lines, 0, {{"NRORCAEVENTO", "0000009999"}})});
             return p;
         },
         -32000},
        {"text longer than its column",
         [&] {
             // The packet declares a wider field than the column holds.
             ChangePacket p = changesFor(lines);
             // With the width raised to 40 the packet's own description allows the text, so the
             // refusal has to come from the real column.
             p.fields[lines.indexOf("CDOPLIBPRORE")].size = 40;
             p.changes.append(
                 {Change::Op::Insert,
                  {},
                  rowWith(lines, 0,
                          {{"NRITEMORCEVE", "0000000051"}, {"CDOPLIBPRORE", QString(40, 'X')}})});
             return p;
         },
         -32000},
    };
    for (const auto& c : cases) {
        // A valid change first, so a partial write would show.
        ChangePacket p = c.make();
        // This change is fine by itself and is put in front of the faulty one, so it would be
        // applied first. Only the case with the unknown field has a wider packet; there the loop
        // fills the rows up to the same length.
        Change valid{Change::Op::Update, lines.rows[1],
                     rowWith(lines, 1, {{"QTITEMORCEVE", 77.0}})};
        while (valid.newValues.size() < p.fields.size()) {
            valid.oldValues.append("x");
            valid.newValues.append("x");
        }
        p.changes.prepend(valid);
        EXPECT_EQ(c.code,
                  errorCode(rpc().error("SetConfirmar", {QJsonValue(), toJson(p), QJsonValue(),
                                                         QJsonValue(), QJsonValue()})))
            << c.what;
        // Compares with the quantity read before the first case, so a 77 left by any of them shows
        // up at once.
        EXPECT_EQ(value(lines, 1, "QTITEMORCEVE").toDouble(),
                  value(items("0001", "0000000002"), 1, "QTITEMORCEVE").toDouble())
            << c.what;
    }
    EXPECT_EQ(5, count("ITEMORCAEVENTO", "0000000002"));
}

TEST_F(Budget, DeleteKindsRemoveWhatTheirPacketSays) {
    const QJsonValue before = rpc().result("GetItemProd", budgetArgs("0001", "0000000001"));
    const DataPacket lines = packetAt(before, 0), labour = packetAt(before, 3),
                     halls = packetAt(before, 5);

    // The third argument is the kind, and it decides which packet is read: "2" the lines in
    // position 1, "3" the labour in position 3, "1" the halls in position 5 and "6" the header in
    // position 0.
    ChangePacket l = changesFor(lines);
    l.changes.append({Change::Op::Delete, lines.rows[2], {}});
    rpc().result("SetDeletar",
                 {QJsonValue(), toJson(l), "2", QJsonValue(), QJsonValue(), QJsonValue()});
    EXPECT_EQ(lines.rows.size() - 1, count("ITEMORCAEVENTO", "0000000001"));

    ChangePacket m = changesFor(labour);
    m.changes.append({Change::Op::Delete, labour.rows[0], {}});
    rpc().result("SetDeletar",
                 {QJsonValue(), QJsonValue(), "3", toJson(m), QJsonValue(), QJsonValue()});
    EXPECT_EQ(labour.rows.size() - 1, count("MAOOBRAORCAEVE", "0000000001"));

    ChangePacket s = changesFor(halls);
    s.changes.append({Change::Op::Delete, halls.rows[0], {}});
    rpc().result("SetDeletar",
                 {QJsonValue(), QJsonValue(), "1", QJsonValue(), QJsonValue(), toJson(s)});
    EXPECT_EQ(0, count("SALAOORCAEVE", "0000000001"));

    // Kind "6": the header takes the rest of the budget along.
    const DataPacket headers = list();
    // The headers are read only after the three deletions above. Each of those changed the budget,
    // and a header read earlier would be refused as out of date.
    ChangePacket h = changesFor(headers);
    h.changes.append(
        {Change::Op::Delete, headers.rows[findRow(headers, "NRORCAEVENTO", "0000000001")], {}});
    rpc().result("SetDeletar",
                 {toJson(h), QJsonValue(), "6", QJsonValue(), QJsonValue(), QJsonValue()});
    for (const char* table :
         {"ORCAEVENTO", "ITEMORCAEVENTO", "MAOOBRAORCAEVE", "SALAOORCAEVE", "OBSORCAEVENTO"})
        EXPECT_EQ(0, count(table, "0000000001")) << table;
    EXPECT_EQ(5, count("ITEMORCAEVENTO", "0000000002")); // other budgets untouched

    // A packet in a position its kind does not read, or an unknown kind.
    ChangePacket l2 = changesFor(lines);
    // The line belongs to budget 2 but fits the layout taken from budget 1, since both come from
    // the same method. It is a row that exists, so if the server acted on it the count at the end
    // would drop to 4.
    l2.changes.append(
        {Change::Op::Delete,
         packetAt(rpc().result("GetItemProd", budgetArgs("0001", "0000000002")), 0).rows[0],
         {}});
    // Kind "3" reads labour from position 3 while the packet is in position 1. The call must fail,
    // because ignoring the packet would let the client believe the line was deleted.
    EXPECT_EQ(-32602,
              errorCode(rpc().error("SetDeletar", {QJsonValue(), toJson(l2), "3", QJsonValue(),
                                                   QJsonValue(), QJsonValue()})));
    EXPECT_EQ(-32602,
              errorCode(rpc().error("SetDeletar", {QJsonValue(), toJson(l2), "9", QJsonValue(),
                                                   QJsonValue(), QJsonValue()})));
    EXPECT_EQ(5, count("ITEMORCAEVENTO", "0000000002"));
}

TEST_F(Budget, ObservationChangesThroughItsOwnCall) {
    const DataPacket obs = packetAt(rpc().result("GetGeral", budgetArgs("0001", "0000000002")), 3);
    ChangePacket p = changesFor(obs);
    // The old row holds the text as it was read, and the server compares it with what is stored.
    // That is why sending this very packet a second time ends in a conflict.
    p.changes.append({Change::Op::Update, obs.rows[0],
                      rowWith(obs, 0, {{"TXOBSEXTOREV", QByteArray("<p>nova</p>")}})});
    rpc().result("SetObsExt", {toJson(p)});
    EXPECT_EQ(QByteArray("<p>nova</p>"),
              value(packetAt(rpc().result("GetGeral", budgetArgs("0001", "0000000002")), 3), 0,
                    "TXOBSEXTOREV")
                  .toByteArray());
    // Replaying the same change finds the old text gone.
    EXPECT_EQ(-32001, errorCode(rpc().error("SetObsExt", {toJson(p)})));
    ChangePacket d = changesFor(obs);
    // The packet read at the start still has the old text, so the row to delete is built with the
    // new one; with the old text the deletion would be refused like the replay.
    d.changes.append(
        {Change::Op::Delete, rowWith(obs, 0, {{"TXOBSEXTOREV", QByteArray("<p>nova</p>")}}), {}});
    rpc().result("SetObsExt", {toJson(d)});
    EXPECT_EQ(0, count("OBSORCAEVENTO", "0000000002"));
}

// A budget deleted by one user while another changed any of its rows since
// the list was read is refused with the conflict message, also when only the
// lines changed and through another server process on the same database:
// the server counts every change of a budget and the list hands the count
// out with the header, so that the deletion carries what its user saw.
TEST_F(Budget, DeletingAHeaderWhoseBudgetChangedSinceItWasReadIsRefused) {
    ServerProcess second;
    second.start(db_->url(), /*demo=*/false);
    RpcClient other(second.port());
    const QString nr = QStringLiteral("0000000001");
    const QJsonValue details = rpc().result("GetItemProd", budgetArgs("0001", nr));
    const DataPacket lines = packetAt(details, 0), labour = packetAt(details, 3),
                     halls = packetAt(details, 5);
    // A hall the budget does not have yet, so that the other user's insert cannot collide with a
    // row already there.
    QString freeHall;
    {
        // The block ends the query before the servers write. In SQLite a SELECT that has not been
        // finished can keep a read lock and hold up the writers.
        QSqlQuery q(db_->sql());
        q.prepare(QStringLiteral("SELECT CDSALAOEVEN FROM SALAOEVEN WHERE CDSALAOEVEN NOT IN "
                                 "(SELECT CDSALAOEVEN FROM SALAOORCAEVE WHERE CDFILIAL = '0001' "
                                 "AND NRORCAEVENTO = ?) ORDER BY CDSALAOEVEN"));
        q.addBindValue(nr);
        ASSERT_TRUE(q.exec() && q.next());
        freeHall = q.value(0).toString();
    }
    ASSERT_FALSE(lines.rows.isEmpty());
    ASSERT_FALSE(labour.rows.isEmpty());
    ASSERT_FALSE(halls.rows.isEmpty());
    struct {
        const char* what;
        std::function<void()> change; // by the other user, through the second server
    } cases[] = {
        {"a new product line and a new hall",
         [&] {
             ChangePacket l = changesFor(lines);
             l.changes.append(
                 {Change::Op::Insert,
                  {},
                  rowWith(lines, 0, {{"NRITEMORCEVE", QStringLiteral("0000000099")}})});
             ChangePacket s = changesFor(halls);
             s.changes.append(
                 {Change::Op::Insert, {}, rowWith(halls, 0, {{"CDSALAOEVEN", freeHall}})});
             other.result("SetConfirmar",
                          {QJsonValue(), toJson(l), QJsonValue(), QJsonValue(), toJson(s)});
         }},
        {"a labour line deleted",
         [&] {
             // The labour is read again through the second server, so the other user deletes a row
             // as it now stands and only the first user's header is out of date.
             const DataPacket now =
                 packetAt(other.result("GetItemProd", budgetArgs("0001", nr)), 3);
             ChangePacket m = changesFor(now);
             m.changes.append({Change::Op::Delete, now.rows[0], {}});
             other.result("SetDeletar",
                          {QJsonValue(), QJsonValue(), "3", toJson(m), QJsonValue(), QJsonValue()});
         }},
        {"the unit prices recomputed",
         [&] {
             other.result("SetAtuValorUni", {"0001", nr, "01", 321.0, "S"});
         }},
    };
    for (const auto& c : cases) {
        // The list has to be read before the change and anew in every turn: each header is then
        // behind by just the one change of its case, and an earlier case cannot be the reason for
        // the refusal.
        const DataPacket read = list(); // what the first user sees
        const int row = findRow(read, "NRORCAEVENTO", nr);
        ASSERT_GE(row, 0);
        c.change();
        // Counted after the other user's change and before the deletion, so the checks below show
        // that the refused call removed nothing and that the other user's work stayed.
        const int itemsNow = count("ITEMORCAEVENTO", nr), saloesNow = count("SALAOORCAEVE", nr),
                  maoObraNow = count("MAOOBRAORCAEVE", nr);
        ChangePacket h = changesFor(read);
        h.changes.append({Change::Op::Delete, read.rows[row], {}});
        const QJsonObject e = rpc().error(
            "SetDeletar", {toJson(h), QJsonValue(), "6", QJsonValue(), QJsonValue(), QJsonValue()});
        EXPECT_EQ(-32001, errorCode(e)) << c.what;
        EXPECT_TRUE(e.value("message").toString().contains("outro usuário")) << c.what;
        EXPECT_EQ(1, count("ORCAEVENTO", nr)) << c.what;
        EXPECT_EQ(itemsNow, count("ITEMORCAEVENTO", nr)) << c.what;
        EXPECT_EQ(saloesNow, count("SALAOORCAEVE", nr)) << c.what;
        EXPECT_EQ(maoObraNow, count("MAOOBRAORCAEVE", nr)) << c.what;
    }
    // Read again, the deletion goes through, the details with it.
    const DataPacket fresh = list();
    ChangePacket h = changesFor(fresh);
    h.changes.append({Change::Op::Delete, fresh.rows[findRow(fresh, "NRORCAEVENTO", nr)], {}});
    // Sent through the second server with a list read from the first, so the count of changes has
    // to mean the same in both processes.
    other.result("SetDeletar",
                 {toJson(h), QJsonValue(), "6", QJsonValue(), QJsonValue(), QJsonValue()});
    for (const char* table :
         {"ORCAEVENTO", "ITEMORCAEVENTO", "MAOOBRAORCAEVE", "SALAOORCAEVE", "OBSORCAEVENTO"})
        EXPECT_EQ(0, count(table, nr)) << table;
    second.stop();
}

// A title is measured in characters, as the database counts them (an emoji is
// one, not two UTF-16 units); a text holding U+0000 is refused on both back
// ends instead of failing in PostgreSQL or being stored cut in SQLite.
TEST_F(Budget, TextsAreMeasuredInCharactersAndNulIsRefused) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\x89"); // one character, two units
    // The first title has 100 characters in 101 UTF-16 units and the second 100 in 200, so a limit
    // on QString::size() would refuse both. The third has 101 characters in 102 units and is
    // really too long.
    const struct {
        const char* what;
        QString title;
        int code; // 0: stored
    } cases[] = {
        {"100 characters, one an emoji", QString(99, 'a') + emoji, 0},
        {"100 emoji", emoji.repeated(100), 0},
        {"101 characters", QString(100, 'a') + emoji, -32602},
        {"a NUL inside", QStringLiteral("com") + QChar(0) + QStringLiteral("nulo"), -32602},
    };
    for (const auto& c : cases) {
        const QString nr = nextNumber();
        const DataPacket header = list();
        ChangePacket h = changesFor(header);
        Row row = newHeader(header, "0001", nr, 100);
        row[header.indexOf("DSTITUORCEVE")] = c.title;
        h.changes.append({Change::Op::Insert, {}, row});
        const QJsonObject reply = rpc().call(
            "SetConfirmar", {toJson(h), QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()});
        // A reply without an error gives 0 here, because missing JSON values read as empty objects
        // and as 0; that is why 0 can stand for a stored title in the table.
        EXPECT_EQ(c.code, reply.value("error").toObject().value("code").toInt())
            << c.what << ": " << QJsonDocument(reply).toJson().constData();
        EXPECT_EQ(c.code == 0 ? 1 : 0, count("ORCAEVENTO", nr)) << c.what;
        // Picks out the title that is too long: the accepted emoji titles have code 0, and the one
        // with the NUL has only eight units. The message must say 101, the count in characters,
        // and not the 102 units.
        if (c.title.size() > 100 && c.code != 0) {
            EXPECT_TRUE(reply.value("error").toObject().value("message").toString().contains(
                "101 caracteres"))
                << c.what;
        }
        if (c.code == 0) {
            const DataPacket stored = list();
            EXPECT_EQ(c.title,
                      value(stored, findRow(stored, "NRORCAEVENTO", nr), "DSTITUORCEVE").toString())
                << c.what;
        }
    }
    // The rule holds for plain arguments of a reading method too, not only for texts inside change
    // packets.
    const QJsonObject nul = rpc().error("GetTipo", {QStringLiteral("0") + QChar(0)});
    EXPECT_EQ(-32602, nul.value("code").toInt());
    EXPECT_TRUE(nul.value("message").toString().contains("U+0000"));
}

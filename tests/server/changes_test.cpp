// The change-packet applier through SetConfirmar and SetDeletar: packets of
// thousands of rows (more than one statement's worth on SQLite), the
// optimistic check of updates and deletes anywhere in them, product lines
// and their catalogue, and malformed packets. Built once per back end.
#include "tests/server/pricing_support.h"

#include <QSqlQuery>

using namespace eventos::servertest;
using eventos::dataset::Change;
using eventos::dataset::ChangePacket;
using eventos::dataset::DataPacket;
using eventos::dataset::Row;

namespace {

// Many statements' worth of rows on SQLite (a thousand parameters each), and
// more than SQLite's own limit of 32,766 parameters of one statement.
constexpr int kManyLines = 2000;

// Pads to ten digits, so 7 becomes "0000000007". The equal width makes text order agree with
// numeric order, which the tests rely on when they take row r of a read to be line r + 1.
QString lineNumber(int n) {
    return QString::number(n).rightJustified(10, QLatin1Char('0'));
}

// A reply without an error gives an empty object here, and the missing code reads as 0, so a call
// that wrongly succeeds can't match the negative codes expected. The tests tell three apart:
// -32001 for a clash with what is stored, -32000 for a product that can't be resolved, -32602 for
// a packet that names one record twice.
int errorCode(const QJsonObject& e) {
    return e.value("code").toInt();
}
QString errorText(const QJsonObject& e) {
    return e.value("message").toString();
}

// Texts a packet must carry through unchanged: quotes, backslashes, the
// characters of array and row syntax, the word NULL, accents.
const QStringList kAwkwardTexts = {"a\"b'c",    "\\x41\\",  "{1,2}", "NULL",  "(x, y)",
                                   "ação é já", " espaço ", "",      "\t;--", "ü€"};

} // namespace

// Fixture that builds a budget, fills it through the call under test and reads it back. Tests take
// a packet with lines(), keep its rows as the old values of their changes, and send them with
// confirmLines or deleteLines. Whatever alters the database between the read and the send makes
// those old values stale, which is how another user is simulated.
class Changes : public PricingTest {
  protected:
    // The header is inserted by plain SQL under the next free number, so the budget exists without
    // any lines and without going through the applier. Its sequence is '00', which line() must
    // repeat for its rows to belong to this header.
    QString newBudget() {
        const QString nr = rpc().result("GetPrxOrcamento", {"0001"}).toString();
        exec("INSERT INTO ORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, QTCONVORCEVE, "
             "CDPRECOBASE, CDPREBAMOBRA, IDORCAPADRAO) VALUES ('0001', ?, '00', 100, '01', '01', "
             "'S')",
             {nr});
        return nr;
    }
    // Reads an existing budget for its columns alone; the rows that come with it are ignored by
    // the callers.
    DataPacket itemLayout() { return lines("0001", "0000000001"); }

    Row line(const DataPacket& layout, const QString& nr, int n) {
        return rowWith(
            layout, -1,
            {{"CDFILIAL", "0001"},
             {"NRORCAEVENTO", nr},
             {"NRSEQORCAEVE", "00"},
             {"NRITEMORCEVE", lineNumber(n)},
             {"CDPRODUTO", QString::number(1 + n % 30).rightJustified(10, QLatin1Char('0'))},
             {"QTITEMORCEVE", double(1 + n % 37)},
             {"VRITEMORCEVE", 3.5 + (n % 97) * 1.37},
             {"VRDESCITOREV", n % 10 == 0 ? QVariant(1.25) : QVariant()},
             {"NROPCAITOREV", n % 3 == 0 ? QVariant() : QVariant(QString::number(1 + n % 2))},
             {"CDOPLIBPRORE", kAwkwardTexts[n % kAwkwardTexts.size()]},
             {"IDITOREVPROD", "N"},
             {"IDORCAPADRAO", "S"}});
    }

    // Product lines travel as the second of the five arguments, labour as the third. The whole
    // reply is returned, so a caller can look for either "result" or "error".
    QJsonObject confirmLines(const ChangePacket& p) {
        return rpc().call("SetConfirmar",
                          {QJsonValue(), toJson(p), QJsonValue(), QJsonValue(), QJsonValue()});
    }
    // The "2" accompanies a packet of lines in second place. Further down, the header is deleted
    // with "6" and its packet first, and a hall with "1" and its packet last; argument position
    // and code have to be changed together.
    QJsonObject deleteLines(const ChangePacket& p) {
        return rpc().call("SetDeletar",
                          {QJsonValue(), toJson(p), "2", QJsonValue(), QJsonValue(), QJsonValue()});
    }

    // A budget of kManyLines lines stored in one call; its lines as read back.
    DataPacket storeMany(const QString& nr) {
        // The failure check below is an EXPECT because ASSERT macros return without a value and so
        // can't be used in a function that returns one. Callers therefore assert the row count
        // themselves before they index into the packet.
        const DataPacket layout = itemLayout();
        ChangePacket p = changesFor(layout);
        for (int n = 1; n <= kManyLines; ++n)
            p.changes.append({Change::Op::Insert, {}, line(layout, nr, n)});
        const QJsonObject reply = confirmLines(p);
        EXPECT_TRUE(reply.contains("result"))
            << errorText(reply.value("error").toObject()).toStdString();
        return lines("0001", nr);
    }

    // Counts in the table itself, independently of the server's own read of the lines. A failed
    // query throws instead of returning 0, which could pass for an empty budget.
    int lineCount(const QString& nr) {
        QSqlQuery q(db_->sql());
        q.prepare("SELECT COUNT(*) FROM ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND "
                  "NRORCAEVENTO = ?");
        q.addBindValue(nr);
        if (!q.exec() || !q.next())
            throw std::runtime_error("contagem falhou");
        return q.value(0).toInt();
    }
};

// One budget goes through three calls, and each stage reads the lines again to get the old values
// for the next. Reusing an earlier packet would fail the optimistic check, since the stored values
// have moved on.
TEST_F(Changes, ThousandsOfLinesAreStoredChangedAndDeletedInOneCallEach) {
    const QString nr = newBudget();
    const DataPacket layout = itemLayout();
    const DataPacket stored = storeMany(nr);
    ASSERT_EQ(kManyLines, stored.rows.size());
    for (int r = 0; r < stored.rows.size(); ++r) {
        const Row sent = line(layout, nr, r + 1);
        for (const char* f : {"NRITEMORCEVE", "CDPRODUTO", "QTITEMORCEVE", "VRITEMORCEVE",
                              "VRDESCITOREV", "NROPCAITOREV", "CDOPLIBPRORE"}) {
            const QVariant want = sent.at(layout.indexOf(f)), got = value(stored, r, f);
            EXPECT_TRUE(want.isNull() || want.toString().isEmpty()
                            ? got.isNull() || got.toString().isEmpty()
                            : want == got)
                << f << " da linha " << r + 1 << ": " << got.toString().toStdString();
        }
    }

    // Each line changes other fields, some to empty; unchanged lines ride along.
    ChangePacket upd = changesFor(stored);
    // The three conditions overlap to give rows with different sets of changed fields in one
    // packet. Row 0 and every thirtieth after it change all three, row 2 just the quantity, and
    // row 1 none, so its old and new values are identical.
    for (int r = 0; r < stored.rows.size(); ++r) {
        std::map<QString, QVariant> change;
        if (r % 2 == 0)
            change["QTITEMORCEVE"] = 1000.0 + r;
        if (r % 3 == 0)
            change["CDOPLIBPRORE"] = QVariant();
        if (r % 5 == 0)
            change["VRDESCITOREV"] = 0.5;
        upd.changes.append({Change::Op::Update, stored.rows[r], rowWith(stored, r, change)});
    }
    const QJsonObject updated = confirmLines(upd);
    ASSERT_TRUE(updated.contains("result"))
        << errorText(updated.value("error").toObject()).toStdString();
    const DataPacket after = lines("0001", nr);
    ASSERT_EQ(kManyLines, after.rows.size());
    for (int r = 0; r < after.rows.size(); ++r) {
        // Rows left alone are compared with their earlier value, so a quantity that lands on a
        // neighbour's row shows up as well as one that gets lost.
        EXPECT_EQ(r % 2 == 0 ? 1000.0 + r : value(stored, r, "QTITEMORCEVE").toDouble(),
                  value(after, r, "QTITEMORCEVE").toDouble())
            << r;
        const QVariant text = value(after, r, "CDOPLIBPRORE");
        // A null turns into an empty string through toString, so a cleared text passes whether it
        // is stored as null or as "".
        EXPECT_EQ(r % 3 == 0 ? QString() : value(stored, r, "CDOPLIBPRORE").toString(),
                  text.toString())
            << r;
        if (r % 5 == 0) {
            EXPECT_EQ(0.5, value(after, r, "VRDESCITOREV").toDouble()) << r;
        }
    }

    // Every other line deleted, and a line of the same number added again.
    ChangePacket del = changesFor(after);
    // Takes rows 0, 2, 4 up to 1998, which are the odd line numbers 1 to 1999: a thousand deletes.
    for (int r = 0; r < after.rows.size(); r += 2)
        del.changes.append({Change::Op::Delete, after.rows[r], {}});
    del.changes.append({Change::Op::Insert, {}, line(layout, nr, 1)});
    const QJsonObject deleted = confirmLines(del);
    ASSERT_TRUE(deleted.contains("result"))
        << errorText(deleted.value("error").toObject()).toStdString();
    // 2000 / 2 + 1 = 1001: the even-numbered lines plus the one added again.
    EXPECT_EQ(kManyLines / 2 + 1, lineCount(nr));
}

// The packet is read once and reused by every case, so its old values must match the database
// again at the start of each. That is why a case ends by restoring the line it disturbed.
TEST_F(Changes, AnotherUsersChangeAnywhereInALargePacketStopsTheWholeCall) {
    const QString nr = newBudget();
    const DataPacket stored = storeMany(nr);
    ASSERT_EQ(kManyLines, stored.rows.size());
    const int late = kManyLines - 150; // far from the first statement
    // Updates and deletes report a stale record in different words, and an update also
    // distinguishes a changed record from one that is gone. The statements have no WHERE, because
    // the loop appends one that limits them to a single line.
    struct {
        const char* what;
        const char* otherUser; // run by "another user" before the call
        Change::Op op;
        const char* says;
    } cases[] = {
        {"quantity changed, then updated", "UPDATE ITEMORCAEVENTO SET QTITEMORCEVE = 555",
         Change::Op::Update, "foi alterado por outro usuário"},
        {"line deleted, then updated", "DELETE FROM ITEMORCAEVENTO", Change::Op::Update,
         "foi excluído por outro usuário"},
        {"quantity changed, then deleted", "UPDATE ITEMORCAEVENTO SET QTITEMORCEVE = 555",
         Change::Op::Delete, "não pode ser excluído"},
        {"option changed from empty, then deleted", "UPDATE ITEMORCAEVENTO SET NROPCAITOREV = '7'",
         Change::Op::Delete, "não pode ser excluído"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The victim is a line whose option is empty, for the last case.
        const int victim = late - late % 3;
        exec(QString::fromLatin1(c.otherUser) +
                 " WHERE CDFILIAL = '0001' AND NRORCAEVENTO = ? AND NRITEMORCEVE = ?",
             {nr, lineNumber(victim + 1)});
        ChangePacket p = changesFor(stored);
        // Every row goes into the packet with the values read before the other user's statement,
        // so the victim alone is out of date and the rows around it match.
        for (int r = 0; r < stored.rows.size(); ++r) {
            if (c.op == Change::Op::Update)
                p.changes.append({Change::Op::Update, stored.rows[r],
                                  rowWith(stored, r, {{"QTITEMORCEVE", 2.0 + r}})});
            else
                p.changes.append({Change::Op::Delete, stored.rows[r], {}});
        }
        const QJsonObject reply = confirmLines(p);
        const QJsonObject e = reply.value("error").toObject();
        EXPECT_EQ(-32001, errorCode(e));
        EXPECT_TRUE(errorText(e).contains(c.says)) << errorText(e).toStdString();
        // The message must identify the record by its full key: branch, budget, sequence and line
        // number, joined by slashes. In a packet of 2000 rows this shows that the applier found
        // the right one, and not merely that some row failed.
        EXPECT_TRUE(
            errorText(e).contains(QStringLiteral("0001/%1/00/%2").arg(nr, lineNumber(victim + 1))))
            << errorText(e).toStdString();
        // Nothing of the call was written: the first line is as it was.
        const DataPacket now = lines("0001", nr);
        ASSERT_FALSE(now.rows.isEmpty());
        EXPECT_EQ(value(stored, 0, "QTITEMORCEVE"), value(now, 0, "QTITEMORCEVE"));
        // The case whose statement begins with 'D' had already lost the victim to the other user,
        // so 1999 lines are right there and 2000 in the others. A lower count would mean that
        // deletes of the refused call had stayed.
        EXPECT_EQ(c.otherUser[0] == 'D' ? kManyLines - 1 : kManyLines, lineCount(nr));
        // Put the victim back as it was stored.
        exec("DELETE FROM ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND NRORCAEVENTO = ? AND "
             "NRITEMORCEVE = ?",
             {nr, lineNumber(victim + 1)});
        // The DELETE above comes first because an insert over a line that is still stored is
        // refused. Where the victim was already gone it removes nothing, and the insert works the
        // same.
        ChangePacket back = changesFor(stored);
        back.changes.append({Change::Op::Insert, {}, stored.rows[victim]});
        ASSERT_TRUE(confirmLines(back).contains("result"));
    }
}

// Covers which old values count when a record is deleted, first for lines and then for the header
// and halls.
TEST_F(Changes, DeleteMatchesEveryStoredFieldItCarries) {
    const DataPacket stored = lines("0001", "0000000002");
    ASSERT_GE(stored.rows.size(), 3);
    // Each entry overrides some of the old values just read. Null and empty text are expected to
    // match, and the product name isn't compared, while a different quantity, price or stored text
    // must stop the delete.
    struct {
        const char* what;
        std::map<QString, QVariant> old; // the delete's old values differ so
        bool conflict;
    } cases[] = {
        {"as read", {}, false},
        {"empty text for a null field", {{"NROPCAITOREV", ""}}, false},
        {"another product name (shown only)", {{"NMPRODUTO", "outro nome"}}, false},
        {"another quantity", {{"QTITEMORCEVE", 123.0}}, true},
        {"another unit price", {{"VRITEMORCEVE", 0.01}}, true},
        {"a text where none is stored", {{"CDOPLIBPRORE", "ANA"}}, true},
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Read again for each case, since every accepted delete leaves the budget one line
        // shorter.
        const DataPacket now = lines("0001", "0000000002");
        const int r = c.conflict ? 0 : row;
        // Clears both texts so that the cases about an empty option and an unstored text start
        // from a known null. The packet is read once more afterwards; otherwise this statement
        // itself would make the old values stale and even the "as read" case would be refused.
        exec("UPDATE ITEMORCAEVENTO SET NROPCAITOREV = NULL, CDOPLIBPRORE = NULL WHERE "
             "CDFILIAL = '0001' AND NRORCAEVENTO = '0000000002' AND NRITEMORCEVE = ?",
             {value(now, r, "NRITEMORCEVE")});
        const DataPacket fresh = lines("0001", "0000000002");
        ChangePacket p = changesFor(fresh);
        p.changes.append({Change::Op::Delete, rowWith(fresh, r, c.old), {}});
        const QJsonObject reply = deleteLines(p);
        if (c.conflict) {
            EXPECT_EQ(-32001, errorCode(reply.value("error").toObject()));
            // A refusal must leave the number of lines as it was, and an accepted delete must
            // lower it by exactly one.
            EXPECT_EQ(fresh.rows.size(), lines("0001", "0000000002").rows.size());
        } else {
            EXPECT_TRUE(reply.contains("result"));
            EXPECT_EQ(fresh.rows.size() - 1, lines("0001", "0000000002").rows.size());
        }
    }

    // Header and halls: a budget someone else renamed is not deleted, nor its lines.
    const DataPacket headers =
        packetAt(rpc().result("GetOrcamento", {"0001", "", "T", "", "T", "", "", "T"}), 0);
    const int h = findRow(headers, "NRORCAEVENTO", "0000000001");
    ASSERT_GE(h, 0);
    // Runs after the headers were read, so the packet still carries the former title.
    exec("UPDATE ORCAEVENTO SET DSTITUORCEVE = 'Renomeado' WHERE CDFILIAL = '0001' AND "
         "NRORCAEVENTO = '0000000001'");
    ChangePacket hp = changesFor(headers);
    hp.changes.append({Change::Op::Delete, headers.rows[h], {}});
    const QJsonObject e = rpc().error(
        "SetDeletar", {toJson(hp), QJsonValue(), "6", QJsonValue(), QJsonValue(), QJsonValue()});
    EXPECT_EQ(-32001, errorCode(e));
    EXPECT_TRUE(errorText(e).contains("orçamento")) << errorText(e).toStdString();
    // The lines must survive along with the header: a delete that removed them before checking the
    // header, and didn't undo it, would fail here.
    EXPECT_FALSE(lines("0001", "0000000001").rows.isEmpty());
    // The this-> is needed because the new variable hides the method of the same name, even inside
    // its own initializer.
    const DataPacket halls = this->halls("0001", "0000000001");
    ASSERT_FALSE(halls.rows.isEmpty());
    // The hall rows were read just before, so the charge they carry no longer matches, and the
    // delete is refused like that of the header.
    exec("UPDATE SALAOORCAEVE SET VRCOBRSALAO = 1 WHERE CDFILIAL = '0001' AND NRORCAEVENTO = "
         "'0000000001'");
    ChangePacket sp = changesFor(halls);
    sp.changes.append({Change::Op::Delete, halls.rows[0], {}});
    EXPECT_EQ(-32001,
              errorCode(rpc().error("SetDeletar", {QJsonValue(), QJsonValue(), "1", QJsonValue(),
                                                   QJsonValue(), toJson(sp)})));
}

// A line may name its product by code or by tree code. The tree code is resolved to the code that
// gets stored, so "1.02.0003" with no product code must be stored as 0000000008, and an empty code
// is treated like a missing one.
TEST_F(Changes, ProductLinesNeedAProductOfTheCatalogue) {
    const QString nr = newBudget();
    const DataPacket layout = itemLayout();
    struct {
        const char* what;
        QVariant product, tree;
        const char* says; // nullptr: stored
        const char* storedProduct;
    } cases[] = {
        {"code and tree", "0000000002", "1.01.0002", nullptr, "0000000002"},
        {"tree only", QVariant(), "1.02.0003", nullptr, "0000000008"},
        {"empty code, tree", "", "1.01.0004", nullptr, "0000000004"},
        {"neither", QVariant(), QVariant(), "não traz o produto", nullptr},
        {"unknown tree", QVariant(), "9.99.9999", "9.99.9999", nullptr},
        {"unknown code", "0000009999", QVariant(), "0000009999", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own two numbers, n for the line under test and 100 + n for the valid
        // one before it, so all cases can share one budget. The fourth uses 0000000004 and
        // 0000000104.
        ++n;
        ChangePacket p = changesFor(layout);
        // A valid line first: a partial write would show.
        p.changes.append({Change::Op::Insert, {}, line(layout, nr, 100 + n)});
        p.changes.append({Change::Op::Insert,
                          {},
                          rowWith(layout, -1,
                                  {{"CDFILIAL", "0001"},
                                   {"NRORCAEVENTO", nr},
                                   {"NRSEQORCAEVE", "00"},
                                   {"NRITEMORCEVE", lineNumber(n)},
                                   {"CDPRODUTO", c.product},
                                   {"CDARVPROD", c.tree},
                                   {"QTITEMORCEVE", 3.0}})});
        const QJsonObject reply = confirmLines(p);
        const DataPacket now = lines("0001", nr);
        const int r = findRow(now, "NRITEMORCEVE", lineNumber(n));
        // A null text marks a case that must be stored, and storedProduct is read just for those.
        if (!c.says) {
            ASSERT_TRUE(reply.contains("result"));
            ASSERT_GE(r, 0);
            EXPECT_EQ(c.storedProduct, value(now, r, "CDPRODUTO").toString());
        } else {
            const QJsonObject e = reply.value("error").toObject();
            EXPECT_EQ(-32000, errorCode(e));
            EXPECT_TRUE(errorText(e).contains(c.says)) << errorText(e).toStdString();
            // findRow gives a negative index when there is no match. Both lines must be missing,
            // the valid one too, because a call is applied as a whole or not at all.
            EXPECT_LT(r, 0);
            EXPECT_LT(findRow(now, "NRITEMORCEVE", lineNumber(100 + n)), 0);
        }
    }
    // A stored line moved to a product nobody has is refused too; the
    // quantity of a line whose product is still there changes as always.
    const DataPacket now = lines("0001", nr);
    const int r = findRow(now, "NRITEMORCEVE", lineNumber(1));
    // The tree code is cleared together with the change of product, so the unknown code alone is
    // left to identify it.
    ChangePacket bad = changesFor(now);
    bad.changes.append({Change::Op::Update, now.rows[r],
                        rowWith(now, r, {{"CDPRODUTO", "0000009998"}, {"CDARVPROD", QVariant()}})});
    EXPECT_EQ(-32000, errorCode(confirmLines(bad).value("error").toObject()));
    // Takes its old values from the same read as the refused update, and so also relies on that
    // update having left the line untouched.
    ChangePacket good = changesFor(now);
    good.changes.append(
        {Change::Op::Update, now.rows[r], rowWith(now, r, {{"QTITEMORCEVE", 8.0}})});
    EXPECT_TRUE(confirmLines(good).contains("result"));
}

// Labour records include the product in their key, so changing the product of a record moves it to
// another key. The test inserts two records by tree code alone, moves them along a chain, and then
// tries a move onto a key that is taken.
TEST_F(Changes, LabourFoundByTreeCodeAndMovedToAnotherProduct) {
    const QJsonValue geral = rpc().result("GetGeral", {"0001", "0000000001", "00"});
    const DataPacket labour = packetAt(geral, 0);
    ASSERT_FALSE(labour.rows.isEmpty());
    const QString nr = newBudget();
    ChangePacket add = changesFor(labour);
    // Both records copy the same template row and the same shift; the products found from the tree
    // codes are what keep their keys apart.
    for (const char* tree : {"5.01.0001", "5.01.0002"})
        add.changes.append({Change::Op::Insert,
                            {},
                            rowWith(labour, 0,
                                    {{"NRORCAEVENTO", nr},
                                     {"NRTURNO", "01"},
                                     {"CDPRODUTO", QVariant()},
                                     {"CDARVPROD", tree}})});
    rpc().result("SetConfirmar",
                 {QJsonValue(), QJsonValue(), toJson(add), QJsonValue(), QJsonValue()});
    DataPacket stored = packetAt(rpc().result("GetGeral", {"0001", nr, "00"}), 0);
    ASSERT_EQ(2, stored.rows.size());
    EXPECT_EQ(QStringList({"0000000033", "0000000034"}),
              (QStringList{value(stored, 0, "CDPRODUTO").toString(),
                           value(stored, 1, "CDPRODUTO").toString()}));
    // A chain of moves in the packet's order: Copeira to Cozinheiro, then
    // Garçom to Copeira; the key each move takes was given up before.
    ChangePacket move = changesFor(stored);
    // Row 1 leaves 34 for 35, which is free, and then row 0 leaves 33 for 34. In the opposite
    // order the first move would meet 34 while row 1 still held it, so the applier must keep the
    // packet's order here.
    move.changes.append(
        {Change::Op::Update, stored.rows[1],
         rowWith(stored, 1, {{"CDPRODUTO", "0000000035"}, {"CDARVPROD", "5.01.0003"}})});
    move.changes.append(
        {Change::Op::Update, stored.rows[0],
         rowWith(stored, 0, {{"CDPRODUTO", "0000000034"}, {"CDARVPROD", "5.01.0002"}})});
    rpc().result("SetConfirmar",
                 {QJsonValue(), QJsonValue(), toJson(move), QJsonValue(), QJsonValue()});
    stored = packetAt(rpc().result("GetGeral", {"0001", nr, "00"}), 0);
    ASSERT_EQ(2, stored.rows.size());
    EXPECT_EQ(QStringList({"0000000034", "0000000035"}),
              (QStringList{value(stored, 0, "CDPRODUTO").toString(),
                           value(stored, 1, "CDPRODUTO").toString()}));
    // A move onto a key another record holds is a conflict.
    ChangePacket clash = changesFor(stored);
    // Row 0 now holds 34 and asks for 35, which row 1 holds and doesn't give up in this packet.
    // The message must name the key that was wanted, not the one the record has.
    clash.changes.append(
        {Change::Op::Update, stored.rows[0], rowWith(stored, 0, {{"CDPRODUTO", "0000000035"}})});
    const QJsonObject e = rpc().error(
        "SetConfirmar", {QJsonValue(), QJsonValue(), toJson(clash), QJsonValue(), QJsonValue()});
    EXPECT_EQ(-32001, errorCode(e));
    EXPECT_TRUE(errorText(e).contains("0000000035")) << errorText(e).toStdString();
}

// Separates two kinds of duplicate. A record named twice within the packet makes the packet itself
// invalid, -32602, whatever the operations are; an insert that meets a line already in the table
// is a conflict, -32001.
TEST_F(Changes, ARecordTwiceOrAlreadyStoredIsRefused) {
    const DataPacket stored = lines("0001", "0000000002");
    ASSERT_GE(stored.rows.size(), 2);
    struct {
        const char* what;
        QList<Change> changes;
        int code;
        const char* says;
    } cases[] = {
        {"two updates of one line",
         {{Change::Op::Update, stored.rows[0], rowWith(stored, 0, {{"QTITEMORCEVE", 41.0}})},
          {Change::Op::Update, stored.rows[0], rowWith(stored, 0, {{"QTITEMORCEVE", 42.0}})}},
         -32602,
         "mais de uma vez"},
        {"update and delete of one line",
         {{Change::Op::Update, stored.rows[1], rowWith(stored, 1, {{"QTITEMORCEVE", 41.0}})},
          {Change::Op::Delete, stored.rows[1], {}}},
         -32602,
         "mais de uma vez"},
        {"insert of a stored line",
         {{Change::Op::Update, stored.rows[0], rowWith(stored, 0, {{"QTITEMORCEVE", 41.0}})},
          {Change::Op::Insert, {}, stored.rows[1]}},
         -32001,
         "já foi incluído"},
        // In one statement with new lines, which are stored until the refusal
        // undoes them: the message names the line that was there.
        {"new lines around a stored one",
         {{Change::Op::Insert, {}, rowWith(stored, 0, {{"NRITEMORCEVE", "0000009901"}})},
          {Change::Op::Insert, {}, stored.rows[1]},
          {Change::Op::Insert, {}, rowWith(stored, 0, {{"NRITEMORCEVE", "0000009902"}})}},
         -32001,
         "já foi incluído"},
        {"one new line twice",
         {{Change::Op::Insert, {}, rowWith(stored, 0, {{"NRITEMORCEVE", "0000009901"}})},
          {Change::Op::Insert, {}, rowWith(stored, 0, {{"NRITEMORCEVE", "0000009901"}})}},
         -32602,
         "mais de uma vez"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChangePacket p = changesFor(stored);
        // All cases build on the one read at the top, which stays valid because each call is
        // refused and leaves the budget unchanged.
        p.changes = c.changes;
        const QJsonObject e = confirmLines(p).value("error").toObject();
        EXPECT_EQ(c.code, errorCode(e));
        EXPECT_TRUE(errorText(e).contains(c.says)) << errorText(e).toStdString();
        // Both conflict cases insert stored row 1, so the message has to end its key with that
        // line's number, just before the closing parenthesis, and not with the number of a new
        // line sent along with it.
        if (c.code == -32001) { // the stored line the insert met
            EXPECT_TRUE(errorText(e).contains(
                QStringLiteral("/%1)").arg(value(stored, 1, "NRITEMORCEVE").toString().trimmed())))
                << errorText(e).toStdString();
        }
        // The quantity reveals an update that was kept, and the row count an insert or delete that
        // was.
        const DataPacket now = lines("0001", "0000000002");
        EXPECT_EQ(value(stored, 0, "QTITEMORCEVE"), value(now, 0, "QTITEMORCEVE"));
        EXPECT_EQ(stored.rows.size(), now.rows.size());
    }
}

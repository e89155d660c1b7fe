// eventos --pdf FILE --budget BRANCH/NUMBER: the printed budget written without
// a window, read back with pdftotext and checked against the figures the
// database holds (worked out here in SQL, not by the printout's code).
#include "platform/client/helpers.h"
#include "tests/server/server_process.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using eventos::servertest::ServerProcess;

// The exit code stays at -1 when the program did not finish or ended by a crash, so neither case
// can pass for a success.
struct Outcome {
    int exitCode = -1;
    QString err;
    QString out;
};

// The checks expect the Brazilian form: 1234.5 has to read "1.234,50", with a point for the
// thousands and a comma for the decimals.
QString money(double v) {
    return eventos::client::formatNumber(v, QStringLiteral("#,##0.00"));
}

// Every test gets its own temporary folder, demo database and server. The fixture opens the same
// SQLite file through a second connection, so expected figures come straight from the tables the
// server works on.
class PdfCommand : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { eventos::servertest::ensureCoreApplication(); }

    // A failed ASSERT here skips the test's body, but TearDown still runs.
    void SetUp() override {
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            << "pdftotext (poppler-utils) is missing: scripts/install-deps.sh installs it";
        dbFile = dir.filePath(QStringLiteral("demo.db"));
        server.start(QStringLiteral("sqlite:") + dbFile, /*demo=*/true);
        // A named connection leaves Qt's default connection alone; TearDown removes it by the same
        // name, so the next test can add it again.
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pdf_test"));
        db.setDatabaseName(dbFile);
        ASSERT_TRUE(db.open());
    }
    void TearDown() override {
        db.close();
        // removeDatabase wants no handle left on the connection, so the member is emptied first;
        // otherwise Qt warns that the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("pdf_test"));
        server.stop();
    }

    // Runs the built program to its end and collects what it wrote. Starting may take 10 seconds
    // and the work 120.
    Outcome run(const QStringList& args) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        // No display at all: the command needs none.
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(v));
        // Settings and data go to the test's folder, so the program neither reads nor changes
        // those of the user who runs the tests.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(EVENTOS_BINARY_DIR "/bin/eventos"), args);
        Outcome r;
        if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
            p.kill();
            // Waits for the killed process to go, as a QProcess must not be destroyed while its
            // program still runs.
            p.waitForFinished();
            ADD_FAILURE() << "eventos did not finish";
            return r;
        }
        // exitCode() means something only after a normal exit.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return r;
    }

    // Port 0 stands for the fixture's own server; a test passes another port to aim the command at
    // a server that is not there.
    Outcome pdf(const QString& file, const QString& budget, int port = 0) {
        // The lookup database gives the names of the branch and the groups.
        return run({QStringLiteral("--server"),
                    QStringLiteral("127.0.0.1:%1").arg(port ? port : server.port()),
                    QStringLiteral("--database"), QStringLiteral("sqlite:") + dbFile,
                    QStringLiteral("--pdf"), file, QStringLiteral("--budget"), budget});
    }

    // The pages of the PDF as text, in reading order.
    static QStringList pages(const QString& file) {
        QProcess p;
        // -layout keeps the columns of a table row on one text line, which the row patterns below
        // rely on; the final "-" sends the text to standard output.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
        // pdftotext ends each page with a form feed, so a single page splits into its text and an
        // empty string. The loop drops such blank entries from the end, and the list's size is
        // then the page count.
        QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
        while (!out.isEmpty() && out.last().trimmed().isEmpty())
            out.removeLast();
        return out;
    }

    // Binds fill the question marks in order. No row gives 0, and so does NULL, which is what SUM
    // returns over no rows; callers therefore check that a figure is above zero before they look
    // for it.
    double scalar(const QString& sql, const QVariantList& binds = {}) {
        QSqlQuery q(db);
        q.prepare(sql);
        for (const QVariant& b : binds)
            q.addBindValue(b);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toDouble() : 0.0;
    }

    QTemporaryDir dir;
    QString dbFile;
    ServerProcess server;
    QSqlDatabase db;
};

// The line total as the server and the screen work it out, in SQL.
const char* kLineTotal =
    "ROUND(QTITEMORCEVE * ROUND(VRITEMORCEVE, 2) - COALESCE(VRDESCITOREV, 0) + "
    "COALESCE(VRACREITOREV, 0), 2)";
// Starts with a space so it can follow a table name directly, and ends so that a further AND can
// be added. The branch is fixed; the one bind is the budget number in its ten-digit form.
const char* kBudgetKey = " WHERE CDFILIAL = '0001' AND NRORCAEVENTO = ?";

// The command gets the short number 2, while the queries and the printed heading use 0000000002,
// so the padding is checked as well.
TEST_F(PdfCommand, ADemoBudgetsPdfHoldsItsFiguresLinesAndObservation) {
    const QString file = dir.filePath(QStringLiteral("orcamento.pdf"));
    const QString numero = QStringLiteral("0000000002");
    const Outcome r = pdf(file, QStringLiteral("0001/2"));
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(file)) << r.out.toStdString();

    const QStringList text = pages(file);
    ASSERT_EQ(1, text.size());
    const QString& page = text.first();
    // Returns an AssertionResult so that a failed check prints the text sought together with the
    // whole page.
    auto has = [&page](const QString& s) {
        return page.contains(s) ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure()
                                      << "\"" << s.toStdString() << "\" not in:\n"
                                      << page.toStdString();
    };

    // The unit price is rounded before it is multiplied, and each line again before the sum. Three
    // at 10.126 make 3 × 10.13 = 30.39, where rounding only at the end would give 30.38.
    const double itens = scalar(QStringLiteral("SELECT SUM(%1) FROM ITEMORCAEVENTO%2")
                                    .arg(QLatin1String(kLineTotal), QLatin1String(kBudgetKey)),
                                {numero});
    // Each row is rounded before the sum: two rows of 10.124 give 20.24, not 20.25.
    const double maoObra =
        scalar(QStringLiteral("SELECT SUM(ROUND(VRCOBRMOBRA * QTPRODMOBRA, 2)) FROM "
                              "MAOOBRAORCAEVE%1")
                   .arg(QLatin1String(kBudgetKey)),
               {numero});
    const double salao = scalar(
        QStringLiteral("SELECT SUM(VRCOBRSALAO) FROM SALAOORCAEVE%1").arg(QLatin1String(kBudgetKey)),
        {numero});
    // The header row carries an amount of its own less a rounded discount. It enters only the net
    // total below, and may be zero or negative, so no lower limit is asserted for it.
    const double headerHall =
        scalar(QStringLiteral("SELECT VRSALAORCEVE - ROUND(VRDESCORCEVE, 2) FROM ORCAEVENTO%1")
                   .arg(QLatin1String(kBudgetKey)),
               {numero});
    // Above 1000 the total must show a thousands separator, which is checked further down. The
    // other two must not be zero, because "0,00" stands in many places on the page and finding it
    // would prove nothing.
    ASSERT_GT(itens, 1000) << "the demo budget changed";
    ASSERT_GT(maoObra, 0);
    ASSERT_GT(salao, 0);
    // Every total, each with its thousands separator where it has one.
    EXPECT_TRUE(has(QStringLiteral("Total Itens")));
    EXPECT_TRUE(has(money(itens)));
    EXPECT_TRUE(has(money(maoObra)));
    EXPECT_TRUE(has(money(salao)));
    EXPECT_TRUE(has(QStringLiteral("Total Líquido")));
    // With items 1500, labour 300, halls 200 and a header figure of -50, the page would have to
    // show "1.950,00".
    EXPECT_TRUE(has(money(itens + maoObra + salao + headerHall)));
    // The expected texts come from money() itself, so the separator is asserted here on its own.
    EXPECT_TRUE(money(itens).contains(QLatin1Char('.'))) << money(itens).toStdString();

    // A group subtotal.
    const double grupo002 =
        scalar(QStringLiteral("SELECT SUM(%1) FROM ITEMORCAEVENTO%2 AND CDGRTOTAPROD = '002'")
                   .arg(QLatin1String(kLineTotal), QLatin1String(kBudgetKey)),
               {numero});
    ASSERT_GT(grupo002, 0);
    // The amount is escaped because its point would otherwise match any character; the label ties
    // it to this group, not to an equal figure elsewhere.
    const QRegularExpression subtotal(QStringLiteral("Subtotal do grupo 002\\s+") +
                                      QRegularExpression::escape(money(grupo002)));
    EXPECT_TRUE(subtotal.match(page).hasMatch()) << page.toStdString();

    // A line: its product, quantity, unit price and total on one row.
    QSqlQuery q(db);
    // The line total is spelled out again with the table alias the join needs. The order by line
    // number makes the first row the budget's first line.
    q.prepare(QStringLiteral(
        "SELECT P.NMPRODUTO, I.QTITEMORCEVE, I.VRITEMORCEVE, ROUND(I.QTITEMORCEVE * "
        "ROUND(I.VRITEMORCEVE, 2) - COALESCE(I.VRDESCITOREV, 0) + COALESCE(I.VRACREITOREV, 0), "
        "2) FROM ITEMORCAEVENTO I JOIN PRODUTO P ON P.CDPRODUTO = I.CDPRODUTO WHERE "
        "I.CDFILIAL = '0001' AND I.NRORCAEVENTO = ? ORDER BY I.NRITEMORCEVE"));
    q.addBindValue(numero);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    // The row must read name, whole quantity, any unit, unit price, discount, surcharge and total.
    // The two "0,00" mean that the demo budget's first line must have neither discount nor
    // surcharge.
    const QRegularExpression line(
        QRegularExpression::escape(q.value(0).toString()) + QStringLiteral("\\s+") +
        QString::number(q.value(1).toInt()) + QStringLiteral("\\s+\\S+\\s+") +
        QRegularExpression::escape(money(q.value(2).toDouble())) + QStringLiteral("\\s+0,00\\s+0,00\\s+") +
        QRegularExpression::escape(money(q.value(3).toDouble())));
    EXPECT_TRUE(line.match(page).hasMatch()) << line.pattern().toStdString() << "\n"
                                             << page.toStdString();

    // The header block, labour by shift, the hall, the observation's text.
    EXPECT_TRUE(has(QStringLiteral("Orçamento 0001/0000000002")));
    // These texts are fixed in the demo data, not queried, so a change there has to be followed
    // here.
    EXPECT_TRUE(has(QStringLiteral("Aniversário de 15 anos")));
    EXPECT_TRUE(has(QStringLiteral("0001 – Matriz - São Paulo")));
    EXPECT_TRUE(has(QStringLiteral("Grupo de totalização 002 – Bebidas")));
    EXPECT_TRUE(has(QStringLiteral("Turno 02 – Tarde")));
    EXPECT_TRUE(has(QStringLiteral("Espaço Varanda")));
    EXPECT_TRUE(has(QStringLiteral("Decoração nas cores rosa e dourado.")));
    // The date and the page on the page's foot.
    EXPECT_TRUE(has(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    EXPECT_TRUE(has(QStringLiteral("página 1 de 1")));
}

TEST_F(PdfCommand, AThousandLinesBreakOverPagesEachWithTheTableHeading) {
    // A copy of demo budget 1 with a thousand product lines, stored directly.
    const QString numero = QStringLiteral("0000000050");
    // Column names are read from the database, so the copy takes in every column of the table
    // without a list kept here.
    auto columns = [this](const char* table) {
        QStringList out;
        const QSqlRecord rec = db.record(QString::fromLatin1(table));
        for (int i = 0; i < rec.count(); ++i)
            out << rec.fieldName(i);
        return out;
    };
    // Inserts copies of the matching rows into the same table. A column named in set takes the SQL
    // expression given there and the others keep their value, so a text value has to bring its own
    // quotes.
    auto copyRows = [&](const char* table, const QString& where, const QMap<QString, QString>& set) {
        QStringList select;
        for (const QString& c : columns(table))
            select << (set.contains(c) ? set.value(c) : c);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE %4")
                               .arg(QString::fromLatin1(table), columns(table).join(QLatin1Char(',')),
                                    select.join(QLatin1Char(',')), where)))
            << q.lastError().text().toStdString();
    };
    // One transaction for all the inserts spares SQLite a commit per row, and the server sees the
    // new budget only once it is complete.
    ASSERT_TRUE(db.transaction());
    copyRows("ORCAEVENTO", QStringLiteral("CDFILIAL = '0001' AND NRORCAEVENTO = '0000000001'"),
             {{QStringLiteral("NRORCAEVENTO"), QLatin1Char('\'') + numero + QLatin1Char('\'')}});
    for (int i = 1; i <= 1000; ++i)
        copyRows("ITEMORCAEVENTO",
                 QStringLiteral("CDFILIAL = '0001' AND NRORCAEVENTO = '0000000001' AND "
                                "NRITEMORCEVE = '0000000001'"),
                 {{QStringLiteral("NRORCAEVENTO"), QLatin1Char('\'') + numero + QLatin1Char('\'')},
                  {QStringLiteral("NRITEMORCEVE"),
                   QStringLiteral("'%1'").arg(i, 10, 10, QLatin1Char('0'))}});
    ASSERT_TRUE(db.commit());
    ASSERT_EQ(1000, scalar(QStringLiteral("SELECT COUNT(*) FROM ITEMORCAEVENTO%1")
                               .arg(QLatin1String(kBudgetKey)),
                           {numero}));

    const QString file = dir.filePath(QStringLiteral("mil.pdf"));
    const Outcome r = pdf(file, QStringLiteral("0001/") + numero);
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();
    const QStringList text = pages(file);
    // A loose lower limit, not the exact page count: it fails if more than about a hundred lines
    // land on a page.
    ASSERT_GE(text.size(), 10) << "a thousand lines on " << text.size() << " pages";

    // All thousand lines share this product, so counting its name on a page counts the lines
    // there.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT P.NMPRODUTO FROM ITEMORCAEVENTO I JOIN PRODUTO P ON "
                             "P.CDPRODUTO = I.CDPRODUTO WHERE I.CDFILIAL = '0001' AND "
                             "I.NRORCAEVENTO = ? AND I.NRITEMORCEVE = '0000000001'"));
    q.addBindValue(numero);
    ASSERT_TRUE(q.exec() && q.next());
    const QString product = q.value(0).toString();
    int lines = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QString& page = text[i];
        const int here = int(page.count(product));
        lines += here;
        // Both numbers are checked: on the third of 20 pages the text must be "página 3 de 20".
        EXPECT_TRUE(page.contains(QStringLiteral("página %1 de %2").arg(i + 1).arg(text.size())))
            << "page " << i + 1;
        // A page of lines starts its table with the heading again.
        if (here > 0) {
            const QRegularExpression heading(QStringLiteral(
                "Opção\\s+Código\\s+Produto\\s+Qtde\\s+Un\\.\\s+Vr\\. Unitário\\s+Desconto\\s+"
                "Acréscimo\\s+Total"));
            const auto m = heading.match(page);
            ASSERT_TRUE(m.hasMatch()) << "page " << i + 1 << ":\n" << page.toStdString();
            // The heading has to come before the page's first line, not merely somewhere on it.
            EXPECT_LT(m.capturedStart(), page.indexOf(product)) << "page " << i + 1;
        }
    }
    // A line lost or printed twice at a page break would change this sum.
    EXPECT_EQ(1000, lines);
    EXPECT_TRUE(text.last().contains(QStringLiteral("Total Líquido")));
}

TEST_F(PdfCommand, AnUnknownBudgetOrAServerOutOfReachEndsWithAMessageAndNoFile) {
    const QString file = dir.filePath(QStringLiteral("nada.pdf"));
    // The first budget does not exist on a running server. The second is a demo budget, so only
    // the connection can make that case fail.
    struct Case {
        const char* budget;
        bool reachable;
        const char* message;
    } cases[] = {
        {"0001/99", true, "Orçamento 0001/0000000099 não encontrado."},
        {"0001/1", false, "Não foi possível conectar ao servidor de aplicação"},
    };
    // A port nobody listens on: the server's, once it has stopped.
    ServerProcess gone;
    gone.start(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("gone.db")), false);
    const int closedPort = gone.port();
    gone.stop();
    for (const Case& c : cases) {
        const Outcome r =
            pdf(file, QString::fromLatin1(c.budget), c.reachable ? 0 : closedPort);
        EXPECT_NE(0, r.exitCode) << c.budget;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // The cases share one file name, so none of them may leave a file behind.
        EXPECT_FALSE(QFile::exists(file)) << c.budget;
    }
    // A budget without a number is refused with its own exit code, 2; no server or database is
    // named in this call.
    const Outcome bad = run({QStringLiteral("--pdf"), file, QStringLiteral("--budget"),
                             QStringLiteral("0001")});
    EXPECT_EQ(2, bad.exitCode);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("Orçamento inválido"))) << bad.err.toStdString();
}

} // namespace

namespace {

// With a list of servers the command goes on to the next one the first
// cannot be reached at, as the screen does: a desk whose first server is
// down still prints.
TEST_F(PdfCommand, AServerListGoesOnToTheNextServerWhenTheFirstIsDown) {
    ServerProcess gone;
    gone.start(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("gone.db")), false);
    const int closedPort = gone.port();
    gone.stop();
    const QString file = dir.filePath(QStringLiteral("lista.pdf"));
    // The closed port stands first in the comma-separated list, so a PDF can only come from the
    // second server. The branch is given as 1 and has to be printed as 0001.
    const Outcome r = run({QStringLiteral("--server"),
                           QStringLiteral("127.0.0.1:%1,127.0.0.1:%2")
                               .arg(closedPort)
                               .arg(server.port()),
                           QStringLiteral("--database"), QStringLiteral("sqlite:") + dbFile,
                           QStringLiteral("--pdf"), file, QStringLiteral("--budget"),
                           QStringLiteral("1/1")});
    EXPECT_EQ(0, r.exitCode) << r.err.toStdString();
    // Stops here when there is no file, since pages() would only add a failure of pdftotext to the
    // real one.
    ASSERT_TRUE(QFile::exists(file)) << r.err.toStdString();
    EXPECT_TRUE(pages(file).join(QString()).contains(QStringLiteral("0001/0000000001")));
}

} // namespace

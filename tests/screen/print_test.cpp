// Printing the budget shown and starting a new budget from a copy of it, on a
// live server: the print preview with the screen's own figures and its PDF,
// and the copy stored through Confirmar and read back from the database, the
// source left as it was.
#include "tests/screen/loading_screen_support.h"

#include "platform/client/netconnection.h"
#include "platform/client/helpers.h"
#include "platform/dataset/numbers.h"
#include "screen/report/print_preview.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace eventos::testing;
using eventos::client::mrYes;
using eventos::dataset::State;
using eventos::screen::report::BudgetPrintPreview;

namespace {

const QString kSource = QStringLiteral("0000000001");
const QByteArray kObservation =
    "<p>Chegada dos <b>noivos</b> às 20h.</p><ul><li>Mesa de doces</li></ul>";

// The stored rows a query returns (short name: the queries below are long).
QList<QVariantList> rows(const QString& sql, const QVariantList& binds = {}) {
    return storedRows(sql, binds);
}

// What a budget holds, every stored column but its number, as texts (numbers
// as numbers) so that two budgets compare row by row.
QStringList budgetContents(const QString& numero) {
    const std::pair<const char*, const char*> tables[] = {
        {"ORCAEVENTO", "CDTIPOEVENTO, CDTPSERVEVEN, QTCONVORCEVE, CDPRECOBASE, CDPREBAMOBRA, "
                       "CDTPRECEOREV, VRSALAORCEVE, VRDESCORCEVE, QTHREVENTO, DSTITUORCEVE"},
        {"ITEMORCAEVENTO", "NRITEMORCEVE, CDPRODUTO, QTITEMORCEVE, QTADICORCEVE, VRITEMORCEVE, "
                           "VRDESCITOREV, VRACREITOREV, CDGRTOTAPROD, NROPCAITOREV, "
                           "CDSUBGRPRODREL"},
        {"MAOOBRAORCAEVE", "NRTURNO, CDPRODUTO, QTPRODMOBRA, CDGRTOTAPROD, VRCOBRMOBRA"},
        {"SALAOORCAEVE", "CDSALAOEVEN, VRCOBRSALAO"},
        {"OBSORCAEVENTO", "TXOBSEXTOREV"},
    };
    QStringList out;
    for (const auto& [table, columns] : tables)
        for (const QVariantList& r :
             rows(QStringLiteral("SELECT %1 FROM %2 WHERE CDFILIAL = '0001' AND NRORCAEVENTO = ? "
                                 "ORDER BY %3")
                      .arg(QString::fromLatin1(columns), QString::fromLatin1(table),
                           QString::fromLatin1(columns).contains(QLatin1Char(','))
                               ? QStringLiteral("1, 2")
                               : QStringLiteral("1")),
                  {numero})) {
            QStringList cells;
            for (const QVariant& v : r) {
                bool isNumber = false;
                const double d = v.toString().toDouble(&isNumber);
                cells << (isNumber && v.typeId() != QMetaType::QString
                              ? QString::number(d, 'f', 6)
                              : v.toString().trimmed());
            }
            out << QString::fromLatin1(table) + QLatin1Char(':') + cells.join(QLatin1Char('|'));
        }
    return out;
}

int budgetCount() {
    return rows(QStringLiteral("SELECT COUNT(*) FROM ORCAEVENTO WHERE CDFILIAL = '0001'"))
        .value(0)
        .value(0)
        .toInt();
}

BudgetPrintPreview* openPreview() {
    for (int i = 0; i < 50; ++i) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<BudgetPrintPreview*>(w); p && p->isVisible())
                return p;
        QTest::qWait(20);
    }
    return nullptr;
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintAndCopyTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        server_->exec(QStringLiteral("INSERT INTO OBSORCAEVENTO (CDFILIAL, NRORCAEVENTO, "
                                     "NRSEQORCAEVE, TXOBSEXTOREV) VALUES ('0001', ?, '00', ?)"),
                      {kSource, kObservation});
        // The confirmation checks a new budget's labour and halls again.
        server_->priceLabourAndHalls();
        openBranch(QStringLiteral("1"));
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {kSource}));
        ASSERT_EQ(State::Browse, list().state());
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<BudgetPrintPreview*>(w))
                w->close();
        LiveScreenTest::TearDown();
    }
};

} // namespace

TEST_F(PrintAndCopyTest, PrintShowsThePreviewWithTheScreensFiguresAndSavesItAsPdf) {
    showPage(frm->items().tshItens);
    ASSERT_TRUE(frm->sbtImprimir->isEnabled());
    ASSERT_TRUE(frm->mnuImprimir->isEnabled());
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_P), frm->mnuImprimir->shortcut());

    frm->mnuImprimir->trigger(); // Ctrl+P
    BudgetPrintPreview* preview = openPreview();
    ASSERT_NE(nullptr, preview);
    for (int i = 0; i < 50 && preview->pageCount() == 0; ++i)
        QTest::qWait(20);
    EXPECT_EQ(1, preview->pageCount());
    // The printout's figures are the ones the Itens page shows.
    const auto& totals = preview->budget().totais;
    EXPECT_DOUBLE_EQ(frm->items().nedTotalItem->Number(), totals.itens);
    EXPECT_DOUBLE_EQ(frm->items().nedVrMaoObra->Number(), totals.maoObra);
    EXPECT_DOUBLE_EQ(frm->items().nedTotSalao->Number(), totals.salao);
    EXPECT_DOUBLE_EQ(frm->items().nedTotLiq->Number(), totals.liquido);
    EXPECT_EQ(3, preview->budget().itens.size());
    EXPECT_EQ(2, preview->budget().maoObra.size());
    EXPECT_EQ(2, preview->budget().saloes.size());

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("orcamento.pdf"));
    ASSERT_TRUE(preview->saveAsPdf(file));
    EXPECT_TRUE(ui().busyKinds().contains(1));
    EXPECT_EQ(0, ui().busyDepth());
    // A folder that does not exist: told, nothing written.
    ui().expectError(eventos::client::TextMatch::containing(QStringLiteral("Não foi possível gravar")));
    EXPECT_FALSE(preview->saveAsPdf(dir.filePath(QStringLiteral("nenhuma/orcamento.pdf"))));
    EXPECT_EQ(0, ui().busyDepth());
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    const QString text = pdfText(file);
    EXPECT_TRUE(text.contains(QStringLiteral("Casamento no campo"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Chegada dos noivos às 20h."))) << text.toStdString();
    EXPECT_TRUE(text.contains(eventos::client::formatNumber(totals.liquido,
                                                            QStringLiteral("#,##0.00"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("página 1 de 1")));
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Editing, there is nothing stored to print: the command is not offered.
    frm->sbtAlterar->trigger();
    ASSERT_EQ(State::Edit, list().state());
    EXPECT_FALSE(frm->sbtImprimir->isEnabled());
    EXPECT_FALSE(frm->mnuImprimir->isEnabled());
    EXPECT_FALSE(frm->sbtCopiarNovo->isEnabled());
}

TEST_F(PrintAndCopyTest, ACopyConfirmedIsStoredUnderANewNumberAndTheSourceStaysAsItWas) {
    const QStringList source = budgetContents(kSource);
    ASSERT_GE(source.size(), 9) << source.join('\n').toStdString();
    const int before = budgetCount();
    EXPECT_EQ(QStringLiteral("Copiar como novo"), frm->sbtCopiarNovo->text());
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I), frm->mnuCopiarNovo->shortcut());
    ASSERT_TRUE(frm->sbtCopiarNovo->isEnabled());

    frm->mnuCopiarNovo->trigger();
    ASSERT_EQ(State::Insert, list().state());
    EXPECT_EQ(frm->tshFormulario, frm->activePage());
    EXPECT_TRUE(current("NRORCAEVENTO").trimmed().isEmpty());
    EXPECT_EQ(QStringLiteral("Casamento no campo"), current("DSTITUORCEVE"));
    EXPECT_EQ(QStringLiteral("02:30"), frm->header().medDuracao->text());
    EXPECT_EQ(3, frm->items().cdsItemOrca.recordCount());
    EXPECT_EQ(2, frm->labour().cdsMaoObra.recordCount());
    EXPECT_EQ(2, frm->halls().cdsSalao.recordCount());
    // The totals follow the copied lines as they do typed ones.
    EXPECT_GT(frm->items().nedTotLiq->Number(), 0);
    // Nothing is stored before Confirmar; the pages keep the copy.
    EXPECT_EQ(before, budgetCount());
    for (QWidget* p : {frm->items().tshItens, frm->labour().tshMaoObra, frm->halls().tshDadosAdic,
                       frm->tshObservacao})
        showPage(p);
    EXPECT_EQ(3, frm->items().cdsItemOrca.recordCount());
    EXPECT_EQ(2, frm->labour().cdsMaoObra.recordCount());
    EXPECT_EQ(2, frm->halls().cdsSalao.recordCount());
    EXPECT_TRUE(frm->memObsExt->toPlainText().contains(QStringLiteral("Mesa de doces")));

    frm->sbtConfirmar->trigger();
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    ASSERT_EQ(State::Browse, list().state());
    const QString numero = current("NRORCAEVENTO");
    EXPECT_NE(kSource, numero);
    EXPECT_EQ(before + 1, budgetCount());
    EXPECT_EQ(source, budgetContents(numero));
    EXPECT_EQ(source, budgetContents(kSource));
}

TEST_F(PrintAndCopyTest, CancellingTheCopyStoresNothing) {
    const QStringList source = budgetContents(kSource);
    const int before = budgetCount();
    frm->sbtCopiarNovo->trigger();
    ASSERT_EQ(State::Insert, list().state());
    ui().expectQuestion(QStringLiteral("Deseja cancelar as alterações?"), mrYes);
    frm->sbtCancelar->trigger();
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(before, budgetCount());
    EXPECT_EQ(source, budgetContents(kSource));
    for (eventos::dataset::DataSet* s : frm->saving().budgetSets())
        EXPECT_EQ(0, s->active() ? s->changeCount() : 0) << s->name().toStdString();
}

// The copy is a template for another event: other guests ask the usual
// question, and the copy, once stored, takes the prices of its price base for
// them; the source keeps its own.
TEST_F(PrintAndCopyTest, OtherGuestsOnACopyRepriceItOnceStored) {
    const QString price = QStringLiteral(
        "INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, QTCONVINIPRECO, "
        "VRITEPREBASE, VRPAGOMAOOBRA) VALUES ('01', ?, '2000-01-01', 0, ?, NULL)");
    for (int n = 1; n <= 3; ++n)
        server_->exec(price, {LiveServer::productCode(n), 5.0 * n});
    const QStringList source = budgetContents(kSource);

    frm->sbtCopiarNovo->trigger();
    ASSERT_EQ(State::Insert, list().state());
    moveFocusTo(frm->header().dbeQtConv);
    frm->header().dbeQtConv->selectAll();
    QTest::keyClicks(frm->header().dbeQtConv, QStringLiteral("200"));
    ui().expectQuestion(eventos::client::TextMatch::containing(
                            QStringLiteral("quantidade de convidados poderá afetar")),
                        mrYes)
        .expectChoice(eventos::client::mrFirstCaption); // keep each line's quantity
    frm->sbtConfirmar->trigger();
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    ASSERT_EQ(State::Browse, list().state());
    const QString numero = current("NRORCAEVENTO");
    ASSERT_NE(kSource, numero);

    const auto stored = rows(QStringLiteral("SELECT CDPRODUTO, QTITEMORCEVE, VRITEMORCEVE FROM "
                                            "ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND "
                                            "NRORCAEVENTO = ? ORDER BY NRITEMORCEVE"),
                             {numero});
    ASSERT_EQ(3, stored.size());
    const double quantities[] = {10, 3, 1.5}; // the source's
    for (int n = 1; n <= 3; ++n) {
        EXPECT_EQ(LiveServer::productCode(n), stored[n - 1][0].toString().trimmed());
        EXPECT_DOUBLE_EQ(quantities[n - 1], stored[n - 1][1].toDouble()) << n;
        EXPECT_DOUBLE_EQ(5.0 * n, stored[n - 1][2].toDouble()) << n;
    }
    EXPECT_EQ(200, rows(QStringLiteral("SELECT QTCONVORCEVE FROM ORCAEVENTO WHERE CDFILIAL = "
                                       "'0001' AND NRORCAEVENTO = ?"),
                        {numero})
                       .value(0)
                       .value(0)
                       .toDouble());
    EXPECT_EQ(source, budgetContents(kSource));
}

namespace {

// A stored budget's net total as the totals panel sums it: every item and
// labour line rounded to cents, halls, the header's hall value less its
// discount rounded to cents.
double storedNetTotal(const QString& numero) {
    const QVariantList key{numero};
    auto cents = [](double v) {
        return static_cast<double>(eventos::dataset::roundDecimal(v, 2));
    };
    double total = 0;
    for (const QVariantList& r :
         rows(QStringLiteral("SELECT QTITEMORCEVE, VRITEMORCEVE, VRDESCITOREV, VRACREITOREV FROM "
                             "ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND NRORCAEVENTO = ?"),
              key))
        total += cents(r[0].toDouble() * r[1].toDouble() - r[2].toDouble() + r[3].toDouble());
    for (const QVariantList& r :
         rows(QStringLiteral("SELECT QTPRODMOBRA, VRCOBRMOBRA FROM MAOOBRAORCAEVE WHERE "
                             "CDFILIAL = '0001' AND NRORCAEVENTO = ?"),
              key))
        total += cents(r[0].toDouble() * r[1].toDouble());
    for (const QVariantList& r : rows(QStringLiteral("SELECT VRCOBRSALAO FROM SALAOORCAEVE WHERE "
                                                     "CDFILIAL = '0001' AND NRORCAEVENTO = ?"),
                                      key))
        total += r[0].toDouble();
    const QVariantList h =
        rows(QStringLiteral("SELECT VRSALAORCEVE, VRDESCORCEVE FROM ORCAEVENTO WHERE CDFILIAL = "
                            "'0001' AND NRORCAEVENTO = ?"),
             key)
            .value(0);
    return total + h.value(0).toDouble() - cents(h.value(1).toDouble());
}

// What a budget holds of the hall money: the halls, the header's hall value
// and what was spread into its lines.
double storedHallMoney(const QString& numero) {
    const QVariantList key{numero};
    double money = rows(QStringLiteral("SELECT COALESCE(VRSALAORCEVE, 0) + "
                                       "COALESCE(VRSALDIORCEVE, 0) FROM ORCAEVENTO WHERE "
                                       "CDFILIAL = '0001' AND NRORCAEVENTO = ?"),
                        key)
                       .value(0)
                       .value(0)
                       .toDouble();
    for (const QVariantList& r : rows(QStringLiteral("SELECT VRCOBRSALAO FROM SALAOORCAEVE WHERE "
                                                     "CDFILIAL = '0001' AND NRORCAEVENTO = ?"),
                                      key))
        money += r[0].toDouble();
    return money;
}

} // namespace

// A copy of a budget whose hall value was spread into its unit prices starts
// as a plain budget: its lines at their own prices, the spread value back as
// the header's hall value. Re-priced for other guests once stored, it keeps
// that money; the source keeps its spread.
TEST_F(PrintAndCopyTest, ACopyOfASpreadBudgetKeepsTheHallMoneyThroughARepricing) {
    const QString price = QStringLiteral(
        "INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, QTCONVINIPRECO, "
        "VRITEPREBASE, VRPAGOMAOOBRA) VALUES ('01', ?, '2000-01-01', 0, ?, NULL)");
    for (int n = 1; n <= 3; ++n)
        server_->exec(price, {LiveServer::productCode(n), 5.0 * n});
    const double hallMoney = storedHallMoney(kSource);
    ASSERT_GT(hallMoney, 100.0);

    showPage(frm->items().tshItens);
    const double netBefore = frm->items().nedTotLiq->Number();
    ui().expectNote("Cálculo do valor unitário realizado com sucesso.");
    ASSERT_TRUE(frm->spbConsSalPreItens->isEnabled());
    frm->spbConsSalPreItens->trigger();
    QCoreApplication::processEvents();
    ui().verify();
    ASSERT_EQ(State::Browse, list().state());
    const QStringList spreadSource = budgetContents(kSource);
    ASSERT_DOUBLE_EQ(hallMoney, storedHallMoney(kSource));

    frm->sbtCopiarNovo->trigger();
    ASSERT_EQ(State::Insert, list().state());
    // The lines at their own prices, the hall value beside them: the net total
    // is the source's before its spread, to the cent.
    EXPECT_NEAR(netBefore, frm->items().nedTotLiq->Number(), 0.001);

    moveFocusTo(frm->header().dbeQtConv);
    frm->header().dbeQtConv->selectAll();
    QTest::keyClicks(frm->header().dbeQtConv, QStringLiteral("90"));
    ui().expectQuestion(eventos::client::TextMatch::containing(
                            QStringLiteral("quantidade de convidados poderá afetar")),
                        mrYes)
        .expectChoice(eventos::client::mrFirstCaption);
    frm->sbtConfirmar->trigger();
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
    ASSERT_EQ(State::Browse, list().state());
    const QString numero = current("NRORCAEVENTO");
    ASSERT_NE(kSource, numero);

    // Re-priced at the base's prices, none of the hall's share left inside.
    const auto stored = rows(QStringLiteral("SELECT VRITEMORCEVE, COALESCE(VRSALAITOREV, 0) FROM "
                                            "ITEMORCAEVENTO WHERE CDFILIAL = '0001' AND "
                                            "NRORCAEVENTO = ? ORDER BY NRITEMORCEVE"),
                             {numero});
    ASSERT_EQ(3, stored.size());
    for (int n = 1; n <= 3; ++n) {
        EXPECT_DOUBLE_EQ(5.0 * n, stored[n - 1][0].toDouble()) << n;
        EXPECT_DOUBLE_EQ(0, stored[n - 1][1].toDouble()) << n;
    }
    EXPECT_NEAR(hallMoney, storedHallMoney(numero), 1e-6) << "the hall money of the copy";
    // Items 103,25 at the base's prices, labour 160,26, the hall money 850,50
    // (the header's 100,00 and the 750,50 spread), less the discount 10,01.
    EXPECT_NEAR(1104.0, storedNetTotal(numero), 1e-6);
    showPage(frm->items().tshItens);
    EXPECT_EQ(QStringLiteral("1104,00"), frm->items().nedTotLiq->text());
    EXPECT_EQ(spreadSource, budgetContents(kSource));
}

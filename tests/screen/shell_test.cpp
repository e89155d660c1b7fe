// The screen shell where its pages load from the application server: the
// commands each page offers once its details are loaded, the search buttons
// on a budget the list shows, and entering the branch panel. The budgets come
// from a live server, reached as the user reaches them (branch, filter, list).
#include "tests/screen/loading_screen_support.h"

#include <QByteArray>

using namespace eventos::testing;
using eventos::dataset::State;
using eventos::screen::unit;
using eventos::widgets::TBtnPesquisa;
using eventos::widgets::TDBNavigator;

namespace {

class ScreenTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        openBranch(QStringLiteral("1"));
        ASSERT_EQ(QStringLiteral("0001"), unit().stFilial);
        ASSERT_EQ(State::Browse, list().state());
    }
    void goTo(const char* numero) {
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(numero)}))
            << numero;
    }
};

} // namespace

TEST_F(ScreenTest, ItensPageOffersEditAndHallSpreadOnlyWithLines) {
    goTo("0000000002"); // stored without product lines
    showPage(frm->items().tshItens);
    DataSet& items = frm->items().cdsItemOrca;
    ASSERT_TRUE(items.isEmpty());
    EXPECT_FALSE(frm->sbtAlterar->isEnabled());
    EXPECT_FALSE(frm->sbtExcluir->isEnabled());
    EXPECT_FALSE(frm->spbConsSalPreItens->isEnabled());

    // A line is stored meanwhile; the refresh brings it onto the page.
    server_->exec(QStringLiteral(
        "INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
        "CDPRODUTO, QTITEMORCEVE, VRITEMORCEVE, CDGRTOTAPROD) VALUES ('0001', '0000000002', "
        "'00', '0000000001', '0000000003', 10, 2.5, '001')"));
    frm->sbtVerificarClick();
    ASSERT_EQ(QStringLiteral("0000000002"), current("NRORCAEVENTO"));
    ASSERT_EQ(frm->items().tshItens, frm->activePage());
    ASSERT_EQ(1, items.recordCount());
    EXPECT_EQ(QStringLiteral("1.01.0003"), items.fieldByName("CDARVPROD").asString());
    EXPECT_TRUE(frm->sbtAlterar->isEnabled());
    EXPECT_TRUE(frm->sbtExcluir->isEnabled());
    EXPECT_TRUE(frm->spbConsSalPreItens->isEnabled());
    EXPECT_DOUBLE_EQ(25.0, items.fieldByName("ValorTotal").asFloat());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

TEST_F(ScreenTest, ObservationPageOffersInsertButNoEditWhileTheEditorIsEmpty) {
    // Of the first two budgets only the second has an observation.
    server_->exec(QStringLiteral("INSERT INTO OBSORCAEVENTO (CDFILIAL, NRORCAEVENTO, "
                                 "NRSEQORCAEVE, TXOBSEXTOREV) VALUES ('0001', '0000000002', "
                                 "'00', ?)"),
                  {QStringLiteral("Decoração em branco e dourado.").toUtf8()});
    ASSERT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    showPage(frm->tshObservacao);
    ASSERT_EQ(&frm->dtsObsExt, frm->memObsExt->dataSource());
    ASSERT_TRUE(frm->cdsObsExt.isEmpty());
    EXPECT_TRUE(frm->memObsExt->toPlainText().isEmpty());
    EXPECT_TRUE(frm->sbtIncluir->isEnabled());
    EXPECT_FALSE(frm->sbtAlterar->isEnabled());
    EXPECT_FALSE(frm->sbtExcluir->isEnabled());
    EXPECT_FALSE(frm->sbtProcurar->isEnabled());

    // The editor holds the stored text of the budget moved to: now there is
    // something to edit.
    frm->dbnPadrao->press(TDBNavigator::Button::Next);
    QCoreApplication::processEvents();
    ASSERT_EQ(QStringLiteral("0000000002"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Decoração em branco e dourado."), frm->memObsExt->toPlainText());
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_TRUE(frm->sbtAlterar->isEnabled());
    EXPECT_TRUE(frm->sbtExcluir->isEnabled());
    EXPECT_TRUE(frm->sbtIncluir->isEnabled());

    // And back on the budget without one, nothing to edit again.
    frm->dbnPadrao->press(TDBNavigator::Button::Prior);
    QCoreApplication::processEvents();
    ASSERT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_TRUE(frm->memObsExt->toPlainText().isEmpty());
    EXPECT_FALSE(frm->sbtAlterar->isEnabled());
    EXPECT_TRUE(frm->sbtIncluir->isEnabled());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

TEST_F(ScreenTest, SearchButtonsWriteTheCodeAndTheName) {
    // A third price base, so that each pick differs from what the budget holds
    // (product 01, labour 02).
    server_->exec(QStringLiteral("INSERT INTO PRECOBASE VALUES ('03', 'Tabela de verão')"));
    // The budget's products are priced in it: the line the Itens page put into
    // edit is checked against it when the focus leaves the grid.
    server_->exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                 "DTINIVIGPRECO, QTCONVINIPRECO, VRITEPREBASE) SELECT '03', "
                                 "CDPRODUTO, '2000-01-01', 0, 1 FROM PRODUTO"));
    struct {
        const char* button;
        std::function<TBtnPesquisa*(TfrmLancPadrao&)> get;
        std::function<QWidget*(TfrmLancPadrao&)> page; // shown before the click; none: the panel
        int row;
        const char* field; // header field written, or "" for the branch edit
        const char* code;
        std::function<QString(TfrmLancPadrao&)> name;
        const char* expectedName;
        // A new price base picked with the focus elsewhere re-prices the
        // budget at once: base 03 prices every product, base 01 no labour,
        // which ORE00610 lists.
        const char* unpriced = nullptr;
    } cases[] = {
        {"btpTpEvento", [](auto& f) { return f.header().btpTpEvento; },
         [](auto& f) { return f.tshFormulario; }, 1, "CDTIPOEVENTO", "002",
         [](auto& f) { return f.header().edtTpEvento->text(); }, "Aniversário"},
        {"btpTpServ", [](auto& f) { return f.header().btpTpServ; },
         [](auto& f) { return f.tshFormulario; }, 1, "CDTPSERVEVEN", "007",
         [](auto& f) { return f.header().edtTpServ->text(); }, "Coquetel"},
        {"btnPrecoBase", [](auto& f) { return f.header().btnPrecoBase; },
         [](auto& f) { return f.items().tshItens; }, 2, "CDPRECOBASE", "03",
         [](auto& f) { return f.header().edtPrecoBase->text(); }, "Tabela de verão"},
        {"sbtPreBase", [](auto& f) { return f.header().sbtPreBase; },
         [](auto& f) { return f.labour().tshMaoObra; }, 0, "CDPREBAMOBRA", "01",
         [](auto& f) { return f.header().edtPreBase->text(); }, "Tabela padrão",
         "Existe mão de obra fora da data de validade ou sem valor cadastrado na tabela de preço "
         "base informada."},
        {"btnPesqFilial", [](auto& f) { return f.header().btnPesqFilial; }, nullptr, 1, "", "0002",
         [](auto& f) { return f.header().edtNmFilial->text(); }, "Filial Centro"},
    };
    for (const auto& c : cases) {
        if (c.page) {
            showPage(c.page(*frm));
            ASSERT_EQ(c.page(*frm), frm->activePage()) << c.button;
        }
        ui().expectPick(c.row);
        if (c.unpriced)
            ui().expectLoadBPL(QStringLiteral("ORE00610"), [&c](const QVariantList& params) {
                ASSERT_EQ(2, params.size()) << c.button;
                EXPECT_EQ(QString::fromUtf8(c.unpriced), params.at(1).toString()) << c.button;
            });
        EXPECT_TRUE(c.get(*frm)->pesquisar()) << c.button;
        ui().verify();
        EXPECT_TRUE(ui().errors().isEmpty())
            << c.button << ": " << ui().errors().join("; ").toStdString();
        if (*c.field) {
            EXPECT_EQ(State::Edit, list().state()) << c.button;
            EXPECT_EQ(QString::fromLatin1(c.code),
                      list().fieldByName(QString::fromLatin1(c.field)).asString())
                << c.button;
        } else {
            EXPECT_EQ(QString::fromLatin1(c.code), frm->header().medCdFilial->Text()) << c.button;
        }
        EXPECT_EQ(QString::fromUtf8(c.expectedName), c.name(*frm)) << c.button;
        ui_ = std::make_unique<ScriptedUi>();
    }
}

TEST_F(ScreenTest, ACancelledSearchChangesNothing) {
    showPage(frm->tshFormulario);
    // The header display has put the current budget's names in place.
    const QString shown = frm->header().edtTpEvento->text();
    ASSERT_EQ(QStringLiteral("Casamento"), shown);
    const int loads = ui().busyOnCount();
    ui().expectPickCancel();
    EXPECT_FALSE(frm->header().btpTpEvento->pesquisar());
    ui().verify();
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(QStringLiteral("001"), current("CDTIPOEVENTO"));
    EXPECT_EQ(shown, frm->header().edtTpEvento->text());
    EXPECT_EQ(loads, ui().busyOnCount());
}

TEST_F(ScreenTest, EnteringTheBranchClosesTheListAndLocksTheDetailPages) {
    showPage(frm->tshFormulario);
    ASSERT_FALSE(unit().boFiltro);
    // The user goes back into the branch edit.
    moveFocusTo(frm->header().medCdFilial);
    EXPECT_FALSE(list().active());
    EXPECT_EQ(frm->tshFolhaDados, frm->activePage());
    for (QWidget* p :
         {frm->items().tshItens, frm->labour().tshMaoObra, frm->tshObservacao, frm->tshFormulario})
        EXPECT_FALSE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    EXPECT_FALSE(frm->sbtAlterar->isEnabled());
    EXPECT_TRUE(unit().boFiltro);
    EXPECT_EQ(frm->header().medCdFilial, QApplication::focusWidget());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

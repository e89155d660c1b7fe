// The budget list and the details per page, against the real server: the
// road from the branch to the Itens page, refresh, the filter's effect, the
// navigator, the page-change rules, a new and a cancelled header.
#include "tests/screen/loading_screen_support.h"

#include "platform/client/abort.h"

using namespace eventos::testing;
using eventos::dataset::State;
using eventos::screen::unit;

namespace {

QStringList column(DataSet& set, const char* field) {
    QStringList out;
    const int f = set.fieldByName(QString::fromLatin1(field)).index();
    for (int r = 0; r < set.rowCount(); ++r)
        out << set.valueAt(r, f).toString();
    return out;
}

class LoadingTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        openBranch(QStringLiteral("1"));
    }
    void goTo(const char* numero) {
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(numero)}))
            << numero;
    }
};

} // namespace

TEST_F(LoadingTest, BranchFilterListThenItensPageShowsLinesSumsAndTotals) {
    // Steps 1 and 2: the filter was asked when the panel was left, the list
    // holds the branch's budgets and the first one is shown.
    EXPECT_FALSE(unit().boFiltro);
    EXPECT_EQ(QStringLiteral("0001"), unit().stFilial);
    EXPECT_EQ(QStringLiteral("0001"), unit().Filtro.Filial);
    EXPECT_EQ((QStringList{"0000000001", "0000000002", "0000000007", "0000000010"}), listNumbers());
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Casamento"), frm->edtTpEvento->text());
    EXPECT_EQ(QStringLiteral("Buffet completo"), frm->edtTpServ->text());
    EXPECT_EQ(QStringLiteral("À vista"), frm->edtTipo->text());
    EXPECT_EQ(QStringLiteral("Tabela padrão"), frm->edtPrecoBase->text());
    EXPECT_EQ(QStringLiteral("Tabela de mão de obra"), frm->edtPreBase->text());
    EXPECT_EQ(QStringLiteral("0230"), frm->medDuracao->Text());
    EXPECT_EQ(State::Browse, list().state());
    for (QWidget* p : {frm->tshFormulario, frm->tshItens, frm->tshMaoObra, frm->tshDadosAdic,
                       frm->tshObservacao})
        EXPECT_TRUE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    EXPECT_EQ(QStringLiteral("P"),
              frm->sets.cdsParamOrca.fieldByName("IDORIGPRUNITORE").asString());

    // Step 3: the Itens page.
    const int loadsBefore = ui().busyOnCount();
    showPage(frm->tshItens);
    EXPECT_GT(ui().busyOnCount(), loadsBefore);
    EXPECT_EQ(0, ui().busyDepth());
    for (int kind : ui().busyKinds())
        EXPECT_EQ(6, kind);
    EXPECT_EQ((QStringList{"1.01.0001", "1.01.0002", "1.01.0003"}),
              column(frm->sets.cdsItemOrca, "CDARVPROD"));
    EXPECT_EQ((QStringList{"123.5", "2.53", "31.25"}), column(frm->sets.cdsItemOrca, "ValorTotal"));
    EXPECT_EQ((QStringList{"001", "002"}), column(frm->sets.cdsTotalizacao, "CDGRTOTAPROD"));
    EXPECT_EQ((QStringList{"154.75", "2.53"}), column(frm->sets.cdsTotalizacao, "VRTOTAL"));
    EXPECT_EQ((QStringList{"126.03", "33.78"}), column(frm->sets.cdsOpcao, "VRTOTAL"));
    EXPECT_EQ(2, frm->sets.cdsMaoObra.recordCount());
    EXPECT_EQ(2, frm->sets.cdsMaoObraAux.recordCount());
    EXPECT_EQ(2, frm->sets.cdsSalaoAux.recordCount());
    EXPECT_EQ(3, frm->sets.cdsItemOrcaAux.recordCount());
    EXPECT_EQ(QStringLiteral("157,28"), frm->nedTotalItem->text());
    EXPECT_EQ(QStringLiteral("160,26"), frm->nedVrMaoObra->text());
    EXPECT_EQ(QStringLiteral("750,50"), frm->nedTotSalao->text());
    // 100 of the header's hall value, 10,005 of discount taken as 10,01.
    EXPECT_EQ(QStringLiteral("1158,03"), frm->nedTotLiq->text());
    EXPECT_TRUE(frm->panPrecoBase->isVisibleTo(frm));
    EXPECT_EQ(frm->dbgItensOrca, QApplication::focusWidget());
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

TEST_F(LoadingTest, RefreshReturnsToTheSameBudgetAndToTheFirstWhenItIsGone) {
    goTo("0000000007");
    frm->sbtVerificarClick();
    EXPECT_EQ(QStringLiteral("0000000007"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Formatura"), frm->edtTpEvento->text());
    EXPECT_EQ(QStringLiteral("0145"), frm->medDuracao->Text());

    // Another user deletes it meanwhile.
    for (const char* table : {"ITEMORCAEVENTO", "MAOOBRAORCAEVE", "ORCAEVENTO"})
        server_->exec(QStringLiteral("DELETE FROM %1 WHERE CDFILIAL = '0001' AND "
                                     "NRORCAEVENTO = '0000000007'")
                          .arg(QLatin1String(table)));
    frm->sbtVerificarClick();
    EXPECT_EQ((QStringList{"0000000001", "0000000002", "0000000010"}), listNumbers());
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Casamento"), frm->edtTpEvento->text());
}

TEST_F(LoadingTest, RefreshOnTheItensPageShowsTheDetailsOfTheBudgetFoundAgain) {
    goTo("0000000007");
    showPage(frm->tshItens);
    ASSERT_EQ(1, frm->sets.cdsItemOrca.recordCount());
    // A line is added by another user: the refresh brings it.
    server_->exec(QStringLiteral(
        "INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
        "CDPRODUTO, QTITEMORCEVE, VRITEMORCEVE, CDGRTOTAPROD) VALUES ('0001', '0000000007', "
        "'00', '0000000002', '0000000005', 1, 4.5, '001')"));
    frm->sbtVerificarClick();
    EXPECT_EQ(QStringLiteral("0000000007"), current("NRORCAEVENTO"));
    EXPECT_EQ(2, frm->sets.cdsItemOrca.recordCount());
    EXPECT_EQ(QStringLiteral("19,50"), frm->nedTotalItem->text());
}

// Each kind of restriction of the filter, as the list fetch sends it.
TEST_F(LoadingTest, TheFilterRestrictsTheListByEachKind) {
    struct Case {
        const char* what;
        bool servicoTodos;
        const char* servicos;
        bool eventoTodos;
        const char* eventos;
        bool semFaixa;
        const char* de;
        const char* ate;
        QStringList expected;
    } cases[] = {
        {"todos",
         true,
         "",
         true,
         "",
         true,
         "",
         "",
         {"0000000001", "0000000002", "0000000007", "0000000010"}},
        {"um serviço", false, "007", true, "", true, "", "", {"0000000002", "0000000010"}},
        {"dois serviços", false, "001,0B2", true, "", true, "", "", {"0000000001", "0000000007"}},
        {"um evento", true, "", false, "001", true, "", "", {"0000000001", "0000000010"}},
        {"eventos com letra",
         true,
         "",
         false,
         "0A1,002",
         true,
         "",
         "",
         {"0000000002", "0000000007"}},
        {"evento e serviço", false, "007", false, "001", true, "", "", {"0000000010"}},
        {"faixa de convidados",
         true,
         "",
         true,
         "",
         false,
         "100",
         "150",
         {"0000000001", "0000000007"}},
        {"faixa de um valor", true, "", true, "", false, "80", "80", {"0000000002"}},
        {"faixa sem orçamento", true, "", true, "", false, "400", "500", {}},
        {"faixa ignorada",
         true,
         "",
         true,
         "",
         true,
         "400",
         "500",
         {"0000000001", "0000000002", "0000000007", "0000000010"}},
        {"lista vazia", false, "", true, "", true, "", "", {}},
    };
    for (const Case& c : cases) {
        eventos::screen::TFiltro& f = unit().Filtro;
        f.Servico = {c.servicoTodos, QString::fromLatin1(c.servicos)};
        f.Evento = {c.eventoTodos, QString::fromLatin1(c.eventos)};
        f.Quantidade = {c.semFaixa, QString::fromLatin1(c.de), QString::fromLatin1(c.ate)};
        frm->sbtVerificarClick();
        EXPECT_EQ(c.expected, listNumbers()) << c.what;
    }
}

TEST_F(LoadingTest, AFilterThatRemovesEveryBudgetLeavesTheDetailPagesDisabled) {
    unit().Filtro.Quantidade = {false, QStringLiteral("1000"), QStringLiteral("2000")};
    frm->sbtVerificarClick();
    EXPECT_TRUE(list().isEmpty());
    EXPECT_TRUE(frm->isPageEnabled(frm->tshFolhaDados));
    for (QWidget* p : {frm->tshFormulario, frm->tshItens, frm->tshMaoObra, frm->tshDadosAdic,
                       frm->tshObservacao})
        EXPECT_FALSE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    EXPECT_FALSE(frm->sbtAlterar->isEnabled());
    EXPECT_FALSE(frm->sbtVerificar->isEnabled());
    EXPECT_TRUE(frm->sbtFiltro->isEnabled());
}

// The navigator loads what the page on show needs for the budget now current.
TEST_F(LoadingTest, TheNavigatorLoadsThePageOnShow) {
    struct Case {
        const char* page;
        std::function<QWidget*(TfrmLancPadrao&)> pageOf;
        std::function<int(TfrmLancPadrao&)> count; // of the budget moved to (0000000001)
        int expected;
    } cases[] = {
        {"Itens", [](auto& f) { return f.tshItens; },
         [](auto& f) { return f.sets.cdsItemOrca.recordCount(); }, 3},
        {"Itens: totais", [](auto& f) { return f.tshItens; },
         [](auto& f) { return f.nedTotalItem->text() == QStringLiteral("157,28") ? 1 : 0; }, 1},
        {"Mão de Obra", [](auto& f) { return f.tshMaoObra; },
         [](auto& f) { return f.sets.cdsMaoObra.recordCount(); }, 2},
        {"Dados Adicionais", [](auto& f) { return f.tshDadosAdic; },
         [](auto& f) { return f.sets.cdsSalao.recordCount(); }, 2},
        {"Observação Externa", [](auto& f) { return f.tshObservacao; },
         [](auto& f) { return f.sets.cdsObsExt.active() ? 1 : 0; }, 1},
    };
    for (const Case& c : cases) {
        goTo("0000000002");
        showPage(c.pageOf(*frm));
        ASSERT_EQ(c.pageOf(*frm), frm->activePage()) << c.page;
        frm->dbnPadrao->press(eventos::widgets::TDBNavigator::Button::First);
        QCoreApplication::processEvents();
        EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO")) << c.page;
        EXPECT_EQ(c.expected, c.count(*frm)) << c.page;
        EXPECT_EQ(0, ui().busyDepth()) << c.page;
    }
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

TEST_F(LoadingTest, OnTheListPageTheNavigatorLoadsNothingUntilAPageIsShown) {
    goTo("0000000002");
    showPage(frm->tshFormulario);
    showPage(frm->tshFolhaDados);
    EXPECT_TRUE(frm->sets.cdsItemOrca.isEmpty());
    const int loads = ui().busyOnCount();
    frm->dbnPadrao->press(eventos::widgets::TDBNavigator::Button::First);
    EXPECT_EQ(loads, ui().busyOnCount());
    EXPECT_TRUE(frm->sets.cdsItemOrca.isEmpty());
    // The header of the budget moved to is shown at once.
    EXPECT_EQ(QStringLiteral("Casamento"), frm->edtTpEvento->text());
    showPage(frm->tshItens);
    EXPECT_EQ(3, frm->sets.cdsItemOrca.recordCount());
}

TEST_F(LoadingTest, ShowingTheHeaderPageWhileBrowsingReloadsLinesLabourAndHalls) {
    showPage(frm->tshFormulario);
    EXPECT_EQ(3, frm->sets.cdsItemOrca.recordCount());
    EXPECT_EQ(2, frm->sets.cdsMaoObra.recordCount());
    EXPECT_EQ(2, frm->sets.cdsSalao.recordCount());
    EXPECT_EQ(frm->dbeTpEvento, QApplication::focusWidget());
    showPage(frm->tshMaoObra);
    EXPECT_EQ(frm->dbgMaoObra, QApplication::focusWidget());
    EXPECT_EQ(QStringLiteral("NRTURNO"), frm->dbgMaoObra->selectedField());
}

TEST_F(LoadingTest, WithUnitPricesFromTheCostTheItensPageHasNoPriceBaseBar) {
    showPage(frm->tshItens);
    EXPECT_TRUE(frm->panPrecoBase->isVisibleTo(frm));
    showPage(frm->tshFolhaDados);
    openBranch(QStringLiteral("2"));
    ASSERT_EQ(QStringLiteral("0002"), unit().stFilial);
    ASSERT_EQ((QStringList{"0000000001"}), listNumbers());
    showPage(frm->tshItens);
    EXPECT_FALSE(frm->panPrecoBase->isVisibleTo(frm));
    EXPECT_FALSE(frm->dbePrecoBase->isVisibleTo(frm));
    EXPECT_FALSE(frm->btnPrecoBase->isVisibleTo(frm));
}

TEST_F(LoadingTest, TheLinesLastPostedAreFoundAgainWhenTheirPageIsShown) {
    unit().boReposiciona = true;
    unit().stReposArvProd = QStringLiteral("1.01.0003");
    unit().stLocArvProd = QStringLiteral("9.01.0002");
    showPage(frm->tshItens);
    EXPECT_EQ(QStringLiteral("1.01.0003"),
              frm->sets.cdsItemOrca.fieldByName("CDARVPROD").asString());
    showPage(frm->tshMaoObra);
    EXPECT_EQ(QStringLiteral("9.01.0002"),
              frm->sets.cdsMaoObra.fieldByName("CDARVPROD").asString());
}

TEST_F(LoadingTest, AnEditedBudgetKeepsItsLinesAcrossPagesAndPutsThemIntoEdit) {
    showPage(frm->tshItens);
    frm->sets.cdsItemOrca.edit();
    frm->sets.cdsItemOrca.fieldByName("QTITEMORCEVE").setAsFloat(99);
    ASSERT_EQ(State::Edit, list().state());
    showPage(frm->tshMaoObra);
    EXPECT_EQ(State::Edit, list().state());
    // Nothing holding lines was fetched again.
    EXPECT_EQ(QStringLiteral("99"), frm->sets.cdsItemOrca.fieldByName("QTITEMORCEVE").asString());
    EXPECT_EQ(State::Edit, frm->sets.cdsItemOrca.state());
    EXPECT_EQ(2, frm->sets.cdsMaoObra.recordCount());
    EXPECT_FALSE(frm->isPageEnabled(frm->tshFolhaDados));
}

TEST_F(LoadingTest, AnObservationBeingEditedSurvivesAPageChange) {
    showPage(frm->tshObservacao);
    EXPECT_EQ(&frm->dtsObsExt, frm->memObsExt->dataSource());
    frm->sbtIncluirClick();
    ASSERT_TRUE(frm->sets.cdsObsExt.isEditing());
    frm->memObsExt->setPlainText(QStringLiteral("Levar toalhas"));
    showPage(frm->tshDadosAdic);
    showPage(frm->tshObservacao);
    EXPECT_TRUE(frm->sets.cdsObsExt.isEditing());
    EXPECT_EQ(QStringLiteral("Levar toalhas"), frm->memObsExt->toPlainText());
}

TEST_F(LoadingTest, ANewHeaderStartsEmptyWithTheBranchDefaultsAndCancelShowsTheBudgetAgain) {
    showPage(frm->tshItens);
    ASSERT_EQ(3, frm->sets.cdsItemOrca.recordCount());
    showPage(frm->tshFolhaDados);
    frm->sbtIncluirClick();
    EXPECT_EQ(State::Insert, list().state());
    EXPECT_EQ(frm->tshFormulario, frm->activePage());
    for (DataSet* s : {&frm->sets.cdsItemOrca, &frm->sets.cdsItemOrcaAux, &frm->sets.cdsMaoObra,
                       &frm->sets.cdsMaoObraAux, &frm->sets.cdsSalao, &frm->sets.cdsSalaoAux,
                       &frm->sets.cdsOpcao, &frm->sets.cdsTotalizacao})
        EXPECT_TRUE(s->isEmpty()) << s->name().toStdString();
    for (auto* e : {frm->nedTotalItem, frm->nedVrMaoObra, frm->nedTotSalao, frm->nedTotLiq})
        EXPECT_EQ(QStringLiteral("0,00"), e->text()) << e->objectName().toStdString();
    EXPECT_TRUE(frm->edtTpEvento->text().isEmpty());
    EXPECT_TRUE(frm->edtTpServ->text().isEmpty());
    EXPECT_TRUE(frm->edtTipo->text().isEmpty());
    EXPECT_TRUE(frm->medDuracao->Text().isEmpty());
    EXPECT_EQ(QStringLiteral("0001"), current("CDFILIAL"));
    EXPECT_EQ(QStringLiteral("00"), current("NRSEQORCAEVE"));
    EXPECT_EQ(QStringLiteral("TESTE"), current("CDOPEINCOREV"));
    EXPECT_EQ(QStringLiteral("TESTE"), current("CDOPEJUSTORC"));
    EXPECT_EQ(QStringLiteral("02"), current("CDPREBAMOBRA"));
    EXPECT_EQ(QStringLiteral("01"), current("CDPRECOBASE"));
    EXPECT_EQ(QStringLiteral("Tabela de mão de obra"), frm->edtPreBase->text());
    EXPECT_EQ(QStringLiteral("Tabela padrão"), frm->edtPrecoBase->text());
    EXPECT_LE(
        qAbs(list().fieldByName("DTINCLORCEVE").asDateTime().secsTo(QDateTime::currentDateTime())),
        60);

    list().cancel();
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Casamento"), frm->edtTpEvento->text());
    EXPECT_EQ(QStringLiteral("0230"), frm->medDuracao->Text());
}

TEST_F(LoadingTest, AFailedLoadHidesTheBusyIndicatorAndKeepsWhatWasShown) {
    showPage(frm->tshItens);
    ASSERT_EQ(3, frm->sets.cdsItemOrca.recordCount());
    showPage(frm->tshFolhaDados);
    server_.reset(); // the server goes away
    ui().expectError();
    showPage(frm->tshMaoObra);
    EXPECT_EQ(0, ui().busyDepth());
    EXPECT_EQ(3, frm->sets.cdsItemOrca.recordCount());
    EXPECT_EQ(2, frm->sets.cdsMaoObra.recordCount());
}

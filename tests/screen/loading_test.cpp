// The budget list and the details per page, against the real server: the
// road from the branch to the Itens page, refresh, the filter's effect, the
// navigator, the page-change rules, a new and a cancelled header.
#include "tests/screen/loading_screen_support.h"

#include "platform/client/abort.h"

using namespace eventos::testing;
using eventos::dataset::State;
using eventos::screen::unit;

namespace {

// Returns one field of a set as text, a string per row in row order. It reads by row and field
// index through valueAt, not through the current record. Numbers come from QVariant::toString,
// which keeps a decimal point and drops trailing zeros, so expected values read "123.5" here while
// the screen's edits show "157,28".
QStringList column(DataSet& set, const char* field) {
    QStringList out;
    const int f = set.fieldByName(QString::fromLatin1(field)).index();
    for (int r = 0; r < set.rowCount(); ++r)
        out << set.valueAt(r, f).toString();
    return out;
}

// Adds the common starting point of these tests to the live fixture: branch 0001 opened, the
// filter confirmed and its four budgets in the list, with 0000000001 current. A test that needs
// another budget moves there with goTo before it shows a page.
class LoadingTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so control still comes back
        // here, possibly with no screen created. Without this check openBranch would go on to use
        // a null frm.
        if (HasFatalFailure())
            return;
        // Typed as a user would, without the leading zeros: the screen has to turn "1" into branch
        // "0001", which the first test checks.
        openBranch(QStringLiteral("1"));
    }
    // Makes the budget current in the list by its number. A failed ASSERT here ends only this
    // helper and the calling test runs on, so the number is streamed to tell which move failed.
    void goTo(const char* numero) {
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(numero)}))
            << numero;
    }
};

} // namespace

// Follows the main road once from end to end, then compares the loaded sets and the totals with
// amounts worked out by hand from the lines that storeStandardBudgets stored for budget
// 0000000001.
TEST_F(LoadingTest, BranchFilterListThenItensPageShowsLinesSumsAndTotals) {
    // Steps 1 and 2: the filter was asked when the panel was left, the list
    // holds the branch's budgets and the first one is shown.
    EXPECT_FALSE(unit().boFiltro);
    EXPECT_EQ(QStringLiteral("0001"), unit().stFilial);
    EXPECT_EQ(QStringLiteral("0001"), unit().Filtro.Filial);
    EXPECT_EQ((QStringList{"0000000001", "0000000002", "0000000007", "0000000010"}), listNumbers());
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Casamento"), frm->header().edtTpEvento->text());
    EXPECT_EQ(QStringLiteral("Buffet completo"), frm->header().edtTpServ->text());
    EXPECT_EQ(QStringLiteral("À vista"), frm->header().edtTipo->text());
    EXPECT_EQ(QStringLiteral("Tabela padrão"), frm->header().edtPrecoBase->text());
    EXPECT_EQ(QStringLiteral("Tabela de mão de obra"), frm->header().edtPreBase->text());
    // The stored 2.5 hours appear as hours and minutes without a separator: 2 hours and 30 minutes
    // give "0230".
    EXPECT_EQ(QStringLiteral("0230"), frm->header().medDuracao->Text());
    EXPECT_EQ(State::Browse, list().state());
    for (QWidget* p : {frm->tshFormulario, frm->items().tshItens, frm->labour().tshMaoObra,
                       frm->halls().tshDadosAdic, frm->tshObservacao})
        EXPECT_TRUE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    EXPECT_EQ(QStringLiteral("P"), frm->cdsParamOrca.fieldByName("IDORIGPRUNITORE").asString());

    // Step 3: the Itens page.
    const int loadsBefore = ui().busyOnCount();
    // Showing the page is the only trigger: the sets checked below, those of labour and halls
    // included, are filled by this one page change.
    showPage(frm->items().tshItens);
    EXPECT_GT(ui().busyOnCount(), loadsBefore);
    // Depth 0 means that each switching on of the busy indicator during the load was matched by a
    // switching off.
    EXPECT_EQ(0, ui().busyDepth());
    for (int kind : ui().busyKinds())
        EXPECT_EQ(6, kind);
    EXPECT_EQ((QStringList{"1.01.0001", "1.01.0002", "1.01.0003"}),
              column(frm->items().cdsItemOrca, "CDARVPROD"));
    // The unit price is rounded to cents before it is multiplied: 12.345 becomes 12.35, times 10
    // is 123.5, where rounding only the product of 123.45 could not give this. Likewise 1.005
    // becomes 1.01, times 3 is 3.03, less 0.5 of discount is 2.53. The third line is 1.5 times 20
    // plus 1.25 of surcharge, 31.25.
    EXPECT_EQ((QStringList{"123.5", "2.53", "31.25"}),
              column(frm->items().cdsItemOrca, "ValorTotal"));
    EXPECT_EQ((QStringList{"001", "002"}), column(frm->items().cdsTotalizacao, "CDGRTOTAPROD"));
    EXPECT_EQ((QStringList{"154.75", "2.53"}), column(frm->items().cdsTotalizacao, "VRTOTAL"));
    EXPECT_EQ((QStringList{"126.03", "33.78"}), column(frm->items().cdsOpcao, "VRTOTAL"));
    EXPECT_EQ(2, frm->labour().cdsMaoObra.recordCount());
    EXPECT_EQ(2, frm->labour().cdsMaoObraAux.recordCount());
    EXPECT_EQ(2, frm->halls().cdsSalaoAux.recordCount());
    EXPECT_EQ(3, frm->items().cdsItemOrcaAux.recordCount());
    EXPECT_EQ(QStringLiteral("157,28"), frm->items().nedTotalItem->text());
    // 2 times 80.125 is 160.25, and the second labour line adds 0.006. The unit prices are not
    // rounded first as they are for products: 80.13 times 2 plus 0.01 would show 160,27.
    EXPECT_EQ(QStringLiteral("160,26"), frm->items().nedVrMaoObra->text());
    EXPECT_EQ(QStringLiteral("750,50"), frm->items().nedTotSalao->text());
    // 100 of the header's hall value, 10,005 of discount taken as 10,01.
    EXPECT_EQ(QStringLiteral("1158,03"), frm->items().nedTotLiq->text());
    // Asks whether the bar would show if the form did, so the answer does not depend on the state
    // of the offscreen window.
    EXPECT_TRUE(frm->header().panPrecoBase->isVisibleTo(frm));
    EXPECT_EQ(frm->items().dbgItensOrca, QApplication::focusWidget());
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

// Refresh has to find the budget again by its key after the list is fetched anew. Budget
// 0000000007 is used because it is not the first row: a refresh that simply went to the top would
// fail the first half, and the second half then expects exactly that move once the row is gone.
TEST_F(LoadingTest, RefreshReturnsToTheSameBudgetAndToTheFirstWhenItIsGone) {
    goTo("0000000007");
    frm->sbtVerificarClick();
    EXPECT_EQ(QStringLiteral("0000000007"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Formatura"), frm->header().edtTpEvento->text());
    EXPECT_EQ(QStringLiteral("0145"), frm->header().medDuracao->Text());

    // Another user deletes it meanwhile.
    for (const char* table : {"ITEMORCAEVENTO", "MAOOBRAORCAEVE", "ORCAEVENTO"})
        server_->exec(QStringLiteral("DELETE FROM %1 WHERE CDFILIAL = '0001' AND "
                                     "NRORCAEVENTO = '0000000007'")
                          .arg(QLatin1String(table)));
    frm->sbtVerificarClick();
    EXPECT_EQ((QStringList{"0000000001", "0000000002", "0000000010"}), listNumbers());
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Casamento"), frm->header().edtTpEvento->text());
}

// Refreshing with a detail page on show must reload that page's sets as well as the list,
// otherwise the old single line would stay under the budget found again.
TEST_F(LoadingTest, RefreshOnTheItensPageShowsTheDetailsOfTheBudgetFoundAgain) {
    goTo("0000000007");
    showPage(frm->items().tshItens);
    ASSERT_EQ(1, frm->items().cdsItemOrca.recordCount());
    // A line is added by another user: the refresh brings it.
    server_->exec(QStringLiteral(
        "INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
        "CDPRODUTO, QTITEMORCEVE, VRITEMORCEVE, CDGRTOTAPROD) VALUES ('0001', '0000000007', "
        "'00', '0000000002', '0000000005', 1, 4.5, '001')"));
    frm->sbtVerificarClick();
    EXPECT_EQ(QStringLiteral("0000000007"), current("NRORCAEVENTO"));
    EXPECT_EQ(2, frm->items().cdsItemOrca.recordCount());
    // The stored line gives 2 times 7.5 = 15 and the inserted one 1 times 4.5, so the total must
    // have been computed anew, too.
    EXPECT_EQ(QStringLiteral("19,50"), frm->items().nedTotalItem->text());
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
    // Every case sets all three restrictions, so nothing is left over from the case before it.
    for (const Case& c : cases) {
        eventos::filter::TFiltro& f = unit().Filtro;
        f.Servico = {c.servicoTodos, QString::fromLatin1(c.servicos)};
        f.Evento = {c.eventoTodos, QString::fromLatin1(c.eventos)};
        f.Quantidade = {c.semFaixa, QString::fromLatin1(c.de), QString::fromLatin1(c.ate)};
        // The handler is called directly because a case may follow one that left the list empty,
        // and the refresh button is disabled then; clicking it would fetch nothing.
        frm->sbtVerificarClick();
        EXPECT_EQ(c.expected, listNumbers()) << c.what;
    }
}

// The range starts above the largest budget of the branch, which has 300 guests. With no current
// budget there is nothing for the detail pages to show, so only the list page stays open, and the
// filter button stays enabled as the way back to a wider filter.
TEST_F(LoadingTest, AFilterThatRemovesEveryBudgetLeavesTheDetailPagesDisabled) {
    unit().Filtro.Quantidade = {false, QStringLiteral("1000"), QStringLiteral("2000")};
    frm->sbtVerificarClick();
    EXPECT_TRUE(list().isEmpty());
    EXPECT_TRUE(frm->isPageEnabled(frm->tshFolhaDados));
    for (QWidget* p : {frm->tshFormulario, frm->items().tshItens, frm->labour().tshMaoObra,
                       frm->halls().tshDadosAdic, frm->tshObservacao})
        EXPECT_FALSE(frm->isPageEnabled(p)) << p->objectName().toStdString();
    EXPECT_FALSE(frm->sbtAlterar->isEnabled());
    EXPECT_FALSE(frm->sbtVerificar->isEnabled());
    EXPECT_TRUE(frm->sbtFiltro->isEnabled());
}

// The navigator loads what the page on show needs for the budget now current.
TEST_F(LoadingTest, TheNavigatorLoadsThePageOnShow) {
    // The page and the count are functions of the form because the cases are written as plain
    // data, while the widgets belong to the form of the running test. Each count is reduced to an
    // int, so a text or a state is compared as 1 or 0.
    struct Case {
        const char* page;
        std::function<QWidget*(TfrmLancPadrao&)> pageOf;
        std::function<int(TfrmLancPadrao&)> count; // of the budget moved to (0000000001)
        int expected;
    } cases[] = {
        {"Itens", [](auto& f) { return f.items().tshItens; },
         [](auto& f) { return f.items().cdsItemOrca.recordCount(); }, 3},
        {"Itens: totais", [](auto& f) { return f.items().tshItens; },
         [](auto& f) { return f.items().nedTotalItem->text() == QStringLiteral("157,28") ? 1 : 0; },
         1},
        {"Mão de Obra", [](auto& f) { return f.labour().tshMaoObra; },
         [](auto& f) { return f.labour().cdsMaoObra.recordCount(); }, 2},
        {"Dados Adicionais", [](auto& f) { return f.halls().tshDadosAdic; },
         [](auto& f) { return f.halls().cdsSalao.recordCount(); }, 2},
        {"Observação Externa", [](auto& f) { return f.tshObservacao; },
         [](auto& f) { return f.cdsObsExt.active() ? 1 : 0; }, 1},
    };
    for (const Case& c : cases) {
        // Budget 0000000002 was stored without lines, labour or halls, so the 3 lines or 2 halls
        // expected after the move cannot be its own.
        goTo("0000000002");
        showPage(c.pageOf(*frm));
        // The screen can refuse a page change. Without this check a refused change would only
        // surface later as a puzzling wrong count.
        ASSERT_EQ(c.pageOf(*frm), frm->activePage()) << c.page;
        // The list is in order of number, so First leads to 0000000001.
        frm->dbnPadrao->press(eventos::widgets::TDBNavigator::Button::First);
        QCoreApplication::processEvents();
        EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO")) << c.page;
        EXPECT_EQ(c.expected, c.count(*frm)) << c.page;
        EXPECT_EQ(0, ui().busyDepth()) << c.page;
    }
    EXPECT_TRUE(ui().errors().isEmpty()) << ui().errors().join("; ").toStdString();
}

// While the list is on show, moving through it must stay cheap: the details wait for a page that
// needs them. Only the header's edits follow the current budget at once.
TEST_F(LoadingTest, OnTheListPageTheNavigatorLoadsNothingUntilAPageIsShown) {
    goTo("0000000002");
    // Going through the header page and back loads the details of 0000000002, which has none, so
    // the line set is known to be empty before the navigator is pressed.
    showPage(frm->tshFormulario);
    showPage(frm->tshFolhaDados);
    EXPECT_TRUE(frm->items().cdsItemOrca.isEmpty());
    const int loads = ui().busyOnCount();
    frm->dbnPadrao->press(eventos::widgets::TDBNavigator::Button::First);
    // An unchanged count of busy switches means that the move started no load that shows the
    // indicator.
    EXPECT_EQ(loads, ui().busyOnCount());
    EXPECT_TRUE(frm->items().cdsItemOrca.isEmpty());
    // The header of the budget moved to is shown at once.
    EXPECT_EQ(QStringLiteral("Casamento"), frm->header().edtTpEvento->text());
    showPage(frm->items().tshItens);
    // The three lines of 0000000001 arrive only now, which proves that the page change loads for
    // the budget current at that moment and not for the one shown last.
    EXPECT_EQ(3, frm->items().cdsItemOrca.recordCount());
}

// The header page brings the lines, labour and halls along although it shows none of their grids.
// The test also fixes where the focus lands: on the event type edit here, and on the shift column
// of the grid on the labour page.
TEST_F(LoadingTest, ShowingTheHeaderPageWhileBrowsingReloadsLinesLabourAndHalls) {
    showPage(frm->tshFormulario);
    EXPECT_EQ(3, frm->items().cdsItemOrca.recordCount());
    EXPECT_EQ(2, frm->labour().cdsMaoObra.recordCount());
    EXPECT_EQ(2, frm->halls().cdsSalao.recordCount());
    EXPECT_EQ(frm->header().dbeTpEvento, QApplication::focusWidget());
    showPage(frm->labour().tshMaoObra);
    EXPECT_EQ(frm->labour().dbgMaoObra, QApplication::focusWidget());
    EXPECT_EQ(QStringLiteral("NRTURNO"), frm->labour().dbgMaoObra->selectedField());
}

// Compares the two seeded branches: 0001 takes unit prices from price bases and shows the bar,
// 0002 takes them from the cost and must hide the bar with its edit and button.
TEST_F(LoadingTest, WithUnitPricesFromTheCostTheItensPageHasNoPriceBaseBar) {
    showPage(frm->items().tshItens);
    EXPECT_TRUE(frm->header().panPrecoBase->isVisibleTo(frm));
    // openBranch ends by moving the focus to the list's grid, so the list page has to be on show
    // first.
    showPage(frm->tshFolhaDados);
    openBranch(QStringLiteral("2"));
    // Budget number 0000000001 exists in both branches, so the number alone would not tell whether
    // the branch really changed.
    ASSERT_EQ(QStringLiteral("0002"), unit().stFilial);
    ASSERT_EQ((QStringList{"0000000001"}), listNumbers());
    showPage(frm->items().tshItens);
    EXPECT_FALSE(frm->header().panPrecoBase->isVisibleTo(frm));
    EXPECT_FALSE(frm->header().dbePrecoBase->isVisibleTo(frm));
    EXPECT_FALSE(frm->header().btnPrecoBase->isVisibleTo(frm));
}

TEST_F(LoadingTest, TheLinesLastPostedAreFoundAgainWhenTheirPageIsShown) {
    // These unit variables are set by hand in place of a real posting. Lines and labour are kept
    // apart: stReposArvProd serves the product lines and stLocArvProd the labour lines. Both
    // values name the last row of their set, so a load that just stayed on the first row would
    // fail.
    unit().boReposiciona = true;
    unit().stReposArvProd = QStringLiteral("1.01.0003");
    unit().stLocArvProd = QStringLiteral("9.01.0002");
    showPage(frm->items().tshItens);
    EXPECT_EQ(QStringLiteral("1.01.0003"),
              frm->items().cdsItemOrca.fieldByName("CDARVPROD").asString());
    showPage(frm->labour().tshMaoObra);
    EXPECT_EQ(QStringLiteral("9.01.0002"),
              frm->labour().cdsMaoObra.fieldByName("CDARVPROD").asString());
}

TEST_F(LoadingTest, AnEditedBudgetKeepsItsLinesAcrossPagesAndPutsThemIntoEdit) {
    // The edited line's product is priced in the budget's base: leaving the
    // grid checks it.
    server_->exec(QStringLiteral("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, "
                                 "DTINIVIGPRECO, QTCONVINIPRECO, VRITEPREBASE) SELECT '01', "
                                 "CDPRODUTO, '2000-01-01', 0, 1 FROM PRODUTO"));
    showPage(frm->items().tshItens);
    // Only the line set is put into edit. The list is expected to follow into Edit by itself,
    // which is what marks the whole budget as being changed.
    frm->items().cdsItemOrca.edit();
    frm->items().cdsItemOrca.fieldByName("QTITEMORCEVE").setAsFloat(99);
    ASSERT_EQ(State::Edit, list().state());
    showPage(frm->labour().tshMaoObra);
    EXPECT_EQ(State::Edit, list().state());
    // Nothing holding lines was fetched again.
    EXPECT_EQ(QStringLiteral("99"),
              frm->items().cdsItemOrca.fieldByName("QTITEMORCEVE").asString());
    EXPECT_EQ(State::Edit, frm->items().cdsItemOrca.state());
    EXPECT_EQ(2, frm->labour().cdsMaoObra.recordCount());
    // The list page is closed while the budget is in edit, so the user cannot move to another
    // budget with changes pending.
    EXPECT_FALSE(frm->isPageEnabled(frm->tshFolhaDados));
}

TEST_F(LoadingTest, AnObservationBeingEditedSurvivesAPageChange) {
    showPage(frm->tshObservacao);
    EXPECT_EQ(&frm->dtsObsExt, frm->memObsExt->dataSource());
    // On this page the include button starts an observation and not a new budget; compare the same
    // call from the list page in the new header test.
    frm->sbtIncluirClick();
    ASSERT_TRUE(frm->cdsObsExt.isEditing());
    // The text is not posted, so a reload of the observation on the way back would lose it.
    frm->memObsExt->setPlainText(QStringLiteral("Levar toalhas"));
    showPage(frm->halls().tshDadosAdic);
    showPage(frm->tshObservacao);
    EXPECT_TRUE(frm->cdsObsExt.isEditing());
    EXPECT_EQ(QStringLiteral("Levar toalhas"), frm->memObsExt->toPlainText());
}

// Covers both ends of an insert: no value of the budget shown before may remain in the new header,
// and cancelling must bring that budget back, with the looked-up names and the duration.
TEST_F(LoadingTest, ANewHeaderStartsEmptyWithTheBranchDefaultsAndCancelShowsTheBudgetAgain) {
    // The details are loaded first on purpose. Otherwise the sets would be empty anyway and the
    // checks after the insert would prove nothing.
    showPage(frm->items().tshItens);
    ASSERT_EQ(3, frm->items().cdsItemOrca.recordCount());
    showPage(frm->tshFolhaDados);
    frm->sbtIncluirClick();
    EXPECT_EQ(State::Insert, list().state());
    EXPECT_EQ(frm->tshFormulario, frm->activePage());
    for (DataSet* s :
         {&frm->items().cdsItemOrca, &frm->items().cdsItemOrcaAux, &frm->labour().cdsMaoObra,
          &frm->labour().cdsMaoObraAux, &frm->halls().cdsSalao, &frm->halls().cdsSalaoAux,
          &frm->items().cdsOpcao, &frm->items().cdsTotalizacao})
        EXPECT_TRUE(s->isEmpty()) << s->name().toStdString();
    for (auto* e : {frm->items().nedTotalItem, frm->items().nedVrMaoObra, frm->items().nedTotSalao,
                    frm->items().nedTotLiq})
        EXPECT_EQ(QStringLiteral("0,00"), e->text()) << e->objectName().toStdString();
    EXPECT_TRUE(frm->header().edtTpEvento->text().isEmpty());
    EXPECT_TRUE(frm->header().edtTpServ->text().isEmpty());
    EXPECT_TRUE(frm->header().edtTipo->text().isEmpty());
    EXPECT_TRUE(frm->header().medDuracao->Text().isEmpty());
    EXPECT_EQ(QStringLiteral("0001"), current("CDFILIAL"));
    EXPECT_EQ(QStringLiteral("00"), current("NRSEQORCAEVE"));
    EXPECT_EQ(QStringLiteral("TESTE"), current("CDOPEINCOREV"));
    EXPECT_EQ(QStringLiteral("TESTE"), current("CDOPEJUSTORC"));
    EXPECT_EQ(QStringLiteral("02"), current("CDPREBAMOBRA"));
    EXPECT_EQ(QStringLiteral("01"), current("CDPRECOBASE"));
    // The names beside the default codes must be looked up as well, although no one typed the
    // codes.
    EXPECT_EQ(QStringLiteral("Tabela de mão de obra"), frm->header().edtPreBase->text());
    EXPECT_EQ(QStringLiteral("Tabela padrão"), frm->header().edtPrecoBase->text());
    // The insert stamps the current time a moment before this line runs, so up to a minute of
    // difference is allowed, in either direction.
    EXPECT_LE(
        qAbs(list().fieldByName("DTINCLORCEVE").asDateTime().secsTo(QDateTime::currentDateTime())),
        60);

    // Cancels on the data set itself, without the screen's button, so the screen has to react to
    // the set's own change of state.
    list().cancel();
    EXPECT_EQ(State::Browse, list().state());
    EXPECT_EQ(QStringLiteral("0000000001"), current("NRORCAEVENTO"));
    EXPECT_EQ(QStringLiteral("Casamento"), frm->header().edtTpEvento->text());
    EXPECT_EQ(QStringLiteral("0230"), frm->header().medDuracao->Text());
}

// The first load fills lines and labour while the server is up. The later one fails, and the
// earlier rows must still be there: a load may not empty the sets before it has the new data.
TEST_F(LoadingTest, AFailedLoadHidesTheBusyIndicatorAndKeepsWhatWasShown) {
    showPage(frm->items().tshItens);
    ASSERT_EQ(3, frm->items().cdsItemOrca.recordCount());
    showPage(frm->tshFolhaDados);
    server_.reset(); // the server goes away
    // Announced before the page change because the scripted UI has to know of the error when it
    // comes; TearDown calls its verify at the end.
    ui().expectError();
    showPage(frm->labour().tshMaoObra);
    EXPECT_EQ(0, ui().busyDepth());
    EXPECT_EQ(3, frm->items().cdsItemOrca.recordCount());
    EXPECT_EQ(2, frm->labour().cdsMaoObra.recordCount());
}

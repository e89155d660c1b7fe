// The list commands of a live screen: the filter's automatic first run,
// sorting kept across fetches, the search per page and the parameters.
#include "tests/screen/loading_screen_support.h"

#include "platform/client/abort.h"

using namespace eventos::testing;
using eventos::screen::unit;

namespace {
class ListTest : public LiveScreenTest {
  protected:
    // The branch as the activation takes it, without leaving the panel.
    // The list grid receiving the focus, as its enter hook runs it.
    bool enterList() {
        return eventos::client::guard([this] { frm->dbgPadrao->onEnter(*frm->dbgPadrao); });
    }
    void branchTyped(const char* code) {
        frm->header().medCdFilial->setValue(QString::fromLatin1(code));
        frm->FormActivate();
    }
};
} // namespace

TEST_F(ListTest, TheFirstFocusOfTheListOpensTheFilterUntilItIsConfirmed) {
    branchTyped("0001");
    // Cancelled: the list is fetched all the same, with the filter as it was.
    answerFilter(/*confirm=*/false);
    EXPECT_FALSE(enterList()); // the cancel ends the command silently
    activate();
    EXPECT_TRUE(unit().boFiltro);
    EXPECT_EQ(4, list().recordCount());
    EXPECT_TRUE(unit().Filtro.Servico.Todos);
    EXPECT_TRUE(unit().Filtro.Evento.Todos);
    // The next focus asks again; a confirmation stops it.
    answerFilter(/*confirm=*/true);
    EXPECT_TRUE(enterList());
    activate();
    EXPECT_FALSE(unit().boFiltro);
    EXPECT_TRUE(enterList()); // no dialog may open now
    EXPECT_TRUE(ui().allConsumed());
}

TEST_F(ListTest, SortingByATitleLastsAcrossFetches) {
    openBranch(QStringLiteral("1"));
    struct {
        const char* field;
        QStringList expected;
    } cases[] = {
        {"QTCONVORCEVE", {"0000000002", "0000000001", "0000000007", "0000000010"}},
        {"DSTITUORCEVE", {"0000000002", "0000000001", "0000000010", "0000000007"}},
        {"NMTIPOEVENTO", {"0000000002", "0000000001", "0000000010", "0000000007"}},
    };
    for (const auto& c : cases) {
        emit frm->dbgPadrao->titleClicked(0, QString::fromLatin1(c.field));
        EXPECT_EQ(c.expected, listNumbers()) << c.field;
        frm->sbtVerificarClick();
        EXPECT_EQ(c.expected, listNumbers()) << c.field << " after a refresh";
        EXPECT_EQ(QString::fromLatin1(c.field), list().indexFieldNames());
    }
}

TEST_F(ListTest, TheSearchActsOnTheSetOfThePageOnShow) {
    openBranch(QStringLiteral("1"));
    showPage(frm->items().tshItens);
    ui().expectProcura([](DataSet& s) {
        EXPECT_EQ(QStringLiteral("cdsItemOrca"), s.name());
        s.locate("CDARVPROD", {"1.01.0002"});
    });
    frm->sbtProcurarClick();
    EXPECT_EQ(QStringLiteral("1.01.0002"),
              frm->items().cdsItemOrca.fieldByName("CDARVPROD").asString());
    showPage(frm->labour().tshMaoObra);
    ui().expectProcura([](DataSet& s) { EXPECT_EQ(QStringLiteral("cdsMaoObra"), s.name()); });
    frm->sbtProcurarClick();
    showPage(frm->halls().tshDadosAdic);
    ui().expectProcura([](DataSet& s) { EXPECT_EQ(QStringLiteral("cdsSalao"), s.name()); });
    frm->sbtProcurarClick();
    showPage(frm->tshObservacao);
    EXPECT_FALSE(frm->sbtProcurar->isEnabled());
    frm->sbtProcurarClick(); // nothing to search there
    EXPECT_TRUE(ui().allConsumed());
}

TEST_F(ListTest, TheParametersScreenGetsTheBudgetKeyUnlessPricesComeFromTheCost) {
    openBranch(QStringLiteral("1"));
    ASSERT_TRUE(list().locate("NRORCAEVENTO", {"0000000007"}));
    ASSERT_TRUE(frm->sbtParamOrcPadrao->isEnabled());
    QVariantList passed;
    ui().expectLoadBPL("ORE03302", [&passed](const QVariantList& p) { passed = p; });
    frm->sbtParamOrcPadrao->trigger();
    EXPECT_EQ((QVariantList{"0001", "0000000007", "00"}), passed);

    openBranch(QStringLiteral("2"));
    ui().expectError(
        "Operação Bloqueada. Parâmetros do Orçamento Padrão não pode ser utilizado quando o "
        "sistema está parametrizado para usar o custo do produto.");
    frm->sbtParamOrcPadrao->trigger();
    EXPECT_TRUE(ui().allConsumed());
}

TEST_F(ListTest, TheFilterCommandRunsFromItsShortcutToo) {
    openBranch(QStringLiteral("1"));
    EXPECT_EQ(QKeySequence(Qt::CTRL | Qt::Key_L), frm->mnuFiltrar->shortcut());
    answerFilter(/*confirm=*/true);
    frm->mnuFiltrar->trigger();
    activate();
    EXPECT_TRUE(ui().allConsumed());
    EXPECT_EQ(4, list().recordCount());
}

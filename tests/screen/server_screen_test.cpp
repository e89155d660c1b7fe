// The screen against a real application server: the server's packets fit the
// screen's record sets, and the receipt-type search reads its list from it.
#include "platform/client/scripted_ui.h"
#include "platform/client/session.h"
#include "platform/widgets/frmfiltropadrao.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "tests/screen/screen_support.h"
#include "tests/screen/server_support.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace eventos::screen;
using eventos::client::packetAt;
using eventos::client::ScriptedUi;
using eventos::dataset::DataSet;
using eventos::dataset::State;

namespace {

// Runs the screen against a demo server started for each test, with the same lookup database and
// scripted interface as the tests without a server. Lists and details come over the connection, so
// the session must point at the server before the screen is created.
class ScreenOnServer : public ::testing::Test {
  protected:
    void SetUp() override {
        eventos::testing::app();
        server_ = std::make_unique<eventos::testing::DemoServer>();
        eventos::client::setWebURL(QStringLiteral("127.0.0.1"));
        // The port is known once the server object exists, so it is asked for here and not fixed.
        eventos::client::setWebPort(server_->port());
        resetUnitState();
        db_ = std::make_unique<eventos::testing::LookupDb>();
        ui_ = std::make_unique<ScriptedUi>();
        CriaLancamento();
        frm = unit().frmLancPadrao;
        ASSERT_NE(nullptr, frm.data());
    }
    void TearDown() override {
        if (frm) {
            if (frm->cdsOrcaFesta.isEditing())
                frm->cdsOrcaFesta.cancel();
            frm->close();
        }
        // The screen is destroyed while its server, database and scripted interface are still
        // there; the server is released after them, once nothing on the screen can call it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui_.reset();
        db_.reset();
        server_.reset();
        resetUnitState();
    }
    // The user types the branch, leaves the panel for the list and confirms
    // the filter; the screen fetches the list.
    void openBranch(const QString& typed) {
        // The editor needs the focus first: the later move away from it is what starts the branch
        // check and the filter.
        frm->header().medCdFilial->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Selected so that the typed text replaces the old content instead of being added to it.
        frm->header().medCdFilial->selectAll();
        QTest::keyClicks(frm->header().medCdFilial, typed);
        // Arranged before the focus moves, because the dialog is modal and the code below doesn't
        // go on until it is closed.
        eventos::testing::whenModal([](QWidget* w) {
            auto* dialog = qobject_cast<eventos::widgets::TfrmFiltroPadrao*>(w);
            // Inside the lambda, a failed assertion leaves the lambda and not the test; the dialog
            // then isn't confirmed here.
            ASSERT_NE(nullptr, dialog) << "the modal window is not the filter dialog";
            dialog->sbtConfirma->click();
        });
        frm->dbgPadrao->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // Makes the screen's window the active one again after the dialog, and lets the resulting
        // events run before the test continues.
        QApplication::setActiveWindow(frm->window());
        QCoreApplication::processEvents();
    }
    // Every field of the packet is one the set holds, with the same type.
    static void expectFits(const eventos::dataset::DataPacket& packet, const DataSet& set) {
        // The check goes one way: a field that the set has and the packet lacks isn't reported. A
        // missing field ends this call, but the calling test carries on with its next packet.
        for (const auto& f : packet.fields) {
            const auto* field = const_cast<DataSet&>(set).findField(f.name);
            ASSERT_NE(nullptr, field)
                << set.name().toStdString() << " lacks " << f.name.toStdString();
            EXPECT_EQ(field->type(), f.type)
                << set.name().toStdString() << "." << f.name.toStdString();
        }
    }

    QPointer<TfrmLancPadrao> frm;
    std::unique_ptr<eventos::testing::DemoServer> server_;
    std::unique_ptr<eventos::testing::LookupDb> db_;
    std::unique_ptr<ScriptedUi> ui_;
};

} // namespace

TEST_F(ScreenOnServer, TheServersPacketsFitTheScreensSets) {
    const QJsonValue list = frm->server().GetOrcamento(
        QStringLiteral("0001"), QString(), QStringLiteral("T"), QString(), QStringLiteral("T"),
        QString(), QString(), QStringLiteral("T"));
    const auto headers = packetAt(list, 0);
    // The rest of the test reads the key from the current budget, so an empty answer would make
    // the later calls pointless.
    ASSERT_FALSE(headers.isEmpty());
    expectFits(headers, frm->cdsOrcaFesta);
    expectFits(packetAt(list, 1), frm->cdsParamOrca);
    frm->cdsOrcaFesta.setData(headers);
    frm->cdsParamOrca.setData(packetAt(list, 1));
    frm->HabilitaBotoes();
    EXPECT_TRUE(frm->sbtAlterar->isEnabled());

    // A reference to the live set, positioned on the first budget loaded above; its three key
    // fields identify the budget in both detail calls.
    const DataSet& h = frm->cdsOrcaFesta;
    const QJsonValue whole = frm->server().GetItemProd(h.fieldByName("CDFILIAL").asString(),
                                                       h.fieldByName("NRORCAEVENTO").asString(),
                                                       h.fieldByName("NRSEQORCAEVE").asString());
    // Packets are told apart by position alone, so these indexes must follow the order in which
    // the server builds its answer.
    expectFits(packetAt(whole, 0), frm->items().cdsItemOrca);
    expectFits(packetAt(whole, 1), frm->items().cdsTotalizacao);
    expectFits(packetAt(whole, 2), frm->items().cdsOpcao);
    expectFits(packetAt(whole, 3), frm->labour().cdsMaoObra);
    expectFits(packetAt(whole, 5), frm->halls().cdsSalao);
    frm->items().cdsItemOrca.setData(packetAt(whole, 0));
    // A line total is worked out on every line the server sends.
    for (frm->items().cdsItemOrca.first(); !frm->items().cdsItemOrca.eof();
         frm->items().cdsItemOrca.next()) {
        DataSet& items = frm->items().cdsItemOrca;
        // ValorTotal is compared with the screen's own function applied to the quantity, price,
        // discount and addition of the same line.
        EXPECT_DOUBLE_EQ(valorTotal(items.fieldByName("QTITEMORCEVE").asFloat(),
                                    items.fieldByName("VRITEMORCEVE").asFloat(),
                                    items.fieldByName("VRDESCITOREV").asFloat(),
                                    items.fieldByName("VRACREITOREV").asFloat()),
                         items.fieldByName("ValorTotal").asFloat());
    }
    // Opening the product lines forgets any re-pricing that was agreed.
    unit().boAlteraPreco = true;
    // Both values are moved away from what is expected below, so that loading the same packet
    // again has to be what resets them.
    unit().stAltQtde = QStringLiteral("S");
    frm->items().cdsItemOrca.setData(packetAt(whole, 0));
    EXPECT_FALSE(unit().boAlteraPreco);
    EXPECT_EQ(QStringLiteral("N"), unit().stAltQtde);

    const QJsonValue geral = frm->server().GetGeral(h.fieldByName("CDFILIAL").asString(),
                                                    h.fieldByName("NRORCAEVENTO").asString(),
                                                    h.fieldByName("NRSEQORCAEVE").asString());
    // The same labour and hall sets as above, but at other positions: 0 and 4 here, 3 and 5 in the
    // GetItemProd answer.
    expectFits(packetAt(geral, 0), frm->labour().cdsMaoObra);
    expectFits(packetAt(geral, 3), frm->cdsObsExt);
    expectFits(packetAt(geral, 4), frm->halls().cdsSalao);
}

TEST_F(ScreenOnServer, ReceiptTypeSearchListsEveryTypeAndWritesCodeAndName) {
    // The branch chosen as the user chooses it; the pick below edits the
    // budget, whose details then load for that branch.
    openBranch(QStringLiteral("1"));
    // The typed "1" has been padded and taken over as the current branch.
    ASSERT_EQ(QStringLiteral("0001"), unit().stFilial);
    ASSERT_FALSE(frm->cdsOrcaFesta.isEmpty());
    // In browse before the search, so the Edit state checked at the end comes from the pick.
    ASSERT_EQ(State::Browse, frm->cdsOrcaFesta.state());
    // The search button sits on the header page.
    frm->pgcPadrao->setCurrentWidget(frm->tshFormulario);
    QCoreApplication::processEvents();
    ASSERT_EQ(frm->tshFormulario, frm->activePage());
    // Stays at -1 if the list is never offered, which can't be confused with an empty list.
    int rows = -1;
    // The function answers for the record it is given and accepts code "02". It also notes how
    // many records the search offers.
    ui_->expectPick([&](DataSet& set) {
        rows = set.recordCount();
        return set.fieldByName("CDTPRECEOREV").asString() == QLatin1String("02");
    });
    EXPECT_TRUE(frm->header().btpTipo->pesquisar());
    ui_->verify();
    EXPECT_EQ(3, rows);
    // Picking a type changes the budget, so the set goes into Edit; TearDown cancels that edit
    // before closing.
    EXPECT_EQ(State::Edit, frm->cdsOrcaFesta.state());
    EXPECT_EQ(QStringLiteral("02"), frm->cdsOrcaFesta.fieldByName("CDTPRECEOREV").asString());
    EXPECT_EQ(QStringLiteral("Parcelado em 3 vezes"), frm->header().edtTipo->text());
    // Going into editing also loads the details from the server, so a load that reported an error
    // would show up here.
    EXPECT_TRUE(ui_->errors().isEmpty()) << ui_->errors().join("; ").toStdString();
}

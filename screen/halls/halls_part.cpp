// The halls part: hall lines and the hall value in the item unit prices.
#include "screen/halls/halls_part.h"

#include "platform/client/abort.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/layout_helpers.h"

#include <QBoxLayout>

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::widgets::ColumnDef;
using eventos::widgets::TDBGrid;
using namespace eventos::screen::layout;

HallsPart::HallsPart(TfrmLancPadrao& screen) : ScreenPart(screen) {
    dtsSalao.setDataSet(&cdsSalao);
}

HallsPart::~HallsPart() = default;

void HallsPart::buildPage(QWidget* page) {
    tshDadosAdic = page;
    auto* body = pageBody(tshDadosAdic);
    dbgSalao = new widgets::TDBGrid(tshDadosAdic);
    dbgSalao->setObjectName(QStringLiteral("dbgSalao"));
    dbgSalao->setDataSource(&dtsSalao);
    dbgSalao->setColumns({
        ColumnDef::of(QStringLiteral("CDSALAOEVEN")).withButton(),
        ColumnDef::of(QStringLiteral("NMSALAOEVEN")),
        // The field is hidden from search dialogs; the hall grid shows it itself.
        ColumnDef::of(QStringLiteral("VRCOBRSALAO"), QStringLiteral("Valor")),
    });
    body->addWidget(dbgSalao, 1);
}

void HallsPart::wire() {
    using eventos::client::guard;
    QObject::connect(&dtsSalao, &dataset::DataSource::stateChange, &S,
                     [this] { guard([this] { dtsSalaoStateChange(); }); });
    cdsSalao.afterInsert = [this](DataSet&) { cdsSalaoAfterInsert(); };
    cdsSalao.beforePost = [this](DataSet&) { cdsSalaoBeforePost(); };
    cdsSalao.afterPost = [this](DataSet&) { cdsSalaoAfterPost(); };
    QObject::connect(dbgSalao, &TDBGrid::editButtonClicked, &S, [this](const QString& field) {
        guard([this, field] { dbgSalaoEditButtonClick(field); });
    });
    dbgSalao->onColExit = [this](TDBGrid&) { dbgSalaoColExit(); };
}

void HallsPart::dtsSalaoStateChange() {
    S.detailStateChange(cdsSalao);
}

void HallsPart::incluir() {
    dbgSalao->setFocus(Qt::OtherFocusReason);
    dbgSalao->setSelectedField(QStringLiteral("CDSALAOEVEN"));
    cdsSalao.insert();
}

// --- hall lines (hooks) -------------------------------------------------------------
void HallsPart::dbgSalaoEditButtonClick(const QString&) {}
void HallsPart::dbgSalaoColExit() {}
void HallsPart::cdsSalaoAfterInsert() {}
void HallsPart::cdsSalaoBeforePost() {}
void HallsPart::cdsSalaoAfterPost() {}
void HallsPart::spbConsSalPreItensClick() {}

} // namespace eventos::screen

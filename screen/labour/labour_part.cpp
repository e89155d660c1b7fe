// The labour part: labour lines per shift and their work copy.
#include "screen/labour/labour_part.h"

#include "contracts/lookup_queries.h"
#include "platform/client/abort.h"
#include "screen/items/totals.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/layout_helpers.h"

#include <QBoxLayout>

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::widgets::ColumnDef;
using eventos::widgets::TDBGrid;
using namespace eventos::screen::layout;

namespace lk = eventos::contracts::lookup;

LabourPart::LabourPart(TfrmLancPadrao& screen)
    : ScreenPart(screen), qryTurno(lk::qryTurno()), qryVd_Equipe(lk::qryVd_Equipe()) {
    dtsMaoObra.setDataSet(&cdsMaoObra);
    dtsTurno.setDataSet(&qryTurno->dataSet());
}

LabourPart::~LabourPart() = default;

void LabourPart::buildPage(QWidget* page) {
    tshMaoObra = page;
    auto* body = pageBody(tshMaoObra);
    body->addLayout(S.header().buildLabourPriceBase(tshMaoObra));

    dbgMaoObra = new widgets::TDBGrid(tshMaoObra);
    dbgMaoObra->setObjectName(QStringLiteral("dbgMaoObra"));
    dbgMaoObra->setDataSource(&dtsMaoObra);
    dbgMaoObra->setColumns({
        ColumnDef::of(QStringLiteral("NRTURNO")).withButton(),
        ColumnDef::of(QStringLiteral("DSTURNO")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("CDARVPROD")).withButton(),
        ColumnDef::of(QStringLiteral("NMPRODUTO")).readOnlyColumn(),
        ColumnDef::of(QStringLiteral("QTPRODMOBRA")),
        ColumnDef::of(QStringLiteral("CDGRTOTAPROD")).withButton(),
        ColumnDef::of(QStringLiteral("VRCOBRMOBRA")),
    });
    body->addWidget(dbgMaoObra, 1);
}

void LabourPart::wire() {
    using eventos::client::guard;
    QObject::connect(&dtsMaoObra, &dataset::DataSource::stateChange, &S,
                     [this] { guard([this] { dtsMaoObraStateChange(); }); });
    cdsMaoObra.afterInsert = [this](DataSet&) { cdsMaoObraAfterInsert(); };
    cdsMaoObra.beforePost = [this](DataSet&) { cdsMaoObraBeforePost(); };
    cdsMaoObra.afterPost = [this](DataSet&) { cdsMaoObraAfterPost(); };
    QObject::connect(dbgMaoObra, &TDBGrid::editButtonClicked, &S, [this](const QString& field) {
        guard([this, field] { dbgMaoObraEditButtonClick(field); });
    });
    dbgMaoObra->onColExit = [this](TDBGrid&) { dbgMaoObraColExit(); };
}

void LabourPart::dtsMaoObraStateChange() {
    S.detailStateChange(cdsMaoObra);
}

void LabourPart::cdsMaoObraAfterPost() {
    refreshWorkCopy(cdsMaoObraAux, cdsMaoObra, filtroOrcamentoCorrente(S.cdsOrcaFesta));
}

void LabourPart::incluir() {
    dbgMaoObra->setFocus(Qt::OtherFocusReason);
    dbgMaoObra->setSelectedField(QStringLiteral("NRTURNO"));
    cdsMaoObra.insert();
}

void LabourPart::pageShown() {
    dbgMaoObra->setFocus(Qt::OtherFocusReason);
    dbgMaoObra->setSelectedField(QStringLiteral("NRTURNO"));
}

// --- labour lines (hooks) -----------------------------------------------------------
void LabourPart::dbgMaoObraEditButtonClick(const QString&) {}
void LabourPart::dbgMaoObraColExit() {}
void LabourPart::cdsMaoObraAfterInsert() {}
void LabourPart::cdsMaoObraBeforePost() {}

} // namespace eventos::screen

// The halls part: hall lines and the hall value in the item unit prices.
#include "screen/halls/halls_part.h"

#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/client/uiservices.h"
#include "platform/widgets/btnpesquisa.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "screen/shell/layout_helpers.h"

#include <QBoxLayout>

namespace eventos::screen {

using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::client::MensErro;
using eventos::dataset::DataSet;
using eventos::dataset::State;
using eventos::widgets::ColumnDef;
using eventos::widgets::TDBGrid;
using namespace eventos::screen::layout;

namespace {

const QString kCdSalao = QStringLiteral("CDSALAOEVEN");
const QString kNmSalao = QStringLiteral("NMSALAOEVEN");
const QString kVrSalao = QStringLiteral("VRCOBRSALAO");

void put(DataSet& set, const QString& field, const QVariant& value) {
    set.fieldByName(field).setValue(value);
}

// The guest count as typed on the header page: the halls offered and the
// spread follow what the user sees there, not the stored value.
double typedGuests(TfrmLancPadrao& S) {
    const QString typed = S.header().dbeQtConv->text().trimmed();
    if (typed.isEmpty())
        MensErro(S.msgPadrao.Msg(QStringLiteral("NrConv_Inf")));
    bool ok = false;
    const double guests = eventos::client::parseNumber(typed, &ok);
    if (!ok)
        MensErro(QStringLiteral("\"%1\" não é um número de convidados válido.").arg(typed));
    return guests;
}

} // namespace

HallsPart::HallsPart(TfrmLancPadrao& screen) : ScreenPart(screen) {
    dtsSalao.setDataSet(&cdsSalao);
    dtsPesqSalao.setDataSet(&cdsPesqSalao);
}

HallsPart::~HallsPart() = default;

void HallsPart::buildPage(QWidget* page) {
    tshDadosAdic = page;
    auto* body = pageBody(tshDadosAdic);
    dbgSalao = new widgets::TDBGrid(tshDadosAdic);
    dbgSalao->setObjectName(QStringLiteral("dbgSalao"));
    dbgSalao->setDataSource(&dtsSalao);
    dbgSalao->setColumns({
        ColumnDef::of(kCdSalao, QStringLiteral("Código"), 51).withButton(),
        // The name comes with the code and is never typed; the column alone is
        // closed to editing, so Insert and Down still add a line from it.
        ColumnDef::of(kNmSalao, QStringLiteral("Salão")).readOnlyColumn(),
        // The field is hidden from search dialogs; the hall grid shows it itself.
        ColumnDef::of(kVrSalao, QStringLiteral("Valor"), 79)
            .titleAligned(Qt::AlignRight | Qt::AlignVCenter),
    });
    // A new line is typed from its hall code, whatever column the cursor was in.
    dbgSalao->setNewRecordField(kCdSalao);
    body->addWidget(dbgSalao, 1);
}

void HallsPart::wire() {
    using eventos::client::guard;
    QObject::connect(&dtsSalao, &dataset::DataSource::stateChange, &S,
                     [this] { guard([this] { dtsSalaoStateChange(); }); });
    cdsSalao.beforeInsert = [this](DataSet&) { cdsSalaoBeforeInsert(); };
    cdsSalao.afterInsert = [this](DataSet&) { cdsSalaoAfterInsert(); };
    cdsSalao.beforePost = [this](DataSet&) { cdsSalaoBeforePost(); };
    // The copy and the totals panel follow every posted hall; a hall removed in
    // the grid may be added again and no longer counts in the total.
    const auto followHalls = [this](DataSet&) {
        cdsSalaoAfterPost();
        S.items().MostraTotais();
    };
    cdsSalao.afterPost = followHalls;
    cdsSalao.afterDelete = [this, followHalls](DataSet& set) {
        followHalls(set);
        S.detailDeleted();
    };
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
    dbgSalao->setSelectedField(kCdSalao);
    cdsSalao.insert();
}

// --- hall lines ---------------------------------------------------------------------

void HallsPart::loadHalls(const QString& code) {
    const QJsonValue reply =
        S.server().getPesqSalao(S.header().dbePrecoBase->text(), typedGuests(S), code);
    cdsPesqSalao.setData(eventos::client::packetAt(reply, 0));
}

void HallsPart::dbgSalaoEditButtonClick(const QString& fieldName) {
    if (fieldName != kCdSalao)
        return;
    loadHalls(QStringLiteral("T"));
    if (!widgets::Pesquisar(&dtsPesqSalao,
                            contracts::searchTitle(S.msgPadrao, QStringLiteral("SALAO"),
                                                   QStringLiteral("Salao_Nao_Cad"))))
        return;
    const DataSet& picked = cdsPesqSalao;
    if (cdsSalao.state() == State::Browse)
        cdsSalao.edit();
    put(cdsSalao, kCdSalao, fieldText(picked, kCdSalao));
    put(cdsSalao, kNmSalao, fieldText(picked, kNmSalao));
    put(cdsSalao, kVrSalao, picked.fieldByName(QStringLiteral("VRITEPREBASE")).value());
}

void HallsPart::dbgSalaoColExit() {
    if (dbgSalao->selectedField() == kCdSalao)
        vd_salao(false);
}

void HallsPart::cdsSalaoBeforeInsert() {
    const DataSet& header = S.cdsOrcaFesta;
    const bool budget = header.active() && (header.state() == State::Insert || !header.isEmpty());
    if (!budget)
        throw eventos::client::SilentAbort{};
}

void HallsPart::cdsSalaoAfterInsert() {
    put(cdsSalao, QStringLiteral("CDFILIAL"), unit().stFilial);
    put(cdsSalao, QStringLiteral("NRSEQORCAEVE"), QStringLiteral("00"));
}

void HallsPart::cdsSalaoBeforePost() {
    vd_salao(true);
}

void HallsPart::cdsSalaoAfterPost() {
    cdsSalaoAux.copyFrom(cdsSalao);
}

void HallsPart::vd_salao(bool required) {
    if (!cdsSalao.isEditing())
        return;
    try {
        dataset::Field& code = cdsSalao.fieldByName(kCdSalao);
        if (EmptyString(code.asString())) {
            if (required)
                MensErro(S.msgPadrao.Msg(QStringLiteral("SALAO_N_INFO")));
            return;
        }
        code.setAsString(Ajusta(code.asString(), 3));
        const bool isNew =
            cdsSalao.state() == State::Insert ||
            code.asString().compare(code.oldValue().toString(), Qt::CaseInsensitive) != 0;
        if (isNew && cdsSalaoAux.locate(kCdSalao, {code.asString()}))
            MensErro(S.msgPadrao.Msg(QStringLiteral("SALAO_J_CAD")));
        loadHalls(code.asString());
        // A code the server does not know stays as typed, refused: a hall
        // line without a hall would be stored otherwise.
        if (cdsPesqSalao.isEmpty())
            MensErro(S.msgPadrao.Msg(QStringLiteral("Salao_Nao_Cad")));
        code.setAsString(fieldText(cdsPesqSalao, kCdSalao));
        put(cdsSalao, kNmSalao, fieldText(cdsPesqSalao, kNmSalao));
        // A hall typed by hand brings its value as a pick does while the line
        // has none (empty or 0); a value the user typed stays the user's.
        dataset::Field& value = cdsSalao.fieldByName(kVrSalao);
        if (isNew && (value.isNull() || value.asFloat() == 0))
            value.setValue(cdsPesqSalao.fieldByName(QStringLiteral("VRITEPREBASE")).value());
    } catch (...) {
        dbgSalao->focusColumn(kCdSalao);
        throw;
    }
}

// --- hall value into the unit prices --------------------------------------------------

void HallsPart::spbConsSalPreItensClick() {
    const DataSet& header = S.cdsOrcaFesta;
    eventos::client::BusyScope busy(eventos::client::kBusyLoading);
    const double guests = typedGuests(S);
    S.server().setVrUnitItens(fieldText(header, QStringLiteral("CDFILIAL")),
                              fieldText(header, QStringLiteral("NRORCAEVENTO")),
                              fieldText(header, QStringLiteral("NRSEQORCAEVE")), guests);
    eventos::client::ui().note(S.msgPadrao.Msg(QStringLiteral("SUCESS_CALC_VRUNIT")));
    // The new unit prices are on the server only: the list and the lines
    // come again from there, and the totals with them.
    S.sbtVerificarClick();
}

} // namespace eventos::screen

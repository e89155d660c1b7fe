// TfrmLancPadrao: header fields, price bases, the branch panel and the
// search buttons that offer the lookup tables.
#include "contracts/lookup_queries.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "screen/header/branch.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>

namespace eventos::screen {

using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::dataset::DataSet;
using eventos::dataset::State;

namespace width = eventos::contracts::lookup_width;

bool TfrmLancPadrao::lookupCode(TADOIBQuery& query, const QString& param, const QString& code,
                                int width) {
    if (EmptyString(code))
        return false;
    query.Close();
    // Codes are stored zero-padded: "1" is looked up as "001".
    query.ParamByName(param).setAsString(Ajusta(code, width));
    query.Open();
    return !query.IsEmpty();
}

namespace {

// A pick from a search button edits the header it lands in.
void editHeader(DataSet& header) {
    if (header.active() && !header.isEditing())
        header.edit();
}

QString text(DataSet& set, const char* field) {
    return set.fieldByName(QString::fromLatin1(field)).asString();
}

void setField(DataSet& set, const char* field, const QString& value) {
    set.fieldByName(QString::fromLatin1(field)).setAsString(value);
}

} // namespace

void TfrmLancPadrao::wireSearchButtons() {
    using eventos::widgets::TBtnPesquisa;
    btpTpEvento->setDataSource(&dtsTpEvento);
    btpTpEvento->setQuery(qryTpEvento.get());
    btpTpEvento->FieldCodigo = QStringLiteral("CDTIPOEVENTO");
    btpTpEvento->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btpTpEventoAfterPesq(row); };

    btpTpServ->setDataSource(&dtsTpServ);
    btpTpServ->setQuery(qryTpServ.get());
    btpTpServ->FieldCodigo = QStringLiteral("CDTPSERVEVEN");
    btpTpServ->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btpTpServAfterPesq(row); };

    btpTipo->setDataSource(&dtsTipo);
    btpTipo->OnBeforePesq = [this](TBtnPesquisa&) { btpTipoBeforePesq(); };
    btpTipo->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btpTipoAfterPesq(row); };

    // Both price bases are picked from the same list.
    btnPrecoBase->setDataSource(&dtsPrecoBase);
    btnPrecoBase->setQuery(qryPrecoBase.get());
    btnPrecoBase->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { btnPrecoBaseAfterPesq(row); };
    sbtPreBase->setDataSource(&dtsPrecoBase);
    sbtPreBase->setQuery(qryPrecoBase.get());
    sbtPreBase->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) { sbtPreBaseAfterPesq(row); };

    btnPesqFilial->setDataSource(&dtsFilial);
    btnPesqFilial->setQuery(qryFilial.get());
    btnPesqFilial->OnAfterPesq = [this](TBtnPesquisa&, DataSet& row) {
        btnPesqFilialAfterPesq(row);
    };

    // Entering and leaving the branch panel as a whole.
    new PanelFocusWatcher(
        panFilial, this, [this] { panFilialEnter(); }, [this] { panFilialExit(); });
    new PageFocusKeeper(pgcPadrao);
}

void TfrmLancPadrao::btpTpEventoAfterPesq(DataSet& picked) {
    editHeader(sets.cdsOrcaFesta);
    setField(sets.cdsOrcaFesta, "CDTIPOEVENTO", text(picked, "CDTIPOEVENTO"));
    dbeTpEvento->refresh();
    edtTpEvento->setText(text(picked, "NMTIPOEVENTO"));
}

void TfrmLancPadrao::btpTpServAfterPesq(DataSet& picked) {
    editHeader(sets.cdsOrcaFesta);
    setField(sets.cdsOrcaFesta, "CDTPSERVEVEN", text(picked, "CDTPSERVEVEN"));
    dbeTpServ->refresh();
    edtTpServ->setText(text(picked, "NMTPSERVEVEN"));
}

void TfrmLancPadrao::btpTipoBeforePesq() {
    // Receipt types come from the server, all of them for the search.
    sets.cdsTipo.setData(eventos::client::packetAt(server().GetTipo(QString()), 0));
}

void TfrmLancPadrao::btpTipoAfterPesq(DataSet& picked) {
    editHeader(sets.cdsOrcaFesta);
    setField(sets.cdsOrcaFesta, "CDTPRECEOREV", text(picked, "CDTPRECEOREV"));
    dbeTipo->refresh();
    edtTipo->setText(text(picked, "NMTPRECEOREV"));
}

void TfrmLancPadrao::btnPrecoBaseAfterPesq(DataSet& picked) {
    editHeader(sets.cdsOrcaFesta);
    setField(sets.cdsOrcaFesta, "CDPRECOBASE", text(picked, "CDPRECOBASE"));
    dbePrecoBase->refresh();
    edtPrecoBase->setText(text(picked, "DSPRECOBASE"));
}

void TfrmLancPadrao::sbtPreBaseAfterPesq(DataSet& picked) {
    editHeader(sets.cdsOrcaFesta);
    setField(sets.cdsOrcaFesta, "CDPREBAMOBRA", text(picked, "CDPRECOBASE"));
    dbePreBase->refresh();
    edtPreBase->setText(text(picked, "DSPRECOBASE"));
}

void TfrmLancPadrao::btnPesqFilialAfterPesq(DataSet& picked) {
    medCdFilial->setValue(text(picked, "CDFILIAL"));
    edtNmFilial->setText(text(picked, "NMFILIAL"));
}

// --- branch panel --------------------------------------------------------------

void TfrmLancPadrao::panFilialEnter() {
    unit().boFiltro = true;
}

namespace {
// The focus coming back to the branch after a cancelled filter is no new
// entry: the list the filter command just fetched stays.
bool g_backFromFilter = false;
} // namespace

void TfrmLancPadrao::medCdFilialEnter() {
    if (g_backFromFilter)
        return;
    // Another branch means another list: an edit in progress goes with it.
    sets.cdsOrcaFesta.close();
    {
        // With the list closed the page change has nothing to load, and the
        // list grid must not take the focus from the branch being typed.
        const QSignalBlocker quiet(pgcPadrao);
        SetActivePage(tshFolhaDados);
    }
    for (QWidget* p : {tshItens, tshMaoObra, tshObservacao, tshFormulario})
        setPageEnabled(p, false);
    HabilitaBotoes();
}

void TfrmLancPadrao::medCdFilialChange() {
    edtNmFilial->clear();
}

void TfrmLancPadrao::medCdFilialExit() {
    Vd_Filial();
}

void TfrmLancPadrao::Vd_Filial() {
    try {
        if (EmptyString(medCdFilial->Text()))
            eventos::client::MensErro(msgPadrao.Msg(QStringLiteral("FILIAL")), true);
        medCdFilial->setValue(Ajusta(medCdFilial->Text(), width::filial));
        if (!lookupCode(*qryVd_Filial, QStringLiteral("P_CDFILIAL"), medCdFilial->Text(),
                        width::filial)) {
            medCdFilial->setFocus(Qt::OtherFocusReason);
            eventos::client::MensErro(msgPadrao.Msg(QStringLiteral("FILI_N_CAD")), true);
        }
        edtNmFilial->setText(qryVd_Filial->FieldByName(QStringLiteral("NMFILIAL")).asString());
        medCdFilial->setValue(qryVd_Filial->FieldByName(QStringLiteral("CDFILIAL")).asString());
    } catch (...) {
        medCdFilial->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void TfrmLancPadrao::panFilialExit() {
    unit().stFilial = medCdFilial->Text();
    if (!unit().boFiltro)
        return;
    try {
        sbtFiltroClick();
    } catch (const eventos::client::SilentAbort&) {
        // The user stays in the branch panel until a filter is confirmed.
        if (medCdFilial->isEnabled()) {
            g_backFromFilter = true;
            medCdFilial->setFocus(Qt::OtherFocusReason);
            g_backFromFilter = false;
        }
        throw;
    }
}

// --- header fields (hooks) -------------------------------------------------------
// The header checks and the price-base checks land here; the duration is in
// header/duration.cpp.
void TfrmLancPadrao::cdsOrcaFestaBeforePost() {}
void TfrmLancPadrao::dbeTpEventoExit() {}
void TfrmLancPadrao::dbeTpServExit() {}
void TfrmLancPadrao::dbeQtConvExit() {}
void TfrmLancPadrao::dbeTipoExit() {}
void TfrmLancPadrao::dbePrecoBaseEnter() {}
void TfrmLancPadrao::dbePrecoBaseExit() {}
void TfrmLancPadrao::dbePreBaseEnter() {}
void TfrmLancPadrao::dbePreBaseExit() {}

} // namespace eventos::screen

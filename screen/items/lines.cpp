// The items part: numbering and defaults of a new line, the checks of the
// item grid's columns and of a posted line, and the report group's text.
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "screen/items/decimal_comma.h"
#include "screen/items/item_fields.h"
#include "screen/items/items_part.h"
#include "screen/items/totals.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QApplication>

#include <utility>

namespace eventos::screen {

using namespace item_fields;

using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::client::packetAt;
using eventos::client::SilentAbort;
using eventos::dataset::DataSet;
using eventos::dataset::Field;
using eventos::dataset::State;

// --- helpers of the checks ---------------------------------------------------------

void ItemsPart::focusColumn(const QString& fieldName) {
    // Moving there is not the user leaving the column the grid stands on.
    auto exitCheck = std::exchange(dbgItensOrca->onColExit, nullptr);
    struct Reattach {
        widgets::TDBGrid* grid;
        std::function<void(widgets::TDBGrid&)> hook;
        ~Reattach() { grid->onColExit = std::move(hook); }
    } reattach{dbgItensOrca, std::move(exitCheck)};
    dbgItensOrca->focusColumn(fieldName);
}

void ItemsPart::failAt(const QString& fieldName, const QString& message) {
    S.SetActivePage(tshItens);
    focusColumn(fieldName);
    eventos::client::MensErro(message);
}

QVariant ItemsPart::valorAntesDaEdicao(const QString& fieldName) const {
    return cdsItemOrca.fieldByName(fieldName).oldValue();
}

QVariant ItemsPart::valorGravado(const QString& fieldName) const {
    return cdsItemOrca.fieldByName(fieldName).originalValue();
}

QString ItemsPart::grupoComoGravado(const QString& grupo) {
    const QString t = grupo.trimmed();
    return t.isEmpty() ? t : Ajusta(t, 10);
}

bool ItemsPart::produtoRepetido(const QString& cdProduto) const {
    // Read from the lines themselves, not from the work copy the sums and
    // totals share: a check must leave that copy as it found it.
    const DataSet& linha = cdsItemOrca;
    const DataSet& header = S.cdsOrcaFesta;
    const int fFilial = linha.fieldByName(QStringLiteral("CDFILIAL")).index();
    const int fNumero = linha.fieldByName(QStringLiteral("NRORCAEVENTO")).index();
    const int fSeq = linha.fieldByName(QStringLiteral("NRSEQORCAEVE")).index();
    const int fProduto = linha.fieldByName(QStringLiteral("CDPRODUTO")).index();
    const int fGrupo = linha.fieldByName(kCDSUBGRPRODREL).index();
    const int fOpcao = linha.fieldByName(QStringLiteral("NROPCAITOREV")).index();
    const int fItem = linha.fieldByName(QStringLiteral("NRITEMORCEVE")).index();
    const QString filial = unit().stFilial.trimmed();
    const QString numero = fieldText(header, "NRORCAEVENTO").trimmed();
    const QString seq = fieldText(header, "NRSEQORCAEVE").trimmed();
    // Compared as they will be stored: the report group padded, the option
    // and the codes without blanks.
    const QString grupo = grupoComoGravado(fieldText(linha, "CDSUBGRPRODREL"));
    const QString opcao = fieldText(linha, "NROPCAITOREV").trimmed();
    const QString item = fieldText(linha, "NRITEMORCEVE").trimmed();
    const int propria = linha.state() == State::Insert ? linha.insertRow() : linha.recNo();
    auto text = [&linha](int row, int f) { return linha.valueAt(row, f).toString().trimmed(); };
    for (int row = 0, n = linha.rowCount(); row < n; ++row) {
        if (row == propria || sameText(text(row, fItem), item))
            continue;
        if (sameText(text(row, fProduto), cdProduto.trimmed()) &&
            sameText(text(row, fFilial), filial) && sameText(text(row, fNumero), numero) &&
            sameText(text(row, fSeq), seq) &&
            sameText(grupoComoGravado(text(row, fGrupo)), grupo) &&
            sameText(text(row, fOpcao), opcao))
            return true;
    }
    return false;
}

// --- numbering and defaults -------------------------------------------------------------

void ItemsPart::cdsItemOrcaBeforeInsert() {
    // Every line the set holds, read where it stands; a copy only when a
    // filter hides some of them or a line is still being typed.
    const DataSet* todas = &cdsItemOrca;
    if (cdsItemOrca.filtered() || cdsItemOrca.isEditing()) {
        cdsNrItem.copyFrom(cdsItemOrca);
        todas = &cdsNrItem;
    }
    UnitState& u = unit();
    if (todas->rowCount() == 0) {
        u.stNrItem = Ajusta(QStringLiteral("1"), 10);
        return;
    }
    // Numbers freed by deleted lines are not handed out again, but for the highest.
    const int nr = todas->fieldByName(QStringLiteral("NRITEMORCEVE")).index();
    qlonglong maior = 0;
    for (int row = 0, n = todas->rowCount(); row < n; ++row) {
        bool ok = false;
        const qlonglong v = todas->valueAt(row, nr).toString().trimmed().toLongLong(&ok);
        if (ok && v > maior)
            maior = v;
    }
    u.stNrItem = Ajusta(QString::number(maior + 1), 10);
}

void ItemsPart::cdsItemOrcaAfterInsert() {
    DataSet& linha = cdsItemOrca;
    const DataSet& header = S.cdsOrcaFesta;
    field(linha, "CDFILIAL").setAsString(unit().stFilial);
    field(linha, "NRSEQORCAEVE").setAsString(fieldText(header, "NRSEQORCAEVE"));
    field(linha, "NRITEMORCEVE").setAsString(unit().stNrItem);
    field(linha, "IDITOREVPROD").setAsString(QStringLiteral("N"));
    // A line of a stored budget belongs to it at once: the sums and the
    // duplicate check select the lines by the header's number.
    const QString numero = fieldText(header, "NRORCAEVENTO");
    if (!numero.isEmpty())
        field(linha, "NRORCAEVENTO").setAsString(numero);
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == dbgItensOrca || dbgItensOrca->isAncestorOf(focus)))
        focusColumn(kCDARVPROD);
}

void ItemsPart::cdsItemOrcaAfterScroll() {
    dtsItemOrcaStateChange();
}

// --- column exit -----------------------------------------------------------------------

void ItemsPart::dbgItensOrcaColExit() {
    // A stored line put into edit and left untouched has nothing to check:
    // leaving the grid must not judge it against today's price base.
    if (!cdsItemOrca.isEditing() || (cdsItemOrca.state() == State::Edit && !cdsItemOrca.modified()))
        return;
    const QString column = dbgItensOrca->selectedField();
    if (sameText(column, kCDARVPROD))
        Vd_CdProduto();
    else if (sameText(column, kCDSUBGRPRODREL))
        Vd_SubGrupo();
    else if (sameText(column, kCDGRTOTAPROD))
        Vd_GrTotaItem();
    else if (numberColumns().contains(column, Qt::CaseInsensitive))
        // A value pasted or dropped into the cell never met the key filter.
        Vd_LimiteVirgula(cdsItemOrca.fieldByName(column));
}

// --- product -----------------------------------------------------------------------------

void ItemsPart::Vd_CdProduto() {
    DataSet& linha = cdsItemOrca;
    if (!linha.isEditing())
        return;
    // Leaving the product cell for another row checks the line, and so does
    // the post the move brings: the second finds nothing new to judge.
    if (!produtoConferido_.isEmpty() && produtoConferido_ == assinaturaProduto())
        return;
    const QString cdArvProd = fieldText(linha, "CDARVPROD");
    if (EmptyString(cdArvProd))
        failAt(kCDARVPROD, S.msgPadrao.Msg(QStringLiteral("Prod_Inf")));

    const bool custo = custoComoPreco();
    DataSet& lista = custo ? cdsCustoPesqProd : cdsPesqProd;
    const char* precoLista = custo ? "VRCUSTO" : "VRITEPREBASE";
    try {
        if (custo)
            lista.setData(packetAt(S.server().GetCustoPesqProd(S.header().medCdFilial->text()), 0));
        else
            lista.setData(
                packetAt(S.server().GetProdPreco(
                             QStringLiteral("P"), S.header().dbePrecoBase->text(), QString(),
                             fieldNumber(S.cdsOrcaFesta, QStringLiteral("QTCONVORCEVE"))),
                         0));
    } catch (const SilentAbort&) {
        // The server's message is out; the line waits on its product.
        S.SetActivePage(tshItens);
        focusColumn(kCDARVPROD);
        throw;
    }
    if (!locateTreeCode(lista, kCDARVPROD, cdArvProd))
        failAt(kCDARVPROD, S.msgPadrao.Msg(QStringLiteral("Prod_Nao_Cad")));
    const QString cdProduto = fieldText(lista, "CDPRODUTO");

    // The discount follows a change of the line's own quantity: the reference
    // is what this line holds on the server for this very product (nothing
    // for a new line, nor for another product typed over a stored line).
    const QString produtoGravado = valorGravado(QStringLiteral("CDPRODUTO")).toString().trimmed();
    const bool outroProduto =
        !produtoGravado.isEmpty() && !sameText(produtoGravado, cdProduto.trimmed());
    const double referencia = outroProduto ? 0.0 : valorGravado(kQTITEMORCEVE).toDouble();

    // A code typed by hand fills the line as a pick does, where the line has
    // no group yet: the product's totalisation group and its report group
    // (before the duplicate check, which goes by the report group). A group
    // the user emptied on a line keeping its product stays empty.
    if (!sameText(fieldText(linha, "CDPRODUTO"), cdProduto)) {
        if (EmptyString(fieldText(linha, "CDGRTOTAPROD")))
            field(linha, "CDGRTOTAPROD").setValue(field(lista, "CDGRTOTAPROD").value());
        if (EmptyString(fieldText(linha, "CDSUBGRPRODREL")))
            PreencheGrupoRelatorio(fieldText(lista, "CDARVPROD"));
    }

    // A product appears once per report group and option. An existing line is
    // compared too once one of the three changes, leaving the line itself out.
    bool comparar = linha.state() == State::Insert;
    if (!comparar)
        comparar =
            !sameText(valorAntesDaEdicao(QStringLiteral("CDPRODUTO")).toString(), cdProduto) ||
            !sameText(grupoComoGravado(valorAntesDaEdicao(kCDSUBGRPRODREL).toString()),
                      grupoComoGravado(fieldText(linha, "CDSUBGRPRODREL"))) ||
            !sameText(valorAntesDaEdicao(QStringLiteral("NROPCAITOREV")).toString().trimmed(),
                      fieldText(linha, "NROPCAITOREV").trimmed());
    if (comparar && produtoRepetido(cdProduto))
        failAt(kCDARVPROD, S.msgPadrao.Msg(QStringLiteral("PROD_JA_CAD")));

    // The list's spelling of the code wins over what was typed.
    for (const char* f : {"CDARVPROD", "NMPRODUTO", "CDPRODUTO", "SGUNIDADE", "IDTIPOPRODOREV"})
        field(linha, f).setValue(field(lista, f).value());
    // A price typed by hand stays; an empty one takes the list's.
    const double preco = field(lista, precoLista).asFloat();
    if (field(linha, "VRITEMORCEVE").isNull())
        field(linha, "VRITEMORCEVE").setAsFloat(preco);
    if (field(linha, "QTITEMORCEVE").isNull())
        field(linha, "QTITEMORCEVE").setAsFloat(0);
    const double quantidade = field(linha, "QTITEMORCEVE").asFloat();
    const double percentual = field(lista, "VRPEDESCPRODORC").asFloat();
    if ((outroProduto || quantidade != referencia) && percentual != 0)
        field(linha, "VRDESCITOREV").setAsFloat(DescontoProduto(percentual, quantidade, preco));
    field(linha, "CDOPLIBPRORE").clear();
    produtoConferido_ = assinaturaProduto();
}

QString ItemsPart::assinaturaProduto() const {
    const DataSet& linha = cdsItemOrca;
    QStringList parts{QString::number(static_cast<int>(linha.state())),
                      QString::number(linha.recNo()),
                      unit().stFilial,
                      fieldText(S.cdsOrcaFesta, "NRORCAEVENTO"),
                      S.header().dbePrecoBase->text(),
                      S.header().medCdFilial->text(),
                      fieldText(S.cdsOrcaFesta, "QTCONVORCEVE"),
                      fieldText(S.cdsParamOrca, "IDORIGPRUNITORE")};
    for (const char* f : {"NRITEMORCEVE", "CDARVPROD", "CDPRODUTO", "CDSUBGRPRODREL",
                          "NROPCAITOREV", "QTITEMORCEVE", "VRITEMORCEVE", "VRDESCITOREV"}) {
        const auto& v = linha.fieldByName(QString::fromLatin1(f));
        parts << (v.isNull() ? QStringLiteral("\x01null") : v.asString());
    }
    return parts.join(QChar(0x1f));
}

// --- report group, quantity, totalisation group --------------------------------------------

void ItemsPart::Vd_SubGrupo() {
    DataSet& linha = cdsItemOrca;
    const QString typed = fieldText(linha, "CDSUBGRPRODREL");
    if (typed.isEmpty())
        return; // a missing group is the post's to report
    const QString codigo = Ajusta(typed, 10);
    field(linha, "CDSUBGRPRODREL").setAsString(codigo);
    client::TADOIBQuery& q = *qryVdSubGrupo;
    q.Close();
    q.ParamByName(QStringLiteral("P_CDGRUPPROD"))
        .setAsString(fieldText(S.cdsParamOrca, QStringLiteral("CDGRPRODRELORCA")));
    q.ParamByName(QStringLiteral("P_CDSUBGRPROD")).setAsString(codigo);
    q.Open();
    if (q.IsEmpty())
        failAt(kCDSUBGRPRODREL, S.msgPadrao.Msg(QStringLiteral("SUBGR_N_CAD")));
    DataSet& g = q.dataSet();
    field(linha, "CDGRUPPRODREL").setValue(field(g, "CDGRUPPROD").value());
    field(linha, "CDSUBGRPRODREL").setValue(field(g, "CDSUBGRPROD").value());
    field(linha, "NMSUBGRPROD").setValue(field(g, "NMSUBGRPROD").value());
}

void ItemsPart::Vd_Quantidade() {
    if (field(cdsItemOrca, "QTITEMORCEVE").asFloat() < 0)
        failAt(kQTITEMORCEVE, S.msgPadrao.Msg(QStringLiteral("QTITEM")));
}

void ItemsPart::Vd_GrTotaItem() {
    DataSet& linha = cdsItemOrca;
    const QString typed = fieldText(linha, "CDGRTOTAPROD");
    if (typed.isEmpty())
        return; // a line may belong to no totalisation group
    const QString codigo = Ajusta(typed, 3);
    field(linha, "CDGRTOTAPROD").setAsString(codigo);
    if (!lookupCode(*qryVdGrTotaProd, QStringLiteral("P_CDGRTOTAPROD"), codigo, 3))
        failAt(kCDGRTOTAPROD, S.msgPadrao.Msg(QStringLiteral("GRTOTA_N_CAD")));
}

// --- before post ----------------------------------------------------------------------------

void ItemsPart::cdsItemOrcaBeforePost() {
    DataSet& linha = cdsItemOrca;
    // A new line nobody typed into (its defaults alone) is dropped, not posted:
    // the post then has nothing left to do.
    if (linha.state() == State::Insert && !linha.modified()) {
        linha.cancel();
        return;
    }
    // A line put into edit and left as it was is the stored line (or one
    // already checked when it was posted): nothing to check again, even
    // where the price base no longer lists its product.
    if (linha.state() == State::Edit && !linha.modified())
        return;
    // Every line is checked, the first one of an empty budget too: none may
    // reach the server without a product of the list.
    Vd_CdProduto();
    UnitState& u = unit();
    u.boReposiciona = true;
    u.stReposArvProd = fieldText(linha, "CDARVPROD");

    if (!field(linha, "CDARVPROD").isNull()) {
        Vd_SubGrupo();
        if (fieldText(linha, "CDSUBGRPRODREL").isEmpty())
            failAt(kCDSUBGRPRODREL, S.msgPadrao.Msg(QStringLiteral("SUBGR_N_INF")));
    }
    if (!field(linha, "CDARVPROD").isNull())
        Vd_Quantidade();
    Vd_GrTotaItem();
    for (const QString& column : numberColumns())
        if (foraDoLimiteVirgula(linha.fieldByName(column)))
            failAt(column, textoLimiteVirgula());
}

// --- report group text ----------------------------------------------------------------------

QString ItemsPart::cdsItemOrcaCDSUBGRPRODRELGetText(const Field& f) const {
    if (dbgItensOrca && dbgItensOrca->isCellEditing() &&
        sameText(dbgItensOrca->selectedField(), kCDSUBGRPRODREL))
        return f.asString();
    return f.dataSet().fieldByName(QStringLiteral("NMSUBGRPROD")).asString();
}

} // namespace eventos::screen

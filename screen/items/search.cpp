// The items part: the searches behind the item grid's cell buttons and how a
// picked row is written into the current line.
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/netconnection.h"
#include "platform/client/uiservices.h"
#include "platform/widgets/btnpesquisa.h"
#include "screen/items/item_fields.h"
#include "screen/items/items_part.h"
#include "screen/shell/frm_lanc_padrao.h"

namespace eventos::screen {

using namespace item_fields;

using eventos::client::packetAt;
using eventos::dataset::DataSet;
using eventos::dataset::Field;
using eventos::dataset::State;

namespace {

// Moves the value through value() and setValue(), with no detour through text or a number. The
// target must already be in edit or insert, which is why the searches run editLine() before their
// first copy.
void copy(DataSet& from, const char* source, DataSet& to, const char* target) {
    field(to, target).setValue(field(from, source).value());
}

} // namespace

// Widening quantidade before the multiplication makes the product itself long double, not just its
// stored result. 10 percent on 3 units at 12.50 gives 37.50 x 10 / 100 = 3.75; a quantity of 0
// gives 0.
double DescontoProduto(double percentual, double quantidade, double preco) {
    const long double bruto = static_cast<long double>(quantidade) * preco;
    return static_cast<double>(static_cast<long double>(percentual) * bruto / 100.0L);
}

// Only an exact "C" selects the cost list; an empty or any other value falls back to the price
// base. Vd_CdProduto asks the same question, so a picked product is checked against the list it
// came from.
bool ItemsPart::custoComoPreco() const {
    return fieldText(S.cdsParamOrca, QStringLiteral("IDORIGPRUNITORE")) == QLatin1String("C");
}

// A line already in edit or insert is left alone, so what was typed into it survives the pick.
void ItemsPart::editLine() {
    if (dtsItemOrca.state() == State::Browse)
        cdsItemOrca.edit(); // on an empty set: the first line, numbered and defaulted
}

// Columns other than these three are ignored.
void ItemsPart::dbgItensOrcaEditButtonClick(const QString& fieldName) {
    if (fieldName.compare(kCDARVPROD, Qt::CaseInsensitive) == 0)
        PesquisaProduto();
    else if (fieldName.compare(kCDSUBGRPRODREL, Qt::CaseInsensitive) == 0)
        PesquisaGrupoRelatorio();
    else if (fieldName.compare(kCDGRTOTAPROD, Qt::CaseInsensitive) == 0)
        PesquisaTotalizacao();
}

// Fetches the list anew, lets the user pick, then copies the list's current row into the line.
// Nothing is validated here: duplicates and the report group are judged later by Vd_CdProduto and
// the post.
void ItemsPart::PesquisaProduto() {
    const double convidados = fieldNumber(S.cdsOrcaFesta, QStringLiteral("QTCONVORCEVE"));
    const QString titulo = eventos::contracts::searchTitle(S.msgPadrao, QStringLiteral("PRODUTO"),
                                                           QStringLiteral("N_Prod_Nao_Cad"));
    DataSet& linha = cdsItemOrca;
    if (!custoComoPreco()) {
        cdsPesqProd.setData(
            packetAt(S.server().GetProdPreco(QStringLiteral("P"), S.header().dbePrecoBase->text(),
                                             QString(), convidados),
                     0));
        // Nothing has touched the line before this return, so a cancelled pick leaves it browsing.
        if (!widgets::Pesquisar(&dtsPesqProd, titulo, false, true))
            return;
        editLine();
        DataSet& p = cdsPesqProd;
        for (const char* f : {"CDARVPROD", "CDPRODUTO", "NMPRODUTO", "SGUNIDADE"})
            copy(p, f, linha, f);
        // A pick overwrites a price already on the line, whereas Vd_CdProduto fills only an empty
        // one.
        copy(p, "VRITEPREBASE", linha, "VRITEMORCEVE");
        copy(p, "CDGRTOTAPROD", linha, "CDGRTOTAPROD");
        copy(p, "IDTIPOPRODOREV", linha, "IDTIPOPRODOREV");
        if (field(linha, "QTITEMORCEVE").isNull())
            field(linha, "QTITEMORCEVE").setAsFloat(0);
        // On a new line the quantity is still 0, and so is the discount. Once 4 is typed,
        // Vd_CdProduto sees it differ from the stored quantity and works the discount out again: 5
        // percent of 4 x 25.00 is 5.00.
        field(linha, "VRDESCITOREV")
            .setAsFloat(DescontoProduto(field(p, "VRPEDESCPRODORC").asFloat(),
                                        field(linha, "QTITEMORCEVE").asFloat(),
                                        field(p, "VRITEPREBASE").asFloat()));
        // Must follow the copies, because this overload reads CDARVPROD from the line.
        PreencheGrupoRelatorio();
        return;
    }

    cdsCustoPesqProd.setData(
        packetAt(S.server().GetCustoPesqProd(S.header().medCdFilial->text()), 0));
    if (!widgets::Pesquisar(&dtsCustoPesqProd, titulo, false, true))
        return;
    editLine();
    DataSet& c = cdsCustoPesqProd;
    for (const char* f : {"CDARVPROD", "CDPRODUTO", "NMPRODUTO", "SGUNIDADE"})
        copy(c, f, linha, f);
    copy(c, "VRCUSTO", linha, "VRITEMORCEVE");
    copy(c, "IDTIPOPRODOREV", linha, "IDTIPOPRODOREV");
    if (field(linha, "QTITEMORCEVE").isNull())
        field(linha, "QTITEMORCEVE").setAsFloat(0);
    field(linha, "VRDESCITOREV")
        .setAsFloat(DescontoProduto(field(c, "VRPEDESCPRODORC").asFloat(),
                                    field(linha, "QTITEMORCEVE").asFloat(),
                                    field(c, "VRCUSTO").asFloat()));
    copy(c, "CDGRTOTAPROD", linha, "CDGRTOTAPROD");

    // A product without a cost of its own is priced by its composition.
    const DataSet& param = S.cdsParamOrca;
    // Asked for by the line's CDPRODUTO, so the product has to be copied first.
    cdsValorTot.setData(packetAt(S.server().GetCompCusto(fieldText(S.cdsOrcaFesta, "CDFILIAL"),
                                                         fieldText(linha, "CDPRODUTO"),
                                                         fieldText(param, "CDTIPOCUSTO"),
                                                         fieldText(param, "IDTPPRODPEDOREV"),
                                                         fieldText(param, "IDORIGPRUNITORE")),
                                 0));
    // With a list cost of 0 and a composition cost of 18.40 the line gets 18.40; a list cost of
    // 7.00 stays.
    if (linha.isEditing() && field(linha, "VRITEMORCEVE").asFloat() == 0.0)
        field(linha, "VRITEMORCEVE")
            .setAsFloat(fieldNumber(cdsValorTot, QStringLiteral("VRCUSTO")));
    // Tests the price after the fallback, so the notice appears only when both costs are 0.
    if (linha.isEditing() && field(linha, "VRITEMORCEVE").asFloat() == 0.0 &&
        !fieldText(linha, "CDARVPROD").isEmpty()) {
        // A notice only: the line keeps the product at no cost.
        S.SetActivePage(tshItens);
        // A plain column change would run the exit check on a line whose report group is not
        // filled in yet.
        focusColumn(kCDARVPROD);
        eventos::client::ui().note(S.msgPadrao.Msg(QStringLiteral("Custo_Zero")));
    }
    PreencheGrupoRelatorio();
}

void ItemsPart::PreencheGrupoRelatorio() {
    PreencheGrupoRelatorio(fieldText(cdsItemOrca, "CDARVPROD"));
}

// Does not start an edit itself: both callers make sure the line is being edited first.
void ItemsPart::PreencheGrupoRelatorio(const QString& cdArvProd) {
    DataSet& linha = cdsItemOrca;
    cdsPesqGrupProd.setData(packetAt(
        S.server().GetProdPreco(QStringLiteral("G"), QString(), cdArvProd,
                                fieldNumber(S.cdsOrcaFesta, QStringLiteral("QTCONVORCEVE"))),
        0));
    if (cdsPesqGrupProd.isEmpty())
        return;
    // When several groups come back, the first one counts.
    cdsPesqGrupProd.first();
    // Both codes and the name change together, since the grid shows NMSUBGRPROD in place of the
    // code.
    copy(cdsPesqGrupProd, "CDGRUPPROD", linha, "CDGRUPPRODREL");
    copy(cdsPesqGrupProd, "CDSUBGRPROD", linha, "CDSUBGRPRODREL");
    copy(cdsPesqGrupProd, "NMSUBGRPROD", linha, "NMSUBGRPROD");
}

void ItemsPart::PesquisaGrupoRelatorio() {
    const QString grupo = fieldText(S.cdsParamOrca, QStringLiteral("CDGRPRODRELORCA"));
    // MensErro does not return, so the query never runs with an empty group.
    if (grupo.isEmpty())
        eventos::client::MensErro(S.msgPadrao.Msg(QStringLiteral("GRREL_N_PARAM")));
    client::TADOIBQuery& q = *qrySubGrupProd;
    // Closed before the parameter changes; this form of Pesquisar receives the query itself, not
    // yet reopened.
    q.Close();
    q.ParamByName(QStringLiteral("P_CDGRUPPROD")).setAsString(grupo);
    if (!widgets::Pesquisar(q, &dtsSubGrupProd, S.msgPadrao.Msg(QStringLiteral("GRUPO")), false,
                            true))
        return;
    editLine();
    DataSet& g = q.dataSet();
    copy(g, "CDGRUPPROD", cdsItemOrca, "CDGRUPPRODREL");
    copy(g, "CDSUBGRPROD", cdsItemOrca, "CDSUBGRPRODREL");
    copy(g, "NMSUBGRPROD", cdsItemOrca, "NMSUBGRPROD");
}

void ItemsPart::PesquisaTotalizacao() {
    client::TADOIBQuery& q = *qryPesqTota;
    // Closing and reopening reads the totalisation groups afresh for each search.
    q.Close();
    q.Open();
    if (!widgets::Pesquisar(&dtsPesqTota, S.msgPadrao.Msg(QStringLiteral("TOTALIZACAO")), false,
                            true))
        return;
    editLine();
    // Only the code is taken; Vd_GrTotaItem pads it to 3 and looks it up on column exit or post.
    copy(q.dataSet(), "CDGRTOTAPROD", cdsItemOrca, "CDGRTOTAPROD");
}

} // namespace eventos::screen

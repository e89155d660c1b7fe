/*
 * Builds the field definitions of the budget screen's in-memory record sets and supplies the
 * behaviour those sets share. The functions in the fields namespace feed the member initializers
 * of the set groups; the group constructors then attach calculation hooks, sort indexes and the
 * hall aggregate. ScreenSets holds references to five such groups and walks hand-kept lists of
 * pointers to create, empty or mask the sets. The hooks find fields by name, so renaming a field
 * means changing its list, its hook and its readers together. A group has to be fully constructed,
 * and has to outlive the ScreenSets that refers to it.
 */
#include "screen/data/budget_sets.h"

#include "platform/client/helpers.h"

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::dataset::FieldDef;
using eventos::dataset::FieldType;

namespace {

// Display patterns group thousands, edit patterns do not, so a value being typed carries no
// grouping marks. A field given only a display pattern passes an empty edit pattern to
// FieldDef::number.
const QString kMoney = QStringLiteral("#,##0.00");
const QString kQty3 = QStringLiteral("#,##0.000");
const QString kEdit2 = QStringLiteral("0.00");
const QString kEdit3 = QStringLiteral("0.000");

// The name passes through Latin-1, which is enough for plain ASCII field names; labels carry
// accents and therefore come in as ready QStrings.
FieldDef str(const char* name, int size, const QString& label = {}) {
    return FieldDef::string(QString::fromLatin1(name), size, label);
}
FieldDef fixed(const char* name, int size, const QString& label = {}) {
    return FieldDef::fixed(QString::fromLatin1(name), size, label);
}
// The optional arguments are positional: label, display pattern, edit pattern. A field with
// patterns but no label has to pass {} first, as VRPAGOMOBRA does in maoObra(), or its pattern
// would become the label.
FieldDef num(const char* name, const QString& label = {}, const QString& display = {},
             const QString& edit = {}) {
    return FieldDef::number(QString::fromLatin1(name), label, display, edit);
}
FieldDef when(const char* name, const QString& label = {}) {
    return FieldDef::dateTime(QString::fromLatin1(name), label);
}
// Wraps a finished definition, so it goes outside calls such as withWidth(). Hiding does not
// remove the field: code still reads and writes it by name, and a grid can show it through a
// column of its own, as the hall grid does with VRCOBRSALAO.
FieldDef hid(FieldDef def) {
    return def.asHidden();
}

} // namespace

// Discount and surcharge are amounts for the whole line, not per unit. Quantity 3 at 2.346 with
// discount 1.00 and surcharge 0.50 gives 3 x 2.35 = 7.05, then 6.05, then 6.55. There is no lower
// bound: a discount above the line's worth gives a negative total.
double valorTotal(double quantidade, double vrUnitario, double vrDesconto, double vrAcrescimo) {
    using eventos::client::RoundDec;
    // Rounding the price first makes the total agree with the price shown at two places. With the
    // unrounded 2.346 the example above would reach 6.538 and end as 6.54, one cent off.
    const long double unitario = RoundDec(static_cast<long double>(vrUnitario), 2);
    long double total = static_cast<long double>(quantidade) * unitario;
    total -= static_cast<long double>(vrDesconto);
    total += static_cast<long double>(vrAcrescimo);
    // The second rounding is needed even though the price is already in cents, because quantities
    // can have more decimals: 0.333 x 2.35 is 0.78255 and becomes 0.78.
    return static_cast<double>(RoundDec(total, 2));
}

namespace fields {

// NRORCADSTITU is filled by calcNrOrcaDsTitu from NRORCAEVENTO and DSTITUORCEVE. Its size has to
// hold both plus the separator: 10 + 3 + 100 = 113, within the 115 declared. Widening either
// source field means widening this one too.
QList<FieldDef> orcaFesta() {
    return {
        hid(str("CDFILIAL", 4)),
        hid(str("NRORCAEVENTO", 10, QStringLiteral("Nr. Orçamento"))),
        hid(str("CDTIPOEVENTO", 3).withWidth(3)),
        hid(str("CDTPSERVEVEN", 3).withWidth(3)),
        hid(num("QTCONVORCEVE")),
        hid(str("CDPRECOBASE", 2)),
        str("NMTPSERVEVEN", 45, QStringLiteral("Tipo de Serviço")).withWidth(45),
        str("NMTIPOEVENTO", 40, QStringLiteral("Tipo de Evento")).withWidth(40),
        hid(str("DSPRECOBASE", 30)),
        hid(str("CDPREBAMOBRA", 2)),
        hid(str("CDTPRECEOREV", 2)),
        str("NMTPRECEOREV", 50, QStringLiteral("Tipo de Recebimento")),
        hid(str("CDPREBAMOBRA_1", 2)),
        hid(fixed("NRSEQORCAEVE", 2)),
        hid(num("VRSALAORCEVE")),
        hid(num("VRDESCORCEVE")),
        hid(fixed("IDTPORCAEVEN", 1)),
        hid(str("CDVENDEDOR", 4)),
        hid(str("CDOPEINCOREV", 12)),
        hid(when("DTINCLORCEVE")),
        hid(str("CDALTEORCEVE", 30)),
        hid(str("IDORCAPADRAO", 1)),
        hid(str("CDOPEJUSTORC", 12)),
        hid(num("QTHREVENTO")),
        str("DSTITUORCEVE", 100, QStringLiteral("Título")),
        // The server's change counter of the budget as the list was read;
        // sent back with a deletion of the header.
        hid(num("NRVERSORCEVE")),
        // The hall value spread into the unit prices, kept by the server.
        hid(num("VRSALDIORCEVE")),
        FieldDef::calculated(QStringLiteral("NRORCADSTITU"), FieldType::String, 115),
    };
}

QList<FieldDef> paramOrca() {
    return {
        num("QTDIAVALORCA"),       str("CDMODPGMOBRA", 5),    str("CDPREBAMOBRA", 2),
        str("DSPRECOBASE", 30),    str("DSMODPGTO", 100),     str("CDGRPRODRELORCA", 1),
        str("CDGRPRODKITORCA", 1), str("CDGROPEPROPRAZO", 2), num("VRPELIMITEOREV"),
        str("IDORIGPRUNITORE", 1), str("IDTPPRODPEDOREV", 1), str("CDTIPOCUSTO", 2),
        str("DSPRECOBASEIT", 30),  str("CDPBASEITEM", 2),
    };
}

// ValorTotal is computed from QTITEMORCEVE, VRITEMORCEVE, VRDESCITOREV and VRACREITOREV, so these
// five names have to stay in this list and in itemOrcaAux(), which uses the same hook factory.
QList<FieldDef> itemOrca() {
    return {
        hid(str("CDFILIAL", 4)),
        hid(str("NRORCAEVENTO", 10)),
        hid(str("NRITEMORCEVE", 10)),
        hid(str("CDPRODUTO", 10)),
        str("CDARVPROD", 20, QStringLiteral("Produto")),
        str("NMPRODUTO", 50, QStringLiteral("Nome do Produto")),
        str("CDSUBGRPRODREL", 10, QStringLiteral("Grupo")),
        num("QTITEMORCEVE", QStringLiteral("Quantidade"), kQty3, kEdit2),
        str("SGUNIDADE", 10, QStringLiteral("UN.")),
        num("QTADICORCEVE", QStringLiteral("Qt. Reserva"), kMoney),
        num("VRITEMORCEVE", QStringLiteral("Preço Unit."), kMoney, kEdit2),
        num("VRDESCITOREV", QStringLiteral("Vr. Desc."), kMoney, kEdit2),
        num("VRACREITOREV", QStringLiteral("Vr. Acres."), kMoney, kEdit2),
        FieldDef::calculated(QStringLiteral("ValorTotal"), FieldType::Float, 0,
                             QStringLiteral("Valor Total"))
            .withFormats(kMoney, kEdit2),
        str("CDGRTOTAPROD", 3, QStringLiteral("Tot.")),
        str("NROPCAITOREV", 2, QStringLiteral("Opção")),
        hid(str("IDITOREVPROD", 1)),
        hid(str("CDOPLIBPRORE", 12)),
        hid(fixed("NRSEQORCAEVE", 2)),
        hid(str("CDGRUPPRODREL", 10)),
        hid(str("NMSUBGRPROD", 40)),
        hid(str("NRORDRELORCA", 2)),
        hid(str("IDORCAPADRAO", 1)),
        hid(str("NRORDEMPRODSERV", 3)),
        hid(str("IDTIPOPRODOREV", 1)),
        // The line's share per unit of a spread hall value, kept by the server.
        hid(num("VRSALAITOREV")),
    };
}

// The order differs from itemOrca(): QTITEMORCEVE is the fifth field here and the eighth there. A
// position found in one set therefore means another field in the other. QTADICORCEVE, CDOPLIBPRORE
// and VRSALAITOREV are not carried here at all.
QList<FieldDef> itemOrcaAux() {
    return {
        str("CDFILIAL", 4),
        str("NRORCAEVENTO", 10),
        str("NRITEMORCEVE", 10),
        str("CDPRODUTO", 10),
        num("QTITEMORCEVE"),
        num("VRITEMORCEVE"),
        num("VRDESCITOREV"),
        str("IDITOREVPROD", 1),
        str("NROPCAITOREV", 2),
        str("CDGRTOTAPROD", 3),
        str("NMPRODUTO", 50),
        fixed("NRSEQORCAEVE", 2),
        str("CDARVPROD", 20),
        str("SGUNIDADE", 10),
        num("VRACREITOREV"),
        str("CDGRUPPRODREL", 10),
        str("CDSUBGRPRODREL", 10),
        str("NMSUBGRPROD", 40),
        str("NRORDRELORCA", 2),
        str("IDORCAPADRAO", 1),
        FieldDef::calculated(QStringLiteral("ValorTotal"), FieldType::Float, 0,
                             QStringLiteral("Valor Total"))
            .withFormats(kMoney),
        hid(str("NRORDEMPRODSERV", 3)),
        hid(str("IDTIPOPRODOREV", 1)),
    };
}

QList<FieldDef> nrItem() {
    return {
        hid(str("CDFILIAL", 4)),
        hid(str("NRORCAEVENTO", 10)),
        str("NRITEMORCEVE", 10, QStringLiteral("Item")),
        str("CDPRODUTO", 10, QStringLiteral("Produto")),
        str("NMPRODUTO", 50, QStringLiteral("Nome do Produto")),
        num("QTITEMORCEVE", QStringLiteral("Quantidade")),
        num("VRITEMORCEVE", QStringLiteral("Preço Unitário")),
        hid(num("VRDESCITOREV")),
        hid(str("IDITOREVPROD", 1)),
        str("NROPCAITOREV", 2, QStringLiteral("Opção")),
        hid(str("CDGRTOTAPROD", 3, QStringLiteral("Totalização"))),
        fixed("NRSEQORCAEVE", 2),
    };
}

QList<FieldDef> totalizacao() {
    return {
        str("CDGRTOTAPROD", 3, QStringLiteral("Totalização")),
        num("VRTOTAL", QStringLiteral("Valor"), kMoney),
    };
}

QList<FieldDef> opcao() {
    return {
        str("NROPCAITOREV", 2, QStringLiteral("Opção")),
        num("VRTOTAL", QStringLiteral("Valor"), kMoney),
    };
}

QList<FieldDef> precoZero() {
    return {
        str("CDARVPROD", 20, QStringLiteral("Código")),
        str("NMPRODUTO", 50, QStringLiteral("Nome do Produto")),
    };
}

// NRTURNO is visible here but hidden in maoObraAux(), which shows the shift by its description.
// Sizes also differ between the two: CDARVPROD is 25 here and 22 there, CDGRTOTAPROD 4 here and 3
// there.
QList<FieldDef> maoObra() {
    return {
        str("NRTURNO", 2, QStringLiteral("Turno")),
        str("DSTURNO", 20, QStringLiteral("Descrição do Turno")),
        str("CDARVPROD", 25, QStringLiteral("Mão de Obra")).withWidth(25),
        str("NMPRODUTO", 50, QStringLiteral("Nome da Mão de Obra")),
        num("QTPRODMOBRA", QStringLiteral("Quantidade"), kMoney, kEdit2),
        str("CDGRTOTAPROD", 4, QStringLiteral("Tot")).withWidth(4),
        num("VRCOBRMOBRA", QStringLiteral("Valor Cobrado"), kMoney, kEdit3),
        hid(str("CDFILIAL", 4)),
        hid(str("NRORCAEVENTO", 10)),
        hid(fixed("NRSEQORCAEVE", 2)),
        hid(str("CDPRODUTO", 10)),
        hid(num("VRPAGOMOBRA", {}, kMoney, kEdit3)),
    };
}

QList<FieldDef> maoObraAux() {
    return {
        str("DSTURNO", 20, QStringLiteral("Descrição do Turno")),
        hid(str("CDFILIAL", 4)),
        hid(str("NRORCAEVENTO", 10)),
        hid(fixed("NRSEQORCAEVE", 2)),
        hid(str("NRTURNO", 2)),
        str("CDPRODUTO", 10, QStringLiteral("Mão de Obra")),
        str("NMPRODUTO", 50, QStringLiteral("Descrição da Mão de Obra")),
        num("QTPRODMOBRA", QStringLiteral("Quantidade")),
        str("CDGRTOTAPROD", 3, QStringLiteral("Totalizador")),
        num("VRCOBRMOBRA", QStringLiteral("Valor Cobrado"), kQty3),
        num("VRPAGOMOBRA", QStringLiteral("Valor Pago"), kQty3),
        str("CDARVPROD", 22).withWidth(22),
    };
}

QList<FieldDef> maoObraZero() {
    return {
        str("CDARVPROD", 20, QStringLiteral("Mão de Obra")),
        str("NMPRODUTO", 50, QStringLiteral("Descrição da Mão de Obra")),
    };
}

QList<FieldDef> salao() {
    return {
        hid(str("CDFILIAL", 4)),
        hid(str("NRORCAEVENTO", 10)),
        hid(fixed("NRSEQORCAEVE", 2)),
        str("CDSALAOEVEN", 3, QStringLiteral("Código")),
        str("NMSALAOEVEN", 50, QStringLiteral("Salão")),
        hid(num("VRCOBRSALAO", QStringLiteral("Valor"), kMoney, kEdit2)),
    };
}

// Starting from salao() keeps the copy's stored fields in step with the hall lines, so a field
// added there appears here as well. The aggregate is appended last and leaves the other positions
// unchanged; halls of 500 and 250 give a TOTALSALAO of 750.
QList<FieldDef> salaoAux() {
    QList<FieldDef> list = salao();
    list.append(
        FieldDef::aggregate(QStringLiteral("TOTALSALAO"), QStringLiteral("SUM(VRCOBRSALAO)")));
    return list;
}

QList<FieldDef> obsExt() {
    return {
        str("CDFILIAL", 4),
        str("NRORCAEVENTO", 10),
        // Variable-length here, unlike the other sets' fixed sequence.
        str("NRSEQORCAEVE", 2),
        FieldDef::blob(QStringLiteral("TXOBSEXTOREV")),
    };
}

// The paid value is VRPAGOMAOOBRA here but VRPAGOMOBRA in the labour lines, so code that carries a
// picked record into a line has to name both fields.
QList<FieldDef> pesqProdMao() {
    return {
        str("CDARVPROD", 20, QStringLiteral("Código")).withWidth(20),
        hid(str("CDPRODUTO", 10)),
        hid(str("CDPRODESTO", 10)),
        str("NMPRODUTO", 30, QStringLiteral("Nome")).withWidth(30),
        hid(str("SGUNIDADE", 10)),
        hid(str("CDNVPRODUTO", 1)),
        hid(num("VRITEPREBASE")),
        hid(str("CDGRTOTAPROD", 3)),
        hid(num("VRPAGOMAOOBRA")),
    };
}

QList<FieldDef> pesqProd() {
    return {
        str("CDARVPROD", 20, QStringLiteral("Código")),
        hid(str("CDPRODUTO", 10)),
        hid(str("CDPRODESTO", 10)),
        str("NMPRODUTO", 50, QStringLiteral("Nome")),
        hid(str("SGUNIDADE", 5, QStringLiteral("UN"))),
        hid(str("CDNVPRODUTO", 1)),
        // The price the line gets, shown in the search.
        num("VRITEPREBASE", QStringLiteral("Preço Unitário"), kMoney),
        hid(str("CDGRTOTAPROD", 3)),
        hid(str("CDSALAOEVEN", 3)),
        hid(num("VRPEDESCPRODORC")),
        hid(str("IDTIPOPRODOREV", 1)),
    };
}

// The price is VRCUSTO here, while pesqProd() has it as VRITEPREBASE; code that serves both
// searches has to choose the field by the set it reads.
QList<FieldDef> custoPesqProd() {
    return {
        str("CDARVPROD", 20, QStringLiteral("Código")),
        str("NMPRODUTO", 50, QStringLiteral("Nome")),
        str("SGUNIDADE", 10, QStringLiteral("Un.")),
        num("VRCUSTO", QStringLiteral("Preço"), kMoney),
        hid(str("CDPRODESTO", 10)),
        hid(str("CDPRODUTO", 10)),
        hid(str("CDNVPRODUTO", 1)),
        hid(str("CDGRTOTAPROD", 3)),
        hid(str("CDSALAOEVEN", 3)),
        hid(num("VRPEDESCPRODORC")),
        str("IDTIPOPRODOREV", 1),
    };
}

// The rows are only layout: the field order runs left to right, then down. The price is
// VRITEPREBASE instead of the VRITEMORCEVE of the product lines, and there is no ValorTotal, so
// the line-total hook cannot be attached to this set.
QList<FieldDef> itemPrecoBase() {
    return {
        str("CDFILIAL", 4),        str("NRORCAEVENTO", 10),  str("NRITEMORCEVE", 10),
        str("CDPRODUTO", 10),      num("QTITEMORCEVE"),      num("VRITEPREBASE"),
        num("VRDESCITOREV"),       str("IDITOREVPROD", 1),   str("NROPCAITOREV", 2),
        str("CDGRTOTAPROD", 3),    fixed("NRSEQORCAEVE", 2), str("CDFORNECED", 21),
        num("QTADICORCEVE"),       num("VRACREITOREV"),      str("CDGRUPPRODREL", 10),
        str("CDSUBGRPRODREL", 10), str("CDOPLIBPRORE", 12),  when("DTLIBPRODORE"),
        num("VRPGFORNOREV"),       when("DTPGFORNOREV"),     str("CDARVPROD", 20),
        str("NMPRODUTO", 50),
    };
}

QList<FieldDef> maoObraPrecoBase() {
    return {
        str("CDFILIAL", 4),   str("NRORCAEVENTO", 10), fixed("NRSEQORCAEVE", 2),
        str("NRTURNO", 2),    str("CDPRODUTO", 10),    num("QTPRODMOBRA"),
        num("VRCOBRMOBRA"),   num("VRPAGOMOBRA"),      str("CDGRTOTAPROD", 3),
        str("NMPRODUTO", 50), str("DSTURNO", 20),      str("CDARVPROD", 20),
    };
}

// Code and name have the same names and sizes as in salao(), so a picked hall fits the line
// unchanged. The value does not share its name: the halls part copies VRITEPREBASE into
// VRCOBRSALAO.
QList<FieldDef> pesqSalao() {
    return {
        str("CDSALAOEVEN", 3, QStringLiteral("Código")),
        str("NMSALAOEVEN", 50, QStringLiteral("Salão")),
        // The value the hall line gets, shown in the search.
        num("VRITEPREBASE", QStringLiteral("Valor"), kMoney),
    };
}

QList<FieldDef> tipo() {
    return {
        str("CDTPRECEOREV", 2, QStringLiteral("Código")),
        str("NMTPRECEOREV", 50, QStringLiteral("Nome")),
    };
}

QList<FieldDef> pesqGrupProd() {
    return {str("CDGRUPPROD", 10), str("CDSUBGRPROD", 10), str("NMSUBGRPROD", 40)};
}

QList<FieldDef> valorTot() {
    return {num("VRCUSTO")};
}
QList<FieldDef> verifQtItem() {
    return {num("QTITEMORCEVE")};
}
// The limit is text of up to 5 characters, not a date-time field, so it has to be parsed before
// any time arithmetic.
QList<FieldDef> prazoProd() {
    return {str("HRLIMPRODORE", 5)};
}

} // namespace fields

namespace {

// The hook of one set, its fields found once: it runs for every line each
// time a copy of the lines is made.
DataSet::Hook calcValorTotal(const DataSet& set) {
    // The returned hook captures these positions by value and not the set, so it keeps no
    // reference to it. The positions fit only a set with the same field order, which is why a hook
    // is made separately for each set.
    const int total = set.fieldByName(QStringLiteral("ValorTotal")).index();
    const int qt = set.fieldByName(QStringLiteral("QTITEMORCEVE")).index();
    const int vr = set.fieldByName(QStringLiteral("VRITEMORCEVE")).index();
    const int desc = set.fieldByName(QStringLiteral("VRDESCITOREV")).index();
    const int acre = set.fieldByName(QStringLiteral("VRACREITOREV")).index();
    return [=](DataSet& s) {
        s.field(total).setAsFloat(valorTotal(s.field(qt).asFloat(), s.field(vr).asFloat(),
                                             s.field(desc).asFloat(), s.field(acre).asFloat()));
    };
}

// Number "0000000012" with title "Jantar" gives "0000000012 - Jantar"; with an empty title the
// separator stays at the end. The names are looked up on every call, unlike in calcValorTotal.
void calcNrOrcaDsTitu(DataSet& set) {
    set.fieldByName(QStringLiteral("NRORCADSTITU"))
        .setAsString(set.fieldByName(QStringLiteral("NRORCAEVENTO")).asString() +
                     QStringLiteral(" - ") +
                     set.fieldByName(QStringLiteral("DSTITUORCEVE")).asString());
}

} // namespace

QString fieldText(const DataSet& set, const QString& field) {
    // A set receiving its first record still counts as empty although it has a current record, so
    // isEditing() lets that record be read. Without it, fields just typed into a first line would
    // read as blank.
    if (!set.active() || (set.isEmpty() && !set.isEditing()))
        return QString();
    return set.fieldByName(field).asString();
}

QString fieldText(const DataSet& set, const char* field) {
    return fieldText(set, QString::fromLatin1(field));
}

double fieldNumber(const DataSet& set, const QString& field) {
    // The same test as in fieldText. The 0 returned here cannot be told apart from a null field or
    // a stored 0, so a caller that needs the difference has to ask the field itself.
    if (!set.active() || (set.isEmpty() && !set.isEditing()))
        return 0;
    const auto& f = set.fieldByName(field);
    return f.isNull() ? 0.0 : f.asFloat();
}

FormSets::FormSets() {
    cdsOrcaFesta.onCalcFields = calcNrOrcaDsTitu;
}

// The member initializers have already run when this body starts, so the fields that
// calcValorTotal looks up exist although the sets are not open yet.
ItemSets::ItemSets() {
    cdsItemOrca.onCalcFields = calcValorTotal(cdsItemOrca);
    cdsItemOrcaAux.onCalcFields = calcValorTotal(cdsItemOrcaAux);
    // These indexes order the sums by their group or option code, whatever order they are added
    // in. The names have to match totalizacao() and opcao().
    cdsTotalizacao.setIndexFieldNames(QStringLiteral("CDGRTOTAPROD"));
    cdsOpcao.setIndexFieldNames(QStringLiteral("NROPCAITOREV"));
}

// salaoAux() only defines TOTALSALAO; its calculation is switched on here. cdsSalao has no such
// total, so the sum follows a change in the halls once the lines have been copied into
// cdsSalaoAux, which the halls part does after a post or a delete.
HallSets::HallSets() {
    cdsSalaoAux.setAggregatesActive(true);
}

// The list is kept by hand, so a set added to a group has to be added here too. The pointers are
// borrowed from the groups and can be written through even though the method is const, because
// constness does not reach through reference members.
QList<DataSet*> ScreenSets::all() const {
    return {&form_.cdsOrcaFesta,
            &form_.cdsParamOrca,
            &items_.cdsItemOrca,
            &items_.cdsItemOrcaAux,
            &items_.cdsNrItem,
            &items_.cdsTotalizacao,
            &items_.cdsOpcao,
            &header_.cdsPrecoZero,
            &labour_.cdsMaoObra,
            &labour_.cdsMaoObraAux,
            &header_.cdsMaoObraZero,
            &halls_.cdsSalao,
            &halls_.cdsSalaoAux,
            &form_.cdsObsExt,
            &labour_.cdsPesqProdMao,
            &items_.cdsPesqProd,
            &items_.cdsCustoPesqProd,
            &header_.cdsItemPrecoBase,
            &header_.cdsMaoObraPrecoBase,
            &halls_.cdsPesqSalao,
            &header_.cdsTipo,
            &items_.cdsPesqGrupProd,
            &items_.cdsValorTot,
            &items_.cdsVerifQtItem,
            &items_.cdsPrazoProd};
}

// Work copies are included because they are used before anything fills them: the halls part
// searches cdsSalaoAux for a duplicate code before the first hall is posted.
QList<DataSet*> ScreenSets::createdAtCreation() const {
    return {&items_.cdsTotalizacao,  &items_.cdsOpcao,       &header_.cdsPrecoZero,
            &header_.cdsMaoObraZero, &items_.cdsItemOrca,    &items_.cdsItemOrcaAux,
            &labour_.cdsMaoObra,     &labour_.cdsMaoObraAux, &form_.cdsObsExt,
            &halls_.cdsSalao,        &halls_.cdsSalaoAux};
}

// These are the sets of createdAtCreation() without cdsPrecoZero, cdsMaoObraZero and cdsObsExt.
// Those three keep their contents here, so a caller that wants them cleared has to do it
// separately.
QList<DataSet*> ScreenSets::emptiedForNewHeader() const {
    return {&items_.cdsItemOrca,    &labour_.cdsMaoObra, &items_.cdsItemOrcaAux,
            &labour_.cdsMaoObraAux, &items_.cdsOpcao,    &items_.cdsTotalizacao,
            &halls_.cdsSalaoAux,    &halls_.cdsSalao};
}

// A set listed here must have a CDARVPROD field, since applyProductTreeMask looks it up without
// checking. itemOrcaAux(), maoObraAux() and the two price-base lists also have that field, but
// their sets are left out and get no mask from here.
QList<DataSet*> ScreenSets::withProductTreeMask() const {
    return {&items_.cdsItemOrca,     &header_.cdsPrecoZero,   &labour_.cdsMaoObra,
            &header_.cdsMaoObraZero, &labour_.cdsPesqProdMao, &items_.cdsPesqProd,
            &items_.cdsCustoPesqProd};
}

// Creates without asking whether a set is already open, so it belongs before any packet is loaded;
// emptyForNewHeader is the variant that copes with open sets.
void ScreenSets::createEmptyAtCreation() const {
    for (DataSet* set : createdAtCreation())
        set->createDataSet();
}

void ScreenSets::emptyForNewHeader() const {
    for (DataSet* set : emptiedForNewHeader()) {
        // Either branch leaves the set open with no records: an open one loses its records, a
        // closed one is created. The caller can therefore start inserting lines without knowing
        // which sets were open before.
        if (set->active())
            set->emptyDataSet();
        else
            set->createDataSet();
    }
}

void ScreenSets::applyProductTreeMask(const QString& mask) const {
    // The mask is set on the field, not on stored values, so it can be applied before a set has
    // records, and a later call replaces the earlier mask.
    for (DataSet* set : withProductTreeMask())
        set->fieldByName(QStringLiteral("CDARVPROD")).editMask = mask;
}

} // namespace eventos::screen

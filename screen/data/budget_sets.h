#pragma once
// The record sets of the standard-budget screen: the header and list, the
// parameters, product lines, labour, halls, the observation, their work copies
// and totals, the lists of products and labour without price, and the result
// sets of the server's searches, checks and price-base requests.
//
// Each set has exactly its field list (order, types, sizes, labels, formats);
// packets from the server are matched to it by field name. The calculated
// fields (ValorTotal, NRORCADSTITU) and the hall total TOTALSALAO are wired
// here because every user of the sets relies on them.
#include "platform/dataset/dataset.h"

#include <QList>
#include <QString>

namespace eventos::screen {

using eventos::dataset::DataSet;
using eventos::dataset::FieldDef;

// Field lists, in the order the server delivers and accepts them.
namespace fields {
QList<FieldDef> orcaFesta();
QList<FieldDef> paramOrca();
QList<FieldDef> itemOrca();
QList<FieldDef> itemOrcaAux();
QList<FieldDef> nrItem();
QList<FieldDef> totalizacao();
QList<FieldDef> opcao();
QList<FieldDef> precoZero();
QList<FieldDef> maoObra();
QList<FieldDef> maoObraAux();
QList<FieldDef> maoObraZero();
QList<FieldDef> salao();
QList<FieldDef> salaoAux();
QList<FieldDef> obsExt();
QList<FieldDef> pesqProdMao();
QList<FieldDef> pesqProd();
QList<FieldDef> custoPesqProd();
QList<FieldDef> itemPrecoBase();
QList<FieldDef> maoObraPrecoBase();
QList<FieldDef> pesqSalao();
QList<FieldDef> tipo();
QList<FieldDef> pesqGrupProd();
QList<FieldDef> valorTot();
QList<FieldDef> verifQtItem();
QList<FieldDef> prazoProd();
} // namespace fields

// Line total of a product line, nulls counting as 0: the unit price is rounded
// to cents first, quantity times price minus discount plus surcharge is then
// worked in extended precision and rounded to cents. The reserve quantity does
// not enter it.
double valorTotal(double quantidade, double vrUnitario, double vrDesconto, double vrAcrescimo);

// Every set of the screen, owned by it.
class BudgetSets {
  public:
    BudgetSets();
    BudgetSets(const BudgetSets&) = delete;
    BudgetSets& operator=(const BudgetSets&) = delete;

    // Header and list (master set) and the budget parameters.
    DataSet cdsOrcaFesta{QStringLiteral("cdsOrcaFesta"), fields::orcaFesta()};
    DataSet cdsParamOrca{QStringLiteral("cdsParamOrca"), fields::paramOrca()};
    // Product lines, their work copies and totals.
    DataSet cdsItemOrca{QStringLiteral("cdsItemOrca"), fields::itemOrca()};
    DataSet cdsItemOrcaAux{QStringLiteral("cdsItemOrcaAux"), fields::itemOrcaAux()};
    DataSet cdsNrItem{QStringLiteral("cdsNrItem"), fields::nrItem()};
    DataSet cdsTotalizacao{QStringLiteral("cdsTotalizacao"), fields::totalizacao()};
    DataSet cdsOpcao{QStringLiteral("cdsOpcao"), fields::opcao()};
    DataSet cdsPrecoZero{QStringLiteral("cdsPrecoZero"), fields::precoZero()};
    // Labour lines and their work copy.
    DataSet cdsMaoObra{QStringLiteral("cdsMaoObra"), fields::maoObra()};
    DataSet cdsMaoObraAux{QStringLiteral("cdsMaoObraAux"), fields::maoObraAux()};
    DataSet cdsMaoObraZero{QStringLiteral("cdsMaoObraZero"), fields::maoObraZero()};
    // Halls and their copy with the hall total.
    DataSet cdsSalao{QStringLiteral("cdsSalao"), fields::salao()};
    DataSet cdsSalaoAux{QStringLiteral("cdsSalaoAux"), fields::salaoAux()};
    // External observation (rich text).
    DataSet cdsObsExt{QStringLiteral("cdsObsExt"), fields::obsExt()};
    // Search lists.
    DataSet cdsPesqProdMao{QStringLiteral("cdsPesqProdMao"), fields::pesqProdMao()};
    DataSet cdsPesqProd{QStringLiteral("cdsPesqProd"), fields::pesqProd()};
    DataSet cdsCustoPesqProd{QStringLiteral("cdsCustoPesqProd"), fields::custoPesqProd()};
    // Results of price-base requests, searches and checks.
    DataSet cdsItemPrecoBase{QStringLiteral("cdsItemPrecoBase"), fields::itemPrecoBase()};
    DataSet cdsMaoObraPrecoBase{QStringLiteral("cdsMaoObraPrecoBase"), fields::maoObraPrecoBase()};
    DataSet cdsPesqSalao{QStringLiteral("cdsPesqSalao"), fields::pesqSalao()};
    DataSet cdsTipo{QStringLiteral("cdsTipo"), fields::tipo()};
    DataSet cdsPesqGrupProd{QStringLiteral("cdsPesqGrupProd"), fields::pesqGrupProd()};
    DataSet cdsValorTot{QStringLiteral("cdsValorTot"), fields::valorTot()};
    DataSet cdsVerifQtItem{QStringLiteral("cdsVerifQtItem"), fields::verifQtItem()};
    DataSet cdsPrazoProd{QStringLiteral("cdsPrazoProd"), fields::prazoProd()};

    // The sets that exist empty from the screen's creation on; every other set
    // opens with the first packet assigned to it.
    void createEmptyAtCreation();
    // A new header starts with no lines, labour, halls or totals.
    void emptyForNewHeader();
    // The product-tree code mask on every CDARVPROD a user types or picks.
    void applyProductTreeMask(const QString& mask);

    QList<DataSet*> all();
    // The sets created empty at creation, in the order they are created.
    QList<DataSet*> createdAtCreation();
    QList<DataSet*> emptiedForNewHeader();
    QList<DataSet*> withProductTreeMask();
};

} // namespace eventos::screen

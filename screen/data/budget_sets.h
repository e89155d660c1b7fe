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

// Field lists, in the order the server delivers and accepts them.
namespace fields {
QList<dataset::FieldDef> orcaFesta();
QList<dataset::FieldDef> paramOrca();
QList<dataset::FieldDef> itemOrca();
QList<dataset::FieldDef> itemOrcaAux();
QList<dataset::FieldDef> nrItem();
QList<dataset::FieldDef> totalizacao();
QList<dataset::FieldDef> opcao();
QList<dataset::FieldDef> precoZero();
QList<dataset::FieldDef> maoObra();
QList<dataset::FieldDef> maoObraAux();
QList<dataset::FieldDef> maoObraZero();
QList<dataset::FieldDef> salao();
QList<dataset::FieldDef> salaoAux();
QList<dataset::FieldDef> obsExt();
QList<dataset::FieldDef> pesqProdMao();
QList<dataset::FieldDef> pesqProd();
QList<dataset::FieldDef> custoPesqProd();
QList<dataset::FieldDef> itemPrecoBase();
QList<dataset::FieldDef> maoObraPrecoBase();
QList<dataset::FieldDef> pesqSalao();
QList<dataset::FieldDef> tipo();
QList<dataset::FieldDef> pesqGrupProd();
QList<dataset::FieldDef> valorTot();
QList<dataset::FieldDef> verifQtItem();
QList<dataset::FieldDef> prazoProd();
} // namespace fields

// Line total of a product line, nulls counting as 0: the unit price is rounded
// to cents first, quantity times price minus discount plus surcharge is then
// worked in extended precision and rounded to cents. The reserve quantity does
// not enter it.
double valorTotal(double quantidade, double vrUnitario, double vrDesconto, double vrAcrescimo);

// The current record's field as text; "" when there is none (a closed set,
// or an empty one that is not inserting a record).
QString fieldText(const dataset::DataSet& set, const QString& field);
QString fieldText(const dataset::DataSet& set, const char* field);
// The same as a number; 0 when there is none or the field is null.
double fieldNumber(const dataset::DataSet& set, const QString& field);

// The sets of each subsystem. Every part of the screen owns its group; a
// bundle of all groups (BudgetSets) serves code that builds packets outside a
// screen.

// Header and list (master set), the budget parameters and the observation:
// the form's own.
struct FormSets {
    FormSets();
    dataset::DataSet cdsOrcaFesta{QStringLiteral("cdsOrcaFesta"), fields::orcaFesta()};
    dataset::DataSet cdsParamOrca{QStringLiteral("cdsParamOrca"), fields::paramOrca()};
    // External observation (rich text).
    dataset::DataSet cdsObsExt{QStringLiteral("cdsObsExt"), fields::obsExt()};
};

// Receipt types, the price-base requests of a re-pricing and the products and
// labour found without price.
struct HeaderSets {
    dataset::DataSet cdsTipo{QStringLiteral("cdsTipo"), fields::tipo()};
    dataset::DataSet cdsItemPrecoBase{QStringLiteral("cdsItemPrecoBase"), fields::itemPrecoBase()};
    dataset::DataSet cdsMaoObraPrecoBase{QStringLiteral("cdsMaoObraPrecoBase"),
                                         fields::maoObraPrecoBase()};
    dataset::DataSet cdsPrecoZero{QStringLiteral("cdsPrecoZero"), fields::precoZero()};
    dataset::DataSet cdsMaoObraZero{QStringLiteral("cdsMaoObraZero"), fields::maoObraZero()};
};

// Product lines, their work copy, numbering, sums, searches and checks.
struct ItemSets {
    ItemSets();
    dataset::DataSet cdsItemOrca{QStringLiteral("cdsItemOrca"), fields::itemOrca()};
    dataset::DataSet cdsItemOrcaAux{QStringLiteral("cdsItemOrcaAux"), fields::itemOrcaAux()};
    dataset::DataSet cdsNrItem{QStringLiteral("cdsNrItem"), fields::nrItem()};
    dataset::DataSet cdsTotalizacao{QStringLiteral("cdsTotalizacao"), fields::totalizacao()};
    dataset::DataSet cdsOpcao{QStringLiteral("cdsOpcao"), fields::opcao()};
    dataset::DataSet cdsPesqProd{QStringLiteral("cdsPesqProd"), fields::pesqProd()};
    dataset::DataSet cdsCustoPesqProd{QStringLiteral("cdsCustoPesqProd"), fields::custoPesqProd()};
    dataset::DataSet cdsPesqGrupProd{QStringLiteral("cdsPesqGrupProd"), fields::pesqGrupProd()};
    dataset::DataSet cdsValorTot{QStringLiteral("cdsValorTot"), fields::valorTot()};
    dataset::DataSet cdsVerifQtItem{QStringLiteral("cdsVerifQtItem"), fields::verifQtItem()};
    dataset::DataSet cdsPrazoProd{QStringLiteral("cdsPrazoProd"), fields::prazoProd()};
};

// Labour lines, their work copy and the labour search.
struct LabourSets {
    dataset::DataSet cdsMaoObra{QStringLiteral("cdsMaoObra"), fields::maoObra()};
    dataset::DataSet cdsMaoObraAux{QStringLiteral("cdsMaoObraAux"), fields::maoObraAux()};
    dataset::DataSet cdsPesqProdMao{QStringLiteral("cdsPesqProdMao"), fields::pesqProdMao()};
};

// Halls, their copy with the hall total and the hall search.
struct HallSets {
    HallSets();
    dataset::DataSet cdsSalao{QStringLiteral("cdsSalao"), fields::salao()};
    dataset::DataSet cdsSalaoAux{QStringLiteral("cdsSalaoAux"), fields::salaoAux()};
    dataset::DataSet cdsPesqSalao{QStringLiteral("cdsPesqSalao"), fields::pesqSalao()};
};

// The groups of one screen seen together: what is created at the screen's
// creation, emptied for a new header and masked as product-tree codes.
class ScreenSets {
  public:
    ScreenSets(FormSets& form, HeaderSets& header, ItemSets& items, LabourSets& labour,
               HallSets& halls)
        : form_(form), header_(header), items_(items), labour_(labour), halls_(halls) {}

    // The sets that exist empty from the screen's creation on; every other set
    // opens with the first packet assigned to it.
    void createEmptyAtCreation() const;
    // A new header starts with no lines, labour, halls or totals.
    void emptyForNewHeader() const;
    // The product-tree code mask on every CDARVPROD a user types or picks.
    void applyProductTreeMask(const QString& mask) const;

    QList<dataset::DataSet*> all() const;
    // The sets created empty at creation, in the order they are created.
    QList<dataset::DataSet*> createdAtCreation() const;
    QList<dataset::DataSet*> emptiedForNewHeader() const;
    QList<dataset::DataSet*> withProductTreeMask() const;

  private:
    FormSets& form_;
    HeaderSets& header_;
    ItemSets& items_;
    LabourSets& labour_;
    HallSets& halls_;
};

// Every set of the screen in one bundle, outside a screen.
struct BudgetSets : FormSets, HeaderSets, ItemSets, LabourSets, HallSets {
    BudgetSets() = default;
    BudgetSets(const BudgetSets&) = delete;
    BudgetSets& operator=(const BudgetSets&) = delete;

    ScreenSets view() { return ScreenSets(*this, *this, *this, *this, *this); }
    void createEmptyAtCreation() { view().createEmptyAtCreation(); }
    void emptyForNewHeader() { view().emptyForNewHeader(); }
    void applyProductTreeMask(const QString& mask) { view().applyProductTreeMask(mask); }
    QList<dataset::DataSet*> all() { return view().all(); }
    QList<dataset::DataSet*> createdAtCreation() { return view().createdAtCreation(); }
    QList<dataset::DataSet*> emptiedForNewHeader() { return view().emptiedForNewHeader(); }
    QList<dataset::DataSet*> withProductTreeMask() { return view().withProductTreeMask(); }
};

} // namespace eventos::screen

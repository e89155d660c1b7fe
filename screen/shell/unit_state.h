#pragma once
// The unit-wide state of the standard-budget screen: one copy per loaded
// module, outliving the screen. Other subsystems set flags here that the next
// one consumes (the filter due, a re-pricing agreed, the line to find again).
#include "filter_dialog/filtro.h"

#include <QPointer>
#include <QString>

#include <array>

namespace eventos::screen {

class TfrmLancPadrao;

struct UnitState {
    QPointer<TfrmLancPadrao> frmLancPadrao;
    bool boStCriado = false;    // the screen exists
    bool boFiltro = false;      // the next focus of the list opens the filter dialog
    bool boAlteraPreco = false; // re-price the items on the next confirmation
    bool boReposiciona = false; // the Itens page finds stReposArvProd again
    bool boP = false;           // the labour-product check runs from the grid's column exit
    QString stPrecoBase;        // price-base code when its field was entered
    QString stFilial;           // the screen's branch
    QString stNrItem;           // number of the next product line
    QString stReposArvProd;     // product-tree code of the last posted product line
    QString stAuxVrCobrado;     // labour charged value read at confirmation
    QString stLocArvProd;       // product-tree code of the last posted labour line
    QString stAltQtde;          // "S"/"N": give every item the new guest count
    eventos::filter::TFiltro Filtro;
    // Booleans as the server reads them: bost[false] == "", bost[true] == "T".
    const std::array<QString, 2> bost{QString(), QStringLiteral("T")};
};

UnitState& unit();
// Back to the state of a freshly loaded module (module unload, tests).
void resetUnitState();

} // namespace eventos::screen

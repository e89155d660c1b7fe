#pragma once
// CriaFiltroOrcPadrao: the filter dialog of the budget list (ORE03301).
#include "screen/shell/unit_state.h"

namespace eventos::filter {

// Shows the dialog modally on the given filter; true when the user confirmed
// (the dialog has then written its choice into filtro).
bool CriaFiltroOrcPadrao(eventos::screen::TFiltro& filtro);

}  // namespace eventos::filter

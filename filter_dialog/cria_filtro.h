#pragma once
// CriaFiltroOrcPadrao: the filter dialog of the budget list (ORE03301).
#include "filter_dialog/filtro.h"

namespace eventos::filter {

// Shows the dialog modally on the given filter, under the hourglass while it
// is being built, and waits until it closes. True when the user confirmed (the
// dialog has then written its choice into filtro); a cancel leaves filtro as
// it was.
bool CriaFiltroOrcPadrao(eventos::filter::TFiltro& filtro);

// The outcome of the last dialog, readable after it has closed and released
// itself until it is shown again: 1 confirmed, 2 cancelled, 0 none yet.
int FiltroModalResult();
bool FiltroConfirmado();

} // namespace eventos::filter

#pragma once
// TfrmFiltro — "Filtro do Orçamento Padrão" (ORE03301).
#include "platform/widgets/frmfiltropadrao.h"
#include "screen/shell/unit_state.h"

#include "platform/client/messages.h"

namespace eventos::filter {

class TfrmFiltro : public eventos::widgets::TfrmFiltroPadrao {
    Q_OBJECT
public:
    TfrmFiltro(eventos::screen::TFiltro& filtro, QWidget* parent = nullptr);
    eventos::client::TMessages msgPadrao;

private:
    eventos::screen::TFiltro& filtro_;
};

}  // namespace eventos::filter

#include "filter_dialog/frm_filtro.h"

#include "contracts/message_catalogue.h"
#include "filter_dialog/cria_filtro.h"

#include <QApplication>

namespace eventos::filter {

TfrmFiltro::TfrmFiltro(eventos::screen::TFiltro& filtro, QWidget* parent)
    : eventos::widgets::TfrmFiltroPadrao(QStringLiteral("ORE03301"), parent), filtro_(filtro) {
    setObjectName(QStringLiteral("frmFiltro"));
    setWindowTitle(QStringLiteral("Filtro do Orçamento Padrão"));
    msgPadrao.setLines(eventos::contracts::filtroMessageLines());
}

bool CriaFiltroOrcPadrao(eventos::screen::TFiltro& filtro) {
    TfrmFiltro dialog(filtro, QApplication::activeWindow());
    dialog.exec();
    return dialog.ModalResult() == 1;
}

}  // namespace eventos::filter

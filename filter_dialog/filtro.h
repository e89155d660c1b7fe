#pragma once
// The filter of the standard-budget list, shared by the filter dialog that
// fills it and the screen that keeps it between openings.
#include <QString>

namespace eventos::filter {

// The filter of the budget list. The filter dialog writes the guest range and
// the type choices when confirmed; the filter command stamps the branch.
struct TQuantidade {
    bool Todos = false; // no guest range (the lower bound was left empty)
    QString De;         // bounds as typed, digits
    QString Ate;
};
struct TServico {
    bool Todos = false;
    QString Lista; // codes as the list pick returns them ("001,003")
};
struct TEvento {
    bool Todos = false;
    QString Lista;
};
struct TFiltro {
    TQuantidade Quantidade;
    TServico Servico;
    TEvento Evento;
    QString Filial; // the branch current when the dialog was last opened
};

} // namespace eventos::filter

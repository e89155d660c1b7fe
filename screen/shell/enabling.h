#pragma once
// Which commands the screen offers in each mode: a pure function of the header
// set's state, the list, the page on show and the emptiness of the details, so
// the rules can be read (and tested) as the table they are.
#include "platform/dataset/dataset.h"

namespace eventos::screen {

enum class Page { List, Header, Itens, MaoObra, DadosAdic, Observacao };

struct EnablingInputs {
    eventos::dataset::State header = eventos::dataset::State::Inactive;
    bool hasList = false; // cdsOrcaFesta holds at least one budget
    Page page = Page::List;
    bool itemsEmpty = true;
    bool labourEmpty = true;
    bool hallsEmpty = true;
    bool obsHasText = false; // the observation editor holds visible text
};

struct CommandEnabling {
    bool insert = false;
    bool edit = false;
    bool remove = false;
    bool search = false;
    bool refresh = false;
    bool filter = false;
    bool params = false;
    bool spreadHall = false; // spbConsSalPreItens
    bool print = false;      // sbtImprimir: the budget shown, as the customer receives it
    bool copyAsNew = false;  // sbtCopiarNovo: a new budget from the one shown
    friend bool operator==(const CommandEnabling&, const CommandEnabling&) = default;
};

CommandEnabling computeEnabling(const EnablingInputs& in);

} // namespace eventos::screen

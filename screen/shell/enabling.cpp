#include "screen/shell/enabling.h"

namespace eventos::screen {

using eventos::dataset::State;

CommandEnabling computeEnabling(const EnablingInputs& in) {
    const bool idle = in.header != State::Edit && in.header != State::Insert;
    // An inactive header set (the list not fetched yet) is not browsing.
    const bool browsing = in.header == State::Browse;
    const bool idleWithList = idle && in.hasList;

    bool pageHasSomething = false;
    switch (in.page) {
    case Page::List:
    case Page::Header:
        pageHasSomething = true;
        break;
    case Page::Itens:
        pageHasSomething = !in.itemsEmpty;
        break;
    case Page::MaoObra:
        pageHasSomething = !in.labourEmpty;
        break;
    case Page::DadosAdic:
        pageHasSomething = !in.hallsEmpty;
        break;
    case Page::Observacao:
        pageHasSomething = in.obsHasText;
        break;
    }

    CommandEnabling out;
    out.insert = idleWithList || (browsing && in.page != Page::Observacao) ||
                 (in.page == Page::Observacao && in.obsHasText);
    out.edit = idleWithList && pageHasSomething;
    out.remove = out.edit;
    out.search = idleWithList && in.page != Page::Observacao;
    out.refresh = idleWithList;
    out.filter = idle;
    out.params = idleWithList;
    out.spreadHall = out.edit && in.page == Page::Itens;
    // Both work on the stored budget: nothing typed and unconfirmed.
    out.print = browsing && in.hasList;
    out.copyAsNew = out.print;
    return out;
}

} // namespace eventos::screen

// Which commands the screen offers, as the table over the header's state, the
// list, the page on show and the details' emptiness.
#include "screen/shell/enabling.h"

#include <gtest/gtest.h>

using namespace eventos::screen;
using eventos::dataset::State;

namespace {
struct Case {
    const char* name;
    EnablingInputs in;
    CommandEnabling out; // insert, edit, remove, search, refresh, filter, params, spread
};

EnablingInputs inputs(State s, bool list, Page p, bool items = true, bool labour = true,
                      bool halls = true, bool obs = false) {
    return {s, list, p, items, labour, halls, obs};
}
CommandEnabling on(bool ins, bool ed, bool srch, bool refr, bool filt, bool par, bool spread) {
    return {ins, ed, ed, srch, refr, filt, par, spread};
}
} // namespace

TEST(CommandEnabling, TableOverHeaderStateListPageAndDetails) {
    const Case cases[] = {
        {"created, list not fetched", inputs(State::Inactive, false, Page::List),
         on(false, false, false, false, true, false, false)},
        {"empty list, list page", inputs(State::Browse, false, Page::List),
         on(true, false, false, false, true, false, false)},
        {"empty list, header page", inputs(State::Browse, false, Page::Header),
         on(true, false, false, false, true, false, false)},
        {"list, list page", inputs(State::Browse, true, Page::List),
         on(true, true, true, true, true, true, false)},
        {"list, header page", inputs(State::Browse, true, Page::Header),
         on(true, true, true, true, true, true, false)},
        {"list, Itens without lines", inputs(State::Browse, true, Page::Itens),
         on(true, false, true, true, true, true, false)},
        {"list, Itens with lines", inputs(State::Browse, true, Page::Itens, false),
         on(true, true, true, true, true, true, true)},
        {"list, Mão de Obra without labour", inputs(State::Browse, true, Page::MaoObra),
         on(true, false, true, true, true, true, false)},
        {"list, Mão de Obra with labour", inputs(State::Browse, true, Page::MaoObra, true, false),
         on(true, true, true, true, true, true, false)},
        {"list, Dados Adicionais with halls",
         inputs(State::Browse, true, Page::DadosAdic, true, true, false),
         on(true, true, true, true, true, true, false)},
        {"list, Dados Adicionais without halls", inputs(State::Browse, true, Page::DadosAdic),
         on(true, false, true, true, true, true, false)},
        {"list, observation empty", inputs(State::Browse, true, Page::Observacao),
         on(true, false, false, true, true, true, false)},
        {"list, observation with text",
         inputs(State::Browse, true, Page::Observacao, true, true, true, true),
         on(true, true, false, true, true, true, false)},
        {"editing, list page", inputs(State::Edit, true, Page::List),
         on(false, false, false, false, false, false, false)},
        {"editing, Itens with lines", inputs(State::Edit, true, Page::Itens, false),
         on(false, false, false, false, false, false, false)},
        {"editing, observation empty", inputs(State::Edit, true, Page::Observacao),
         on(false, false, false, false, false, false, false)},
        {"editing, observation with text",
         inputs(State::Edit, true, Page::Observacao, true, true, true, true),
         on(true, false, false, false, false, false, false)},
        {"inserting, header page", inputs(State::Insert, false, Page::Header),
         on(false, false, false, false, false, false, false)},
        {"inserting, observation with text",
         inputs(State::Insert, false, Page::Observacao, true, true, true, true),
         on(true, false, false, false, false, false, false)},
    };
    for (const Case& c : cases) {
        const CommandEnabling got = computeEnabling(c.in);
        EXPECT_EQ(c.out.insert, got.insert) << c.name << ": insert";
        EXPECT_EQ(c.out.edit, got.edit) << c.name << ": edit";
        EXPECT_EQ(c.out.remove, got.remove) << c.name << ": delete";
        EXPECT_EQ(c.out.search, got.search) << c.name << ": search";
        EXPECT_EQ(c.out.refresh, got.refresh) << c.name << ": refresh";
        EXPECT_EQ(c.out.filter, got.filter) << c.name << ": filter";
        EXPECT_EQ(c.out.params, got.params) << c.name << ": parameters";
        EXPECT_EQ(c.out.spreadHall, got.spreadHall) << c.name << ": spread hall value";
    }
}

// Which commands the screen offers, as the table over the header's state, the
// list, the page on show and the details' emptiness.
#include "screen/shell/enabling.h"

#include <gtest/gtest.h>

using namespace eventos::screen;
using eventos::dataset::State;

namespace {
// Inputs not named keep their defaults: no list, the list page, every detail
// empty, no observation text. Commands not named are disabled.
struct Case {
    // Printed in front of the command's name when a comparison fails, so it has to tell the row
    // apart from its neighbours.
    const char* name;
    // A row names only what differs from the defaults. Changing a default in EnablingInputs
    // therefore silently changes the meaning of every row that leaves that input out.
    EnablingInputs in{};
    // Holds the full expected answer: a command left out is asserted to be off, not ignored.
    CommandEnabling out{};
};
} // namespace

// Without a fetched list only the filter is offered, and an empty list adds insert. With a list,
// insert, refresh, filter and parameters are on for every page; edit and delete also need content
// on a detail page, while the list and header pages need none. Search is off on the observation
// page. Spreading the hall value needs the Itens page with lines. During Edit or Insert everything
// is off, except insert on an observation that has text.
TEST(CommandEnabling, TableOverHeaderStateListPageAndDetails) {
    // Designated initialisers must follow the order in which the members are declared, so a new
    // input or command goes into a row at its declared place. Rows come in pairs where emptiness
    // matters: Itens, labour, halls and observation each appear once empty and once filled, so a
    // rule that ignores the details fails on one row of the pair.
    const Case cases[] = {
        {.name = "created, list not fetched",
         .in = {.header = State::Inactive, .page = Page::List},
         .out = {.filter = true}},
        {.name = "empty list, list page",
         .in = {.header = State::Browse, .page = Page::List},
         .out = {.insert = true, .filter = true}},
        {.name = "empty list, header page",
         .in = {.header = State::Browse, .page = Page::Header},
         .out = {.insert = true, .filter = true}},
        {.name = "list, list page",
         .in = {.header = State::Browse, .hasList = true, .page = Page::List},
         .out = {.insert = true,
                 .edit = true,
                 .remove = true,
                 .search = true,
                 .refresh = true,
                 .filter = true,
                 .params = true}},
        {.name = "list, header page",
         .in = {.header = State::Browse, .hasList = true, .page = Page::Header},
         .out = {.insert = true,
                 .edit = true,
                 .remove = true,
                 .search = true,
                 .refresh = true,
                 .filter = true,
                 .params = true}},
        {.name = "list, Itens without lines",
         .in = {.header = State::Browse, .hasList = true, .page = Page::Itens},
         .out = {.insert = true, .search = true, .refresh = true, .filter = true, .params = true}},
        {.name = "list, Itens with lines",
         .in = {.header = State::Browse, .hasList = true, .page = Page::Itens, .itemsEmpty = false},
         .out = {.insert = true,
                 .edit = true,
                 .remove = true,
                 .search = true,
                 .refresh = true,
                 .filter = true,
                 .params = true,
                 .spreadHall = true}},
        {.name = "list, Mão de Obra without labour",
         .in = {.header = State::Browse, .hasList = true, .page = Page::MaoObra},
         .out = {.insert = true, .search = true, .refresh = true, .filter = true, .params = true}},
        {.name = "list, Mão de Obra with labour",
         .in = {.header = State::Browse,
                .hasList = true,
                .page = Page::MaoObra,
                .labourEmpty = false},
         .out = {.insert = true,
                 .edit = true,
                 .remove = true,
                 .search = true,
                 .refresh = true,
                 .filter = true,
                 .params = true}},
        {.name = "list, Dados Adicionais with halls",
         .in = {.header = State::Browse,
                .hasList = true,
                .page = Page::DadosAdic,
                .hallsEmpty = false},
         .out = {.insert = true,
                 .edit = true,
                 .remove = true,
                 .search = true,
                 .refresh = true,
                 .filter = true,
                 .params = true}},
        {.name = "list, Dados Adicionais without halls",
         .in = {.header = State::Browse, .hasList = true, .page = Page::DadosAdic},
         .out = {.insert = true, .search = true, .refresh = true, .filter = true, .params = true}},
        {.name = "list, observation empty",
         .in = {.header = State::Browse, .hasList = true, .page = Page::Observacao},
         .out = {.insert = true, .refresh = true, .filter = true, .params = true}},
        {.name = "list, observation with text",
         .in = {.header = State::Browse,
                .hasList = true,
                .page = Page::Observacao,
                .obsHasText = true},
         .out = {.insert = true,
                 .edit = true,
                 .remove = true,
                 .refresh = true,
                 .filter = true,
                 .params = true}},
        {.name = "editing, list page",
         .in = {.header = State::Edit, .hasList = true, .page = Page::List},
         .out = {}},
        {.name = "editing, Itens with lines",
         .in = {.header = State::Edit, .hasList = true, .page = Page::Itens, .itemsEmpty = false},
         .out = {}},
        {.name = "editing, observation empty",
         .in = {.header = State::Edit, .hasList = true, .page = Page::Observacao},
         .out = {}},
        {.name = "editing, observation with text",
         .in =
             {.header = State::Edit, .hasList = true, .page = Page::Observacao, .obsHasText = true},
         .out = {.insert = true}},
        {.name = "inserting, header page",
         .in = {.header = State::Insert, .page = Page::Header},
         .out = {}},
        {.name = "inserting, observation with text",
         .in = {.header = State::Insert, .page = Page::Observacao, .obsHasText = true},
         .out = {.insert = true}},
    };
    // Failures are EXPECTs, so one wrong rule still lets the remaining rows run and shows how far
    // a change reaches.
    for (const Case& c : cases) {
        // The answer depends on the input struct alone, which is why the whole table runs without
        // a screen, a server or open sets.
        const CommandEnabling got = computeEnabling(c.in);
        // Commands are compared one by one so that a failure names the command as well as the row.
        // A member added to CommandEnabling needs its own line here, otherwise its expected value
        // in the table is never looked at.
        EXPECT_EQ(c.out.insert, got.insert) << c.name << ": insert";
        EXPECT_EQ(c.out.edit, got.edit) << c.name << ": edit";
        EXPECT_EQ(c.out.remove, got.remove) << c.name << ": delete";
        EXPECT_EQ(c.out.search, got.search) << c.name << ": search";
        EXPECT_EQ(c.out.refresh, got.refresh) << c.name << ": refresh";
        EXPECT_EQ(c.out.filter, got.filter) << c.name << ": filter";
        EXPECT_EQ(c.out.params, got.params) << c.name << ": parameters";
        // True in a single row, the one with lines on the Itens page in Browse. The spread tests
        // start on that page for this reason, since the action has to be enabled before it can be
        // triggered.
        EXPECT_EQ(c.out.spreadHall, got.spreadHall) << c.name << ": spread hall value";
    }
}

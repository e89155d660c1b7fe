#pragma once
// The two summaries beside the item grid: the value of the budget per
// totalisation group and per option.
#include "platform/dataset/dataset.h"

namespace eventos::screen {

// Empties both summary sets and fills them from the visible lines of linhas
// (ValorTotal, CDGRTOTAPROD, NROPCAITOREV). Every line counts in its
// totalisation group, whatever its option; a line without option belongs to
// every option, so each option holds its own lines plus all common lines, and
// with no line carrying an option there is no option record at all. Groups and
// options are told apart without regard to case. Both sets' controls stay
// quiet meanwhile and are refreshed at the end, also when a record fails to
// post (the sets then keep what was written before the failure).
void SomaTotalizacaoEOpcao(const dataset::DataSet& linhas, dataset::DataSet& totalizacao,
                           dataset::DataSet& opcao);

} // namespace eventos::screen

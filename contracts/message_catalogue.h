#pragma once
// The message tables of the standard-budget forms: every text the entry screen
// and the filter dialog show is fetched by key from these lines ("KEY|TEXT",
// in the order the forms were designed with), and the empty-list texts of the
// entry screen's search buttons.
#include "platform/client/messages.h"

#include <QString>
#include <QStringList>

namespace eventos::contracts {

// msgPadrao of TfrmLancPadrao (58 lines).
const QStringList& lancPadraoMessageLines();
// msgPadrao of TfrmFiltro (9 lines).
const QStringList& filtroMessageLines();

// A search-dialog title that carries the text to show when nothing can be
// picked: the title key's text, "|", the empty-list key's text, no blanks.
QString searchTitle(const eventos::client::TMessages& table, const QString& titleKey,
                    const QString& emptyKey);

// EmptyError texts of the entry screen's search buttons.
namespace empty_error {
inline const QString tpEvento = QStringLiteral("Não há Tipo de Evento cadastrado.");
inline const QString tpServ = QStringLiteral("Não há Tipo de Serviço cadastrado.");
inline const QString tipoRecebimento = QStringLiteral("Não há Tipo de Recebimento cadastrado.");
inline const QString precoBase = QStringLiteral("Não há preço base cadastrado.");
inline const QString filial = QStringLiteral("Não há filial cadastrada.");
} // namespace empty_error

} // namespace eventos::contracts

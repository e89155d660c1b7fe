#include "platform/client/messages.h"

#include "platform/client/abort.h"
#include "platform/client/uiservices.h"

namespace eventos::client {

TMessages::TMessages(const QStringList& lines) {
    setLines(lines);
}

void TMessages::setLines(const QStringList& lines) {
    QList<std::pair<QString, QString>> entries;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const int bar = line.indexOf(QLatin1Char('|'));
        if (bar <= 0)
            throw ProgrammingError(
                QStringLiteral("Linha da tabela de mensagens sem chave: \"%1\"").arg(line));
        const QString key = line.left(bar).trimmed();
        // The text is kept exactly: some end with a blank, some hold a bar.
        const QString text = line.mid(bar + 1);
        for (const auto& e : entries)
            if (e.first == key)
                throw ProgrammingError(
                    QStringLiteral("Chave repetida na tabela de mensagens: %1").arg(key));
        entries.append({key, text});
    }
    lines_ = lines;
    entries_ = std::move(entries);
}

bool TMessages::contains(const QString& key) const {
    for (const auto& e : entries_)
        if (e.first == key)
            return true;
    return false;
}

QString TMessages::Msg(const QString& key) const {
    for (const auto& e : entries_)
        if (e.first == key)
            return e.second;
    throw ProgrammingError(QStringLiteral("Mensagem não cadastrada na tabela: %1").arg(key));
}

int TMessages::ShowMsg(const QString& key, DialogType type, QList<Button> buttons,
                       int /*helpContext*/) const {
    return ui().question(Msg(key), type, buttons);
}

int TMessages::ShowMsgAlert(const QString& key, DialogType type, const QStringList& captionKeys,
                            int /*helpContext*/) const {
    // Every text is fetched before the box shows, so a missing caption key is
    // reported as such and not as a box with a blank button.
    const QString text = Msg(key);
    QStringList captions;
    for (const QString& captionKey : captionKeys)
        captions.append(Msg(captionKey));
    const int result = ui().choice(text, type, captions);
    if (result >= mrFirstCaption && result < mrFirstCaption + captions.size())
        return result;
    return mrNone;
}

} // namespace eventos::client

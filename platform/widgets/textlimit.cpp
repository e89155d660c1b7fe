#include "platform/widgets/textlimit.h"

#include "platform/dataset/packet.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace eventos::widgets {

using eventos::dataset::textLength;

namespace {

bool endsWithPair(const QString& text, qsizetype at) {
    return at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate();
}

// The limit as a validator, the one place every change of a line edit's text
// passes (typing, paste, drop, input method, setText), and as a key filter, so
// that a refused key is no change at all: no textEdited, undo kept.
class CharacterLimit : public QValidator {
  public:
    CharacterLimit(QLineEdit* edit, int limit) : QValidator(edit), limit_(limit) {
        edit->installEventFilter(this);
        // A text the limit cut is set anew, which QLineEdit takes for
        // unmodified (and its undo history is gone): the user's change it
        // still is.
        connect(edit, &QLineEdit::textEdited, this, [this, edit] {
            if (cut_)
                edit->setModified(true);
        });
        connect(edit, &QLineEdit::textChanged, this, [this] { cut_ = false; });
    }
    int limit() const { return limit_; }
    void setLimit(int limit) { limit_ = limit; }

    State validate(QString& input, int& pos) const override {
        qsizetype excess = textLength(input) - limit_;
        if (excess <= 0)
            return Acceptable;
        // What was just inserted ends at the cursor: it gives way, from its end.
        qsizetype from = std::clamp<qsizetype>(pos, 0, input.size());
        const qsizetype to = from;
        for (; excess > 0 && from > 0; --excess)
            from -= endsWithPair(input, from) ? 2 : 1;
        input.remove(from, to - from);
        cut_ = true;
        pos = int(from);
        if (excess > 0) {
            input = eventos::dataset::leftChars(input, limit_);
            pos = std::min(pos, int(input.size()));
        }
        return Acceptable;
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = static_cast<QLineEdit*>(watched);
        // A paste into a full edit would be cut to nothing: no change either.
        const bool paste = key->matches(QKeySequence::Paste);
        if (edit->isReadOnly() || (!paste && !typesCharacter(key)))
            return false;
        const qsizetype kept = textLength(edit->text()) - textLength(edit->selectedText());
        if (paste ? kept < limit_ : kept + textLength(key->text()) <= limit_)
            return false;
        key->accept();
        return true;
    }

  private:
    int limit_;
    mutable bool cut_ = false;
};

CharacterLimit* limitOf(const QLineEdit* edit) {
    return dynamic_cast<CharacterLimit*>(const_cast<QValidator*>(edit->validator()));
}

} // namespace

void setCharacterLimit(QLineEdit* edit, int n) {
    CharacterLimit* limit = limitOf(edit);
    if (n <= 0) {
        if (limit) {
            edit->setValidator(nullptr);
            delete limit;
        }
        return;
    }
    if (limit) {
        limit->setLimit(n);
    } else {
        limit = new CharacterLimit(edit, n);
        edit->setValidator(limit);
    }
    // A lower limit cuts the text already there.
    if (textLength(edit->text()) > n)
        edit->setText(eventos::dataset::leftChars(edit->text(), n));
}

int characterLimit(const QLineEdit* edit) {
    const CharacterLimit* limit = limitOf(edit);
    return limit ? limit->limit() : 0;
}

bool typesCharacter(const QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = event->text();
    if (t.isEmpty())
        return false;
    const char32_t c = t.size() > 1 && t.at(0).isHighSurrogate() && t.at(1).isLowSurrogate()
                           ? QChar::surrogateToUcs4(t.at(0), t.at(1))
                           : t.at(0).unicode();
    return QChar::isPrint(c);
}

} // namespace eventos::widgets

#pragma once
// Typing as a keyboard does, for tests that drive widgets with keys.
#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace eventos::testing {

// Types text one key per character into the widget with the focus: a
// character outside the Basic Multilingual Plane (an emoji) comes as one key
// whose text holds both its UTF-16 units, as from a real keyboard
// (QTest::keyClicks would send each unit on its own).
inline void typeCharacters(const QString& text) {
    for (char32_t c : text.toUcs4()) {
        const QString t = QString::fromUcs4(&c, 1);
        const int key = c < 0x80 ? int(QChar(c).toUpper().unicode()) : int(Qt::Key_unknown);
        QWidget* w = QApplication::focusWidget();
        if (!w)
            return;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, t);
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, t);
        QApplication::sendEvent(w, &release);
        QApplication::processEvents();
    }
}

} // namespace eventos::testing

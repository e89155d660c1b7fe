#pragma once
// Driving modal dialogs from a test: the dialog opens inside the call under
// test, so a timer polls for it and acts once it is up.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace eventos::testing {

// Calls act with the modal widget as soon as one is up. act is expected to
// close it; a dialog still open afterwards is closed here and fails the test,
// and so does no dialog within timeoutMs, so a test can never hang.
inline void whenModal(std::function<void(QWidget*)> act, int timeoutMs = 10000) {
    auto* timer = new QTimer;
    auto waited = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act, timeoutMs] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
            if (w->isVisible()) {
                ADD_FAILURE() << "the dialog did not close";
                w->close();
            }
            return;
        }
        *waited += 20;
        if (*waited >= timeoutMs) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog appeared";
        }
    });
    timer->start(20);
}

} // namespace eventos::testing

#pragma once
// What the host's tests share: one QApplication, a UI-services double that
// records the errors shown and fails the test on any other dialog, and a way
// to act on a modal dialog once it is up.
#include "platform/client/uiservices.h"
#include "tests/support/modal.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace eventos::testing {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "host_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

class RecordingUi : public client::UiServices {
  public:
    QStringList errors;

    void busyOn(int) override {}
    void busyOff() override {}

  protected:
    void doShowError(const QString& text) override { errors << text; }
    int doQuestion(const QString& text, client::DialogType, QList<client::Button>) override {
        ADD_FAILURE() << "unexpected question: " << text.toStdString();
        return client::mrNone;
    }
    int doChoice(const QString& text, client::DialogType, const QStringList&) override {
        ADD_FAILURE() << "unexpected choice: " << text.toStdString();
        return client::mrNone;
    }
    void doNote(const QString& text) override {
        ADD_FAILURE() << "unexpected note: " << text.toStdString();
    }
    bool doPesquisar(dataset::DataSource*, const QString& title, bool, bool) override {
        ADD_FAILURE() << "unexpected search: " << title.toStdString();
        return false;
    }
    QString doPesquisaLista(dataset::DataSet*, const QString& title, const QString&,
                            const QString&) override {
        ADD_FAILURE() << "unexpected list search: " << title.toStdString();
        return {};
    }
    void doProcura(dataset::DataSet*) override { ADD_FAILURE() << "unexpected find dialog"; }
    void doLoadBPL(const QString& code, const QVariantList&) override {
        ADD_FAILURE() << "unexpected screen: " << code.toStdString();
    }
    void busySetAside() override {}
    void busyBack() override {}
};

// Installs a RecordingUi for the scope of a test.
class UiScope {
  public:
    UiScope() { client::setUi(&ui); }
    ~UiScope() { client::setUi(nullptr); }
    RecordingUi ui;
};

} // namespace eventos::testing

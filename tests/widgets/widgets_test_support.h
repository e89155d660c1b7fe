#pragma once
// What the widget tests share: one QApplication for the test program and a
// small record set of codes and names to pick from.
#include "platform/dataset/dataset.h"
#include "tests/support/keys.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace eventos::widgets::testing {

inline QApplication& app() {
    static int argc = 1;
    static char name[] = "eventos_widgets_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        a->setOrganizationName(QStringLiteral("EventosTestes"));
        a->setApplicationName(QStringLiteral("widgets"));
        return a;
    }();
    return *instance;
}

// First member of a fixture that holds widgets: the application exists before them.
struct AppFirst {
    AppFirst() { app(); }
};

// CODIGO (string 3, "Código"), NOME (string 30, "Nome"), VALOR (float, "Valor").
inline std::unique_ptr<eventos::dataset::DataSet>
makeSet(const QList<std::pair<QString, QString>>& rows, const QString& name = "cdsTeste") {
    using eventos::dataset::FieldDef;
    auto set = std::make_unique<eventos::dataset::DataSet>(
        name, QList<FieldDef>{FieldDef::string("CODIGO", 3, "Código"),
                              FieldDef::string("NOME", 30, "Nome"),
                              FieldDef::number("VALOR", "Valor", "#,##0.00", "0.00")});
    set->createDataSet();
    for (const auto& [code, text] : rows) {
        set->append();
        set->fieldByName("CODIGO").setAsString(code);
        set->fieldByName("NOME").setAsString(text);
        set->post();
    }
    if (!rows.isEmpty())
        set->first();
    return set;
}

inline std::unique_ptr<eventos::dataset::DataSet> makeTypes() {
    return makeSet({{"001", "Casamento"},
                    {"002", "Aniversário"},
                    {"003", "Bodas"},
                    {"004", "Batizado"},
                    {"005", "Formatura"}});
}

// Runs act on the modal dialog once it is up (polling, because a modal
// dialog opens inside the call under test).
inline void onModal(std::function<void(QWidget*)> act, int triesLeft = 200) {
    QTimer::singleShot(10, [act = std::move(act), triesLeft]() mutable {
        if (QWidget* w = QApplication::activeModalWidget()) {
            act(w);
            return;
        }
        if (triesLeft > 0)
            onModal(std::move(act), triesLeft - 1);
    });
}

// Shows a widget as an active window so focus and key input behave as for a user.
inline void showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    QApplication::processEvents();
}

using eventos::testing::typeCharacters;

} // namespace eventos::widgets::testing

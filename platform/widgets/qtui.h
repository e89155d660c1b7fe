#pragma once
// The Qt implementation of the UI services: real message boxes and pick
// dialogs, the busy indicator and the screen loader. The host installs one
// instance with client::setUi.
#include "platform/client/uiservices.h"
#include "platform/widgets/busyindicator.h"

#include <QVariantList>

#include <functional>

class QWidget;

namespace eventos::widgets {

class QtUi : public eventos::client::UiServices {
  public:
    using ScreenLoader = std::function<void(const QString& code, const QVariantList& params)>;

    QtUi();
    ~QtUi() override;

    void busyOn(int kind) override;
    void busyOff() override;
    BusyIndicator& busy() { return busy_; }

    void setScreenLoader(ScreenLoader loader) { loader_ = std::move(loader); }

    // Whether the last pesquisaLista was cancelled (its "" then is no choice).
    bool lastListCancelled() const { return lastListCancelled_; }

    // The parent for dialogs: the active window, else the main window.
    static QWidget* dialogParent();
    // Window title of a dialog type: "Atenção", "Erro", "Informação", "Confirmação".
    static QString titleFor(eventos::client::DialogType type);

  protected:
    void doShowError(const QString& text) override;
    int doQuestion(const QString& text, eventos::client::DialogType type,
                   QList<eventos::client::Button> buttons) override;
    int doChoice(const QString& text, eventos::client::DialogType type,
                 const QStringList& captions) override;
    void doNote(const QString& text) override;
    bool doPesquisar(eventos::dataset::DataSource* source, const QString& title, bool flag1,
                     bool flag2) override;
    QString doPesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                            const QString& codeField, const QString& preselected) override;
    void doProcura(eventos::dataset::DataSet* set) override;
    // No loader set: a Portuguese error and SilentAbort.
    void doLoadBPL(const QString& code, const QVariantList& params) override;
    void busySetAside() override;
    void busyBack() override;

  private:
    BusyIndicator busy_;
    ScreenLoader loader_;
    bool lastListCancelled_ = false;
};

} // namespace eventos::widgets

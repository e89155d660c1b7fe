#include "platform/client/uiservices.h"

#include "platform/client/abort.h"

#include <cstdio>
#include <utility>

namespace eventos::client {

namespace {

// In force until the host (or a test) installs its own: a program without a
// window still tells what went wrong and refuses whatever needs a user.
class ConsoleUi final : public UiServices {
  public:
    // A console has no indicator to show, so the busy calls do nothing.
    void busyOn(int) override {}
    void busyOff() override {}

  protected:
    void doShowError(const QString& text) override { print("Erro", text); }
    int doQuestion(const QString& text, DialogType, QList<Button>) override {
        print("Pergunta sem resposta", text);
        return mrNone;
    }
    int doChoice(const QString& text, DialogType, const QStringList&) override {
        print("Escolha sem resposta", text);
        return mrNone;
    }
    void doNote(const QString& text) override { print("Aviso", text); }
    bool doPesquisar(eventos::dataset::DataSource*, const QString& title, bool, bool) override {
        print("Pesquisa indisponível", title);
        return false;
    }
    QString doPesquisaLista(eventos::dataset::DataSet*, const QString& title, const QString&,
                            const QString&) override {
        print("Pesquisa indisponível", title);
        return QString();
    }
    void doProcura(eventos::dataset::DataSet*) override {}
    void busySetAside() override {}
    void busyBack() override {}
    void doLoadBPL(const QString& code, const QVariantList&) override {
        MensErro(QStringLiteral("Não foi possível abrir a tela %1: nenhum carregador de telas "
                                "disponível.")
                     .arg(code));
    }

  private:
    static void print(const char* what, const QString& text) {
        // The text is passed as an argument, not as the format, so a percent sign in it prints as
        // it stands. The temporary byte array lives until fprintf returns.
        std::fprintf(stderr, "%s: %s\n", what, text.toLocal8Bit().constData());
    }
};

ConsoleUi& consoleUi() {
    static ConsoleUi instance;
    return instance;
}

// Not owned: whoever installs a UI must keep it alive until another one, or null, is set.
UiServices* current = nullptr;

} // namespace

// The busy indicator set aside for as long as a dialog is up, back also when
// the dialog ends with an exception (a screen that failed to load).
class UiServices::DialogUp {
  public:
    // Guards of nested dialogs end in reverse order, so each busyBack() undoes the latest
    // busySetAside(). ScriptedUi's stack of depths relies on this.
    explicit DialogUp(UiServices& ui) : ui_(ui) { ui_.busySetAside(); }
    ~DialogUp() { ui_.busyBack(); }
    DialogUp(const DialogUp&) = delete;
    DialogUp& operator=(const DialogUp&) = delete;

  private:
    UiServices& ui_;
};

void UiServices::showError(const QString& text) {
    // The guard needs a name: an unnamed temporary would end at once and bring the indicator back
    // before the dialog opens.
    const DialogUp up(*this);
    doShowError(text);
}

int UiServices::question(const QString& text, DialogType type, QList<Button> buttons) {
    const DialogUp up(*this);
    return doQuestion(text, type, std::move(buttons));
}

int UiServices::choice(const QString& text, DialogType type, const QStringList& captions) {
    const DialogUp up(*this);
    return doChoice(text, type, captions);
}

void UiServices::note(const QString& text) {
    const DialogUp up(*this);
    doNote(text);
}

bool UiServices::pesquisar(eventos::dataset::DataSource* source, const QString& title, bool flag1,
                           bool flag2) {
    const DialogUp up(*this);
    return doPesquisar(source, title, flag1, flag2);
}

QString UiServices::pesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                                  const QString& codeField, const QString& preselected) {
    const DialogUp up(*this);
    return doPesquisaLista(set, title, codeField, preselected);
}

void UiServices::procura(eventos::dataset::DataSet* set) {
    const DialogUp up(*this);
    doProcura(set);
}

void UiServices::loadBPL(const QString& code, const QVariantList& params) {
    // A loaded screen may turn the indicator on and open dialogs of its own, which nest further
    // guards inside this one.
    const DialogUp up(*this);
    doLoadBPL(code, params);
}

UiServices& ui() {
    return current ? *current : consoleUi();
}

void setUi(UiServices* services) {
    current = services;
}

// Null means the console UI is in force. Unlike ui(), this gives a value that can be handed back
// to setUi later to restore the same state.
UiServices* installedUi() {
    return current;
}

// The UI is looked up at each call, so swapping it between an on and its off would send the off to
// a different object.
void ActiveShowAvi(int kind) {
    ui().busyOn(kind);
}

void DeactiveShowAvi() {
    ui().busyOff();
}

} // namespace eventos::client

/*
 * Routes the program's dialogs and busy indicator to one object in force for the whole process.
 * setUi stores a plain pointer and ui() looks it up on each call, falling back to a console object
 * that prints to stderr and answers questions with a refusal. The pointer is not owned, so whoever
 * installs an object must keep it alive until another one or nullptr replaces it.
 */
#include "platform/client/uiservices.h"

#include "platform/client/abort.h"

#include <cstdio>

namespace eventos::client {

namespace {

// In force until the host (or a test) installs its own: a program without a
// window still tells what went wrong and refuses whatever needs a user.
class ConsoleUi final : public UiServices {
  public:
    void showError(const QString& text) override { print("Erro", text); }
    int question(const QString& text, DialogType, QList<Button>) override {
        print("Pergunta sem resposta", text);
        return mrNone;
    }
    int choice(const QString& text, DialogType, const QStringList&) override {
        print("Escolha sem resposta", text);
        return mrNone;
    }
    void note(const QString& text) override { print("Aviso", text); }
    bool pesquisar(eventos::dataset::DataSource*, const QString& title, bool, bool) override {
        print("Pesquisa indisponível", title);
        return false;
    }
    QString pesquisaLista(eventos::dataset::DataSet*, const QString& title, const QString&,
                          const QString&) override {
        print("Pesquisa indisponível", title);
        return QString();
    }
    void procura(eventos::dataset::DataSet*) override {}
    void busyOn(int) override {}
    void busyOff() override {}
    void loadBPL(const QString& code, const QVariantList&) override {
        MensErro(QStringLiteral("Não foi possível abrir a tela %1: nenhum carregador de telas "
                                "disponível.")
                     .arg(code));
    }

  private:
    static void print(const char* what, const QString& text) {
        std::fprintf(stderr, "%s: %s\n", what, text.toLocal8Bit().constData());
    }
};

// Built on first use, so ui() also works when another file's static initialiser calls it.
ConsoleUi& consoleUi() {
    static ConsoleUi instance;
    return instance;
}

UiServices* current = nullptr;

} // namespace

UiServices& ui() {
    return current ? *current : consoleUi();
}

void setUi(UiServices* services) {
    current = services;
}

UiServices* installedUi() {
    return current;
}

void ActiveShowAvi(int kind) {
    ui().busyOn(kind);
}

// Looks the services up again, so a setUi between ActiveShowAvi and this call would send the
// busyOff to another object.
void DeactiveShowAvi() {
    ui().busyOff();
}

} // namespace eventos::client

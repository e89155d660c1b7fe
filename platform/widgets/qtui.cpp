/*
 * Implements the application's UI services with Qt widgets: message boxes, pick dialogs, the busy
 * indicator and the opening of screens. Every dialog follows the same path: build it on the stack
 * over dialogParent(), pass it to raiseOverBusy(), block in exec(), then turn what the user did
 * into the caller's return value. Button presses come back as client result codes, while the pick
 * dialogs yield a moved data set or a list of codes. The busy calls go straight to one indicator
 * object, and screen loading goes to a callback that the host must have set beforehand.
 */
#include "platform/widgets/qtui.h"

#include "platform/client/abort.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/app.h"
#include "platform/widgets/pickdialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace eventos::widgets {

using eventos::client::Button;
using eventos::client::DialogType;

namespace {

QMessageBox::Icon iconFor(DialogType type) {
    switch (type) {
    case DialogType::Warning:
        return QMessageBox::Warning;
    case DialogType::Error:
        return QMessageBox::Critical;
    case DialogType::Information:
        return QMessageBox::Information;
    case DialogType::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// The busy indicator must not hide a message box shown during the work.
void raiseOverBusy(QWidget* dialog) {
    // The modality has to be set before exec() shows the window; changing it on a visible one has
    // no effect until it is hidden and shown again.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->raise();
}

} // namespace

QtUi::QtUi() = default;
QtUi::~QtUi() = default;

// The order matters: a dialog opened from inside another modal dialog must belong to that one, or
// it could end up behind a window that blocks its input.
QWidget* QtUi::dialogParent() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return mainWindow();
}

QString QtUi::titleFor(DialogType type) {
    switch (type) {
    case DialogType::Warning:
        return QStringLiteral("Atenção");
    case DialogType::Error:
        return QStringLiteral("Erro");
    case DialogType::Information:
        return QStringLiteral("Informação");
    case DialogType::Confirmation:
        return QStringLiteral("Confirmação");
    }
    return {};
}

void QtUi::doShowError(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Erro"), text, QMessageBox::NoButton,
                    dialogParent());
    box.setObjectName(QStringLiteral("msgErro"));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    raiseOverBusy(&box);
    box.exec();
}

int QtUi::doQuestion(const QString& text, DialogType type, QList<Button> buttons) {
    QMessageBox box(iconFor(type), titleFor(type), text, QMessageBox::NoButton, dialogParent());
    box.setObjectName(QStringLiteral("msgPergunta"));
    // An empty list becomes a single OK, which also keeps choices.first() below valid.
    if (buttons.isEmpty())
        buttons = {Button::Ok};
    struct Choice {
        QAbstractButton* button;
        int result;
    };
    // Pairs each button with its result code so the click can be looked up by pointer; the box
    // owns the buttons, so these pointers live only as long as it does.
    QList<Choice> choices;
    QAbstractButton* escape = nullptr;
    int escapeResult = eventos::client::mrNone;
    for (Button b : buttons) {
        QPushButton* pb = nullptr;
        int result = eventos::client::mrNone;
        switch (b) {
        case Button::Yes:
            pb = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
            result = eventos::client::mrYes;
            break;
        case Button::No:
            pb = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
            result = eventos::client::mrNo;
            break;
        case Button::Ok:
            pb = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            result = eventos::client::mrOk;
            break;
        case Button::Cancel:
            pb = box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
            result = eventos::client::mrCancel;
            break;
        }
        choices.append({pb, result});
        // Esc answers the cautious way: Cancel, else No.
        if (b == Button::Cancel || (b == Button::No && escapeResult != eventos::client::mrCancel)) {
            // With {No, Cancel} the later Cancel replaces No; with {Cancel, No} the No is passed
            // over because escapeResult is already mrCancel.
            escape = pb;
            escapeResult = result;
        }
    }
    // With neither Cancel nor No the choice is left to Qt, which takes a lone button as the escape
    // button: Esc on a single OK therefore returns mrOk.
    if (escape)
        box.setEscapeButton(escape);
    // The caller's first button is the one Enter presses, so the order of the list decides more
    // than the layout.
    box.setDefaultButton(qobject_cast<QPushButton*>(choices.first().button));
    raiseOverBusy(&box);
    box.exec();
    for (const Choice& c : choices)
        if (box.clickedButton() == c.button)
            return c.result;
    return escapeResult;
}

int QtUi::doChoice(const QString& text, DialogType type, const QStringList& captions) {
    QMessageBox box(iconFor(type), titleFor(type), text, QMessageBox::NoButton, dialogParent());
    box.setObjectName(QStringLiteral("msgEscolha"));
    QList<QAbstractButton*> list;
    for (const QString& caption : captions)
        list << box.addButton(caption, QMessageBox::ActionRole);
    // Closing the box (Esc, window button) chooses nothing.
    auto* hidden = box.addButton(QMessageBox::Cancel);
    // An escape button must belong to the box, so it is added and then hidden, leaving only the
    // captions visible.
    hidden->hide();
    box.setEscapeButton(hidden);
    raiseOverBusy(&box);
    box.exec();
    // The hidden button is not in the list, so it gives -1 and mrNone; the third caption gives
    // index 2 and returns mrFirstCaption + 2.
    const int i = list.indexOf(box.clickedButton());
    return i < 0 ? eventos::client::mrNone : eventos::client::mrFirstCaption + i;
}

void QtUi::doNote(const QString& text) {
    QMessageBox box(QMessageBox::Information, QStringLiteral("Informação"), text,
                    QMessageBox::NoButton, dialogParent());
    box.setObjectName(QStringLiteral("msgAviso"));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    raiseOverBusy(&box);
    box.exec();
}

bool QtUi::doPesquisar(eventos::dataset::DataSource* source, const QString& title, bool, bool) {
    PickDialog dialog(source, title, dialogParent());
    raiseOverBusy(&dialog);
    // Accepting without a row under the cursor counts as no pick, and the set stays where it was.
    if (dialog.exec() != QDialog::Accepted || dialog.pickedRow() < 0)
        return false;
    eventos::dataset::DataSet* set = source ? source->dataSet() : nullptr;
    if (!set)
        return false;
    set->moveTo(dialog.pickedRow());
    return true;
}

QString QtUi::doPesquisaLista(eventos::dataset::DataSet* set, const QString& title,
                              const QString& codeField, const QString& preselected) {
    ListPickDialog dialog(set, title, codeField, preselected, dialogParent());
    raiseOverBusy(&dialog);
    // Overwritten by each call, so a caller that needs to tell a cancel from an empty choice must
    // read it before the next list opens.
    lastListCancelled_ = dialog.exec() != QDialog::Accepted;
    return lastListCancelled_ ? QString() : dialog.joinedCodes();
}

void QtUi::doProcura(eventos::dataset::DataSet* set) {
    FindDialog dialog(set, dialogParent());
    raiseOverBusy(&dialog);
    // The exit code is ignored because the dialog itself moves the set while it is open.
    dialog.exec();
}

void QtUi::busyOn(int kind) {
    busy_.on(kind);
}

void QtUi::busyOff() {
    busy_.off();
}

void QtUi::busySetAside() {
    busy_.setAside();
}

void QtUi::busyBack() {
    busy_.back();
}

void QtUi::doLoadBPL(const QString& code, const QVariantList& params) {
    // MensErro leaves by SilentAbort, so loader_ is called only when set; calling an empty
    // std::function would throw std::bad_function_call.
    if (!loader_)
        eventos::client::MensErro(
            QStringLiteral("A tela %1 não está disponível nesta instalação.").arg(code));
    loader_(code, params);
}

} // namespace eventos::widgets

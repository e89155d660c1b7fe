/*
 * Ends a modal dialog with a result code and keeps named lists of name=value lines in QSettings. A
 * button click goes through guard to a handler that a derived dialog can override, so an exception
 * raised there ends the handler and not the event loop. Opcoes carries the values between the
 * dialog's controls and the store: saving writes it, loading replaces it. FormCreate runs once, by
 * the first show at the latest, and confirming, cancelling, Esc and closing all meet in done(),
 * where FormClose runs.
 */
#include "platform/widgets/frmfiltropadrao.h"

#include "platform/client/abort.h"
#include "platform/client/messages.h"
#include "platform/client/uiservices.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

namespace eventos::widgets {

using eventos::client::Button;
using eventos::client::DialogType;
using eventos::client::guard;
using eventos::client::mrCancel;
using eventos::client::mrOk;
using eventos::client::mrYes;
using eventos::client::ui;

TfrmFiltroPadrao::TfrmFiltroPadrao(const QString& screenCode, QWidget* parent)
    : QDialog(parent), screenCode_(screenCode) {
    setObjectName(QStringLiteral("frm") + screenCode);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* options = new QHBoxLayout;
    auto* lbl = new QLabel(QStringLiteral("&Opções salvas:"), this);
    cbxOpcoes = new QComboBox(this);
    cbxOpcoes->setObjectName(QStringLiteral("cbxOpcoes"));
    cbxOpcoes->setEditable(true);
    cbxOpcoes->setInsertPolicy(QComboBox::NoInsert);
    const QString placeholder = QStringLiteral("Nome das opções");
    cbxOpcoes->lineEdit()->setPlaceholderText(placeholder);
    // With no option saved yet the box would shrink to a few letters and cut
    // its hint short ("Nome ...").
    cbxOpcoes->setMinimumContentsLength(int(placeholder.size()) + 2);
    lbl->setBuddy(cbxOpcoes);
    btfLoadOpc = new QToolButton(this);
    btfLoadOpc->setObjectName(QStringLiteral("btfLoadOpc"));
    btfLoadOpc->setText(QStringLiteral("Carregar"));
    btfLoadOpc->setToolTip(QStringLiteral("Carregar as opções salvas com este nome"));
    btfSaveOpc = new QToolButton(this);
    btfSaveOpc->setObjectName(QStringLiteral("btfSaveOpc"));
    btfSaveOpc->setText(QStringLiteral("Salvar"));
    btfSaveOpc->setToolTip(QStringLiteral("Salvar as opções com este nome"));
    btfDeleteOpc = new QToolButton(this);
    btfDeleteOpc->setObjectName(QStringLiteral("btfDeleteOpc"));
    btfDeleteOpc->setText(QStringLiteral("Excluir"));
    btfDeleteOpc->setToolTip(QStringLiteral("Excluir as opções salvas com este nome"));
    options->addWidget(lbl);
    options->addWidget(cbxOpcoes, 1);
    options->addWidget(btfLoadOpc);
    options->addWidget(btfSaveOpc);
    options->addWidget(btfDeleteOpc);
    layout->addLayout(options);

    grbFiltroPadrao = new QGroupBox(this);
    grbFiltroPadrao->setObjectName(QStringLiteral("grbFiltroPadrao"));
    layout->addWidget(grbFiltroPadrao, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    sbtConfirma = new QPushButton(QStringLiteral("&Confirmar"), this);
    sbtConfirma->setObjectName(QStringLiteral("sbtConfirma"));
    sbtConfirma->setDefault(true);
    sbtCancel = new QPushButton(QStringLiteral("C&ancelar"), this);
    sbtCancel->setObjectName(QStringLiteral("sbtCancel"));
    buttons->addWidget(sbtConfirma);
    buttons->addWidget(sbtCancel);
    layout->addLayout(buttons);

    connect(sbtConfirma, &QPushButton::clicked, this,
            [this] { guard([this] { sbtConfirmaClick(); }); });
    connect(sbtCancel, &QPushButton::clicked, this,
            [this] { guard([this] { sbtCancelClick(); }); });
    connect(btfSaveOpc, &QToolButton::clicked, this,
            [this] { guard([this] { btfSaveOpcClick(); }); });
    connect(btfLoadOpc, &QToolButton::clicked, this,
            [this] { guard([this] { btfLoadOpcClick(); }); });
    connect(btfDeleteOpc, &QToolButton::clicked, this,
            [this] { guard([this] { btfDeleteOpcClick(); }); });
    reloadNames();
}

TfrmFiltroPadrao::~TfrmFiltroPadrao() = default;

// The flag is set before FormCreate, so a nested call or a later show does not run it again, even
// when it failed. The constructor cannot make this call, since the derived part does not exist
// there yet.
void TfrmFiltroPadrao::create() {
    if (created_)
        return;
    created_ = true;
    guard([this] { FormCreate(); });
}

// The "=" is part of the prefix, so asking for "Ord" does not find "Ordem=Nome". Case is ignored,
// the first match wins and the value runs to the end of the line, later "=" included. A missing
// name and a blank value both read as empty text.
QString TfrmFiltroPadrao::optionValue(const QString& name) const {
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : Opcoes)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return {};
}

// Replaces the first matching line in place, with the name spelled as passed in, or appends a
// line; the other lines keep their order.
void TfrmFiltroPadrao::setOptionValue(const QString& name, const QString& value) {
    const QString prefix = name + QLatin1Char('=');
    for (QString& line : Opcoes)
        if (line.startsWith(prefix, Qt::CaseInsensitive)) {
            line = prefix + value;
            return;
        }
    Opcoes << prefix + value;
}

// A screen code of "X01" gives "FiltroPadrao/X01/Opcoes"; dialogs with the same code share one
// store.
QString TfrmFiltroPadrao::settingsKey() const {
    // One map per dialog: option names are the user's free text, and "/" in a
    // QSettings key would open a group.
    return QStringLiteral("FiltroPadrao/%1/Opcoes").arg(screenCode_);
}

QStringList TfrmFiltroPadrao::savedOptionNames() const {
    QSettings settings;
    QStringList names = settings.value(settingsKey()).toMap().keys();
    // The map's own order puts capitals first: "Zona" before "abc" becomes "abc", "Zona".
    names.sort(Qt::CaseInsensitive);
    return names;
}

void TfrmFiltroPadrao::reloadNames(const QString& select) {
    const QSignalBlocker block(cbxOpcoes);
    cbxOpcoes->clear();
    cbxOpcoes->addItems(savedOptionNames());
    // Set last, because filling an empty combo box makes its first item current and shows that
    // name as if chosen.
    cbxOpcoes->setEditText(select);
}

void TfrmFiltroPadrao::FormCreate() {}

void TfrmFiltroPadrao::FormActivate() {}

void TfrmFiltroPadrao::FormClose() {}

void TfrmFiltroPadrao::sbtConfirmaClick() {
    done(mrOk);
}

void TfrmFiltroPadrao::sbtCancelClick() {
    done(mrCancel);
}

void TfrmFiltroPadrao::btfSaveOpcClick() {
    const QString name = cbxOpcoes->currentText().trimmed();
    if (name.isEmpty()) {
        // MensErro leaves the handler by exception, so the focus is set first and nothing below
        // runs without a name.
        cbxOpcoes->setFocus();
        eventos::client::MensErro(QStringLiteral("Informe o nome com que as opções serão salvas."));
    }
    QSettings settings;
    QVariantMap all = settings.value(settingsKey()).toMap();
    // Names are compared with their case, so "Abc" and "abc" are separate entries and only an
    // exact match asks.
    if (all.contains(name) &&
        ui().question(QStringLiteral("Já existem opções salvas com o nome \"%1\". Deseja "
                                     "substituí-las?")
                          .arg(name),
                      DialogType::Confirmation, {Button::Yes, Button::No}) != mrYes)
        return;
    all.insert(name, Opcoes);
    settings.setValue(settingsKey(), all);
    // QSettings may delay its write; sync forces it now so that status() can report a failure
    // before the name is listed as saved.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        eventos::client::MensErro(QStringLiteral("Não foi possível salvar as opções."));
    reloadNames(name);
}

void TfrmFiltroPadrao::btfLoadOpcClick() {
    const QString name = cbxOpcoes->currentText().trimmed();
    if (name.isEmpty()) {
        cbxOpcoes->setFocus();
        eventos::client::MensErro(QStringLiteral("Escolha as opções salvas a carregar."));
    }
    QSettings settings;
    const QVariantMap all = settings.value(settingsKey()).toMap();
    if (!all.contains(name)) {
        cbxOpcoes->setFocus();
        eventos::client::MensErro(
            QStringLiteral("Não há opções salvas com o nome \"%1\".").arg(name));
    }
    // Only Opcoes changes, and unsaved lines in it are replaced; moving the values into controls
    // is left to the override.
    Opcoes = all.value(name).toStringList();
}

void TfrmFiltroPadrao::btfDeleteOpcClick() {
    const QString name = cbxOpcoes->currentText().trimmed();
    QSettings settings;
    QVariantMap all = settings.value(settingsKey()).toMap();
    if (name.isEmpty() || !all.contains(name)) {
        cbxOpcoes->setFocus();
        eventos::client::MensErro(QStringLiteral("Escolha as opções salvas a excluir."));
    }
    if (ui().question(QStringLiteral("Deseja excluir as opções salvas \"%1\"?").arg(name),
                      DialogType::Confirmation, {Button::Yes, Button::No}) != mrYes)
        return;
    all.remove(name);
    settings.setValue(settingsKey(), all);
    // Clears the name box as well; Opcoes keeps its lines, so they can be saved again under a new
    // name.
    reloadNames();
}

void TfrmFiltroPadrao::done(int result) {
    // Stored first so that FormClose can already read ModalResult(). The visibility test limits
    // FormClose to a dialog on show, so ending one that is already hidden does not run it.
    modalResult_ = result;
    // Every way out (confirm, cancel, Esc, the window's button) passes here.
    if (isVisible())
        guard([this] { FormClose(); });
    QDialog::done(result);
}

void TfrmFiltroPadrao::reject() {
    // Esc and the window's close button end the dialog as cancelled.
    done(mrCancel);
}

// FormCreate runs before the base handles the show, so the controls it sets up are ready. The
// focus comes last and goes to Confirmar, whatever FormCreate focused.
void TfrmFiltroPadrao::showEvent(QShowEvent* event) {
    create();
    QDialog::showEvent(event);
    sbtConfirma->setFocus();
}

bool TfrmFiltroPadrao::event(QEvent* event) {
    // Activation repeats, for example when a message box over the dialog closes, so FormActivate
    // must bear being run many times.
    if (event->type() == QEvent::WindowActivate)
        guard([this] { FormActivate(); });
    return QDialog::event(event);
}

void TfrmFiltroPadrao::closeEvent(QCloseEvent* event) {
    // QDialog turns the close into reject(), which ends as cancelled.
    QDialog::closeEvent(event);
}

} // namespace eventos::widgets

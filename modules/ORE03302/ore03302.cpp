/*
 * Shows a budget key in three read-only boxes until the user closes the dialog. RunScreen hands
 * its parameter list to the constructor, which fills the boxes by position through keyBox, and
 * exec then blocks until the dialog is done. Nothing is looked up or returned.
 */
#include "modules/ORE03302/ore03302.h"

#include "platform/host/module_abi.h"
#include "platform/widgets/qtui.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace eventos::modules {

namespace {

// Reads params by position: with two elements, index 2 lies outside the list and the third box
// stays empty. The parent given here owns the box.
QLineEdit* keyBox(const QVariantList& params, int i, const char* name, QWidget* parent) {
    auto* e = new QLineEdit(i < params.size() ? params.at(i).toString() : QString(), parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

TfrmParamOrcPadrao::TfrmParamOrcPadrao(const QVariantList& params, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmParamOrcPadrao"));
    setWindowTitle(QStringLiteral("Parâmetros do Orçamento Padrão"));
    edtCdFilial = keyBox(params, 0, "edtCdFilial", this);
    edtNrOrcamento = keyBox(params, 1, "edtNrOrcamento", this);
    edtNrSeq = keyBox(params, 2, "edtNrSeq", this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Filial"), edtCdFilial);
    form->addRow(QStringLiteral("&Nr. Orçamento"), edtNrOrcamento);
    form->addRow(QStringLiteral("&Sequência"), edtNrSeq);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close =
        buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("btnFechar"));
    close->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* code = new QLabel(QStringLiteral("ORE03302"), this);
    code->setAlignment(Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(code);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // The button gets the focus, as there is nothing to type in the boxes.
    close->setFocus();
}

} // namespace eventos::modules

extern "C" Q_DECL_EXPORT void RunScreen(const QVariantList* params) {
    // Stops the build when this signature and RunScreenFn drift apart; a C symbol carries no
    // parameter types that would reveal it at load time.
    static_assert(std::is_same_v<decltype(&RunScreen), RunScreenFn>);
    eventos::modules::TfrmParamOrcPadrao dialog(params ? *params : QVariantList(),
                                                eventos::widgets::QtUi::dialogParent());
    dialog.exec();
}

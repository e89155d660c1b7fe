/*
 * Shows a budget in Qt's print preview and can also write it as a PDF. The text document and
 * footer are built once, on construction, and every paint request from the preview reuses them.
 * The PDF takes another path: it is written from the stored budget, not from the preview's
 * document.
 */
#include "screen/report/print_preview.h"

#include "platform/client/abort.h"
#include "platform/client/uiservices.h"

#include <QDir>
#include <QFileDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QToolBar>

namespace eventos::screen::report {

// The members are initialised in the order the class declares them, so the document and footer
// read budget_ after the move; the parameter is empty-handed by then.
BudgetPrintPreview::BudgetPrintPreview(BudgetReport budget, QWidget* parent)
    : QPrintPreviewDialog(parent), budget_(std::move(budget)),
      document_(buildBudgetDocument(budget_)),
      footer_(footerText(budget_, QDateTime::currentDateTime())) {
    setObjectName(QStringLiteral("BudgetPrintPreview"));
    setWindowTitle(QStringLiteral("Imprimir orçamento %1/%2").arg(budget_.filial, budget_.numero));
    resize(900, 900);
    printer()->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                         QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
    // Runs again on each repaint, so pages_ holds the count of the latest one and is 0 before the
    // first.
    connect(this, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* p) {
        pages_ = paintBudgetDocument(*document_, *p, footer_);
    });
    actSalvarPdf = new QAction(QStringLiteral("Salvar PDF"), this);
    actSalvarPdf->setObjectName(QStringLiteral("actSalvarPdf"));
    actSalvarPdf->setToolTip(QStringLiteral("Salvar como PDF (Ctrl+S)"));
    actSalvarPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(actSalvarPdf, &QAction::triggered, this,
            [this] { eventos::client::guard([this] { saveAsPdfAsked(); }); });
    if (auto* bar = findChild<QToolBar*>())
        bar->addAction(actSalvarPdf);
    // Also added to the dialog itself, so that Ctrl+S works even when no toolbar was found.
    addAction(actSalvarPdf);
}

// Defined here because unique_ptr needs the complete QTextDocument, which the header only
// forward-declares.
BudgetPrintPreview::~BudgetPrintPreview() = default;

bool BudgetPrintPreview::saveAsPdf(const QString& file) {
    QString error;
    bool written = false;
    {
        // A budget of many pages takes a moment to write.
        eventos::client::BusyScope busy(/*saving=*/1);
        written = writeBudgetPdf(budget_, file, &error);
    }
    if (written)
        return true;
    // Shown after the inner block has ended the busy state.
    eventos::client::ui().showError(error);
    return false;
}

void BudgetPrintPreview::saveAsPdfAsked() {
    const QString suggested = QDir::home().filePath(
        QStringLiteral("orcamento-%1-%2.pdf").arg(budget_.filial, budget_.numero));
    QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Salvar orçamento em PDF"),
                                                suggested, QStringLiteral("PDF (*.pdf)"));
    // Empty when the user cancels the dialog.
    if (file.isEmpty())
        return;
    // "festa" becomes "festa.pdf"; "festa.PDF" stays as typed.
    if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        file += QStringLiteral(".pdf");
    saveAsPdf(file);
}

} // namespace eventos::screen::report

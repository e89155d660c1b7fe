#pragma once
// The print preview of a budget: Qt's preview with its print button, and
// "Salvar PDF" beside it, which writes the same pages to a file.
#include "screen/report/budget_report.h"

#include <QPrintPreviewDialog>

#include <memory>

class QAction;
class QTextDocument;

namespace eventos::screen::report {

class BudgetPrintPreview : public QPrintPreviewDialog {
    Q_OBJECT
  public:
    explicit BudgetPrintPreview(BudgetReport budget, QWidget* parent = nullptr);
    ~BudgetPrintPreview() override;

    // Writes the PDF; a failure is shown as an error. True when written.
    bool saveAsPdf(const QString& file);
    // Asks for the file (a suggested name in the home folder), then saves.
    void saveAsPdfAsked();
    // The pages the preview shows.
    int pageCount() const { return pages_; }
    const BudgetReport& budget() const { return budget_; }

    QAction* actSalvarPdf = nullptr;

  private:
    BudgetReport budget_;
    std::unique_ptr<QTextDocument> document_;
    QString footer_;
    int pages_ = 0;
};

} // namespace eventos::screen::report

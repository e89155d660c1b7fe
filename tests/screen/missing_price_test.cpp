// The missing-price dialog: the given list under the given heading, Enter as OK.
#include "missing_price_dialog/frm_erro_lan_orca.h"
#include "platform/widgets/dbgrid.h"
#include "tests/screen/screen_support.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using eventos::dataset::DataSet;
using eventos::dataset::FieldDef;
using namespace eventos::missing_price;

namespace {
// Builds an open, empty list in memory with two visible fields and a hidden one. The caller owns
// it and hands the dialog only a raw pointer, so it has to live as long as the dialog does.
std::unique_ptr<DataSet> productList() {
    auto set = std::make_unique<DataSet>(
        QStringLiteral("cdsPrecoZero"),
        QList<FieldDef>{FieldDef::string("CDARVPROD", 20, QStringLiteral("Código")),
                        FieldDef::string("NMPRODUTO", 50, QStringLiteral("Nome")),
                        FieldDef::string("CDPRODUTO", 10).asHidden()});
    set->createDataSet();
    return set;
}
} // namespace

// Looks at the dialog without running it: it is built on the stack, given a list of one row and
// never shown. Being declared after the list, it is destroyed before it.
TEST(MissingPriceDialog, ShowsEveryVisibleFieldTitledByItsLabel) {
    eventos::testing::app();
    auto list = productList();
    list->append();
    list->fieldByName("CDARVPROD").setAsString("1.01.0003");
    list->fieldByName("NMPRODUTO").setAsString("Refrigerante");
    list->post();
    TfrmErroLanOrca dialog;
    dialog.setList(list.get());
    auto* model = dialog.dbgMensagem->model();
    // Three fields are defined but CDPRODUTO is hidden, so two columns remain. This is an ASSERT
    // because the checks below read column 1.
    ASSERT_EQ(2, model->columnCount());
    EXPECT_EQ(QStringLiteral("Código"), model->headerData(0, Qt::Horizontal).toString());
    EXPECT_EQ(QStringLiteral("Nome"), model->headerData(1, Qt::Horizontal).toString());
    EXPECT_EQ(1, model->rowCount());
    EXPECT_EQ(QStringLiteral("Refrigerante"), model->index(0, 1).data().toString());
    EXPECT_TRUE(dialog.dbgMensagem->isGridReadOnly());
    EXPECT_TRUE(dialog.dbgMensagem->horizontalHeader()->font().bold());
    EXPECT_EQ(QStringLiteral("Atenção"), dialog.windowTitle());
    EXPECT_EQ(QSize(728, 223), dialog.size());
    EXPECT_EQ(QStringLiteral("&OK"), dialog.btnOK->text());
    EXPECT_EQ(TfrmErroLanOrca::defaultHeading(), dialog.memInforma->toPlainText());
    EXPECT_EQ(52, dialog.Panel1->height());
}

TEST(MissingPriceDialog, AnEmptyListShowsTheHeadingAndAnEmptyGrid) {
    eventos::testing::app();
    auto list = productList();
    bool checked = false;
    // The answer is arranged before the dialog opens, since CriaErroProd returns only after the
    // dialog is closed.
    eventos::testing::whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<TfrmErroLanOrca*>(w);
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(QStringLiteral("Existem produtos fora da data de validade."),
                  dialog->memInforma->toPlainText());
        EXPECT_EQ(0, dialog->dbgMensagem->model()->rowCount());
        // Set after the checks to show that the callback got this far: a failed ASSERT inside the
        // lambda leaves only the lambda, and a callback that was not called would report nothing
        // at all.
        checked = true;
        dialog->btnOK->click();
    });
    CriaErroProd(list.get(), QStringLiteral("Existem produtos fora da data de validade."));
    EXPECT_TRUE(checked);
}

TEST(MissingPriceDialog, EnterOnTheGridOrTheFormClosesIt) {
    eventos::testing::app();
    auto list = productList();
    // The grid takes key presses itself when it has the focus, so Enter is tried there and on the
    // form separately.
    for (bool onGrid : {true, false}) {
        bool closedByEnter = false;
        eventos::testing::whenModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TfrmErroLanOrca*>(w);
            ASSERT_NE(nullptr, dialog);
            QWidget* target =
                onGrid ? static_cast<QWidget*>(dialog->dbgMensagem) : static_cast<QWidget*>(dialog);
            QTest::keyClick(target, Qt::Key_Return);
            // Read inside the callback, right after the key press, so that it is Enter and nothing
            // later that closed the dialog.
            closedByEnter = !dialog->isVisible();
        });
        CriaErroProd(list.get(), TfrmErroLanOrca::defaultHeading());
        EXPECT_TRUE(closedByEnter) << (onGrid ? "grid" : "form");
        // The dialog frees itself once closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Deferred deletes are not carried out by ordinary event processing outside an event loop,
        // hence the explicit call above. The global pointer must be null again before the next
        // round opens a second dialog.
        EXPECT_TRUE(frmErroLanOrca.isNull());
    }
}

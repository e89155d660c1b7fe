// The list page as an office user reads it: the navigator panel names the
// current budget by number and title.
#include "tests/screen/loading_screen_support.h"

#include <QLabel>

using namespace eventos::testing;

namespace {

class ListReadingTest : public LiveScreenTest {};

TEST_F(ListReadingTest, TheNavigatorPanelNamesTheCurrentBudget) {
    EXPECT_TRUE(frm->lblNavegador->text().isEmpty()); // nothing fetched yet
    openBranch(QStringLiteral("1"));
    ASSERT_EQ(4, list().recordCount());
    for (int row = 0; row < list().recordCount(); ++row) {
        list().moveTo(row);
        EXPECT_EQ(current("NRORCAEVENTO") + QStringLiteral(" - ") + current("DSTITUORCEVE"),
                  frm->lblNavegador->text())
            << row;
    }
    frm->dbnPadrao->press(eventos::widgets::TDBNavigator::Button::First);
    EXPECT_EQ(QStringLiteral("0000000001 - Casamento no campo"), frm->lblNavegador->text());
    // Entering the branch edit closes the list: no budget is named any more.
    typeBranch(QStringLiteral("2"));
    EXPECT_TRUE(frm->lblNavegador->text().isEmpty());
}

} // namespace

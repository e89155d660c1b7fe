// The data grid driven from the keyboard: cell editing, column exits, new
// records, key and drawing hooks, GridText.
#include "platform/client/abort.h"
#include "platform/client/scripted_ui.h"
#include "platform/widgets/dbgrid.h"
#include "widgets_test_support.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace eventos::widgets;
using namespace eventos::widgets::testing;
using eventos::client::ScriptedUi;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;
using eventos::dataset::State;

namespace {

class Grid : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        set = makeTypes();
        src = std::make_unique<DataSource>(set.get());
        grid = std::make_unique<TDBGrid>();
        grid->setDataSource(src.get());
        grid->setColumns({ColumnDef::of("CODIGO", "Código", 60),
                          ColumnDef::of("NOME", "Nome", 160).withButton(),
                          ColumnDef::of("VALOR", "Valor", 80)});
        grid->resize(420, 240);
        showActive(grid.get());
        grid->setFocus();
        QApplication::processEvents();
    }
    void goTo(int row, const QString& field) {
        grid->setCurrentIndex(grid->model()->index(row, grid->dataModel()->columnOfField(field)));
    }
    QString value(const QString& field) { return set->fieldByName(field).asString(); }
    // Keys go where the focus is: the first opens the cell editor, the rest go to it.
    void type(const QString& text) {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    std::unique_ptr<DataSet> set;
    std::unique_ptr<DataSource> src;
    std::unique_ptr<TDBGrid> grid;
};

} // namespace

TEST_F(Grid, TypingEditsTheCellAndWritesThroughTheField) {
    goTo(0, "VALOR");
    type("12,5");
    EXPECT_EQ(State::Edit, set->state()); // auto-edit at the first key
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    EXPECT_DOUBLE_EQ(12.5, set->fieldByName("VALOR").asFloat());
    EXPECT_EQ("12,50", grid->model()->index(0, 2).data().toString());
    EXPECT_EQ(int(Qt::AlignRight | Qt::AlignVCenter),
              grid->model()->index(0, 2).data(Qt::TextAlignmentRole).toInt());
}

TEST_F(Grid, AFailingColumnExitKeepsTheGridInThatColumn) {
    ScriptedUi ui;
    ui.expectError("Código inválido.");
    QStringList exited;
    grid->onColExit = [&](TDBGrid& g) {
        exited << g.selectedField();
        if (g.selectedField() == "CODIGO" && GridText(g, "CODIGO", false) == "999")
            eventos::client::MensErro("Código inválido.");
    };
    goTo(0, "CODIGO");
    type("999");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    EXPECT_EQ("CODIGO", grid->selectedField());
    EXPECT_EQ(0, grid->currentIndex().column());
    EXPECT_TRUE(grid->hasFocus());
    ui.verify();

    type("006");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    EXPECT_EQ("NOME", grid->selectedField());
    EXPECT_EQ("006", value("CODIGO"));
    EXPECT_EQ((QStringList{"CODIGO", "CODIGO"}), exited);
}

TEST_F(Grid, ARecordThatCannotBePostedKeepsTheGridOnItsRow) {
    ScriptedUi ui;
    ui.expectError("Informe o valor.");
    set->beforePost = [](DataSet& s) {
        if (s.fieldByName("VALOR").isNull())
            eventos::client::MensErro("Informe o valor.");
    };
    goTo(1, "NOME");
    type("Outro");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Down);
    EXPECT_EQ(1, grid->currentIndex().row());
    EXPECT_EQ(1, set->recNo());
    EXPECT_EQ(State::Edit, set->state());
    EXPECT_EQ("Outro", value("NOME"));
    ui.verify();
}

TEST_F(Grid, DownOnTheLastRowAppendsAndUpDropsTheUntouchedNewRecord) {
    goTo(4, "CODIGO");
    QTest::keyClick(grid.get(), Qt::Key_Down);
    EXPECT_EQ(State::Insert, set->state());
    EXPECT_EQ(6, grid->model()->rowCount());
    EXPECT_EQ(5, grid->currentIndex().row());
    QTest::keyClick(grid.get(), Qt::Key_Down); // no second empty record
    EXPECT_EQ(6, grid->model()->rowCount());
    QTest::keyClick(grid.get(), Qt::Key_Up);
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ(5, grid->model()->rowCount());
    EXPECT_EQ(4, grid->currentIndex().row());

    QTest::keyClick(grid.get(), Qt::Key_Insert);
    EXPECT_EQ(State::Insert, set->state());
    type("007");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    QTest::keyClick(grid.get(), Qt::Key_Up); // leaving the row posts it
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ(6, set->recordCount());
    EXPECT_TRUE(set->locate("CODIGO", {"007"}));
}

TEST_F(Grid, GridTextGivesTheEditorTextOrTheTextAKeyExtends) {
    goTo(0, "VALOR");
    // A closed cell: the field's text; a typed key would replace it.
    set->edit();
    set->fieldByName("VALOR").setAsFloat(3);
    set->post();
    EXPECT_EQ("3,00", GridText(*grid, "VALOR", false));
    EXPECT_EQ("", GridText(*grid, "VALOR", true));
    type("45");
    EXPECT_EQ("45", GridText(*grid, "VALOR", false));
    EXPECT_EQ("45", GridText(*grid, "VALOR", true));
    grid->cellEditor()->setSelection(1, 1);
    EXPECT_EQ("45", GridText(*grid, "VALOR", false));
    EXPECT_EQ("4", GridText(*grid, "VALOR", true));
    EXPECT_EQ("Casamento", GridText(*grid, "NOME", false));
}

TEST_F(Grid, AGridDestroyedWhileACellIsEditedReachesNoneOfItsMembers) {
    // The cell editor loses the focus while the grid is already half gone
    // (its window closes in QWidget's destructor): nothing of the grid may run
    // then. The call into the dying grid itself shows under `make
    // test-sanitize` (UndefinedBehaviorSanitizer's check of the object's type).
    int exits = 0;
    grid->onExit = [&](TDBGrid&) { ++exits; };
    grid->onColExit = [&](TDBGrid&) { ++exits; };
    goTo(0, "VALOR");
    type("7");
    ASSERT_NE(nullptr, grid->cellEditor());
    exits = 0; // moving to the column ran its exit
    grid.reset();
    EXPECT_EQ(0, exits);
}

TEST_F(Grid, TheKeyHookSwallowsKeysInTheCellEditorToo) {
    grid->onKeyPress = [](TDBGrid&, QKeyEvent* e) { return e->text() == "+" || e->text() == "-"; };
    goTo(0, "VALOR");
    type("+1-2+");
    EXPECT_EQ("12", grid->cellEditor()->text());
}

TEST_F(Grid, F9InAButtonColumnCommitsTheTextAndReportsTheField) {
    QSignalSpy spy(grid.get(), &TDBGrid::editButtonClicked);
    goTo(2, "NOME");
    type("Bod");
    QString valueAtClick;
    QObject::connect(grid.get(), &TDBGrid::editButtonClicked,
                     [&] { valueAtClick = set->fieldByName("NOME").asString(); });
    QTest::keyClick(grid->cellEditor(), Qt::Key_F9);
    ASSERT_EQ(1, spy.count());
    EXPECT_EQ("NOME", spy.at(0).at(0).toString());
    EXPECT_EQ("Bod", valueAtClick);
    goTo(2, "CODIGO"); // not a button column
    QTest::keyClick(grid.get(), Qt::Key_F9);
    EXPECT_EQ(1, spy.count());
}

TEST_F(Grid, TheDrawHookColoursCellsAndTitlesReportClicks) {
    grid->onDrawCell = [](TDBGrid& g, int row, const ColumnDef&, QStyleOptionViewItem& opt) {
        if (g.dataSet()->displayTextAt(row, 0) == "002")
            opt.backgroundBrush = QColor(0, 200, 0);
    };
    goTo(4, "CODIGO"); // keep the cursor off the coloured row
    const QImage image = grid->viewport()->grab().toImage();
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    EXPECT_EQ(QColor(0, 200, 0), image.pixelColor(cell.right() - 3, cell.center().y()));
    const QRect plain = grid->visualRect(grid->model()->index(2, 1));
    EXPECT_NE(QColor(0, 200, 0), image.pixelColor(plain.right() - 3, plain.center().y()));

    QSignalSpy titles(grid.get(), &TDBGrid::titleClicked);
    emit grid->horizontalHeader()->sectionClicked(1);
    ASSERT_EQ(1, titles.count());
    EXPECT_EQ("NOME", titles.at(0).at(1).toString());
}

TEST_F(Grid, EscOutsideTheEditorCancelsTheRecordsPendingEdit) {
    goTo(0, "NOME");
    type("Mudado");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(State::Edit, set->state());
    QTest::keyClick(grid.get(), Qt::Key_Escape);
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ("Casamento", value("NOME"));
    EXPECT_EQ("Casamento", grid->model()->index(0, 1).data().toString());
}

TEST(GridColumns, WithoutColumnsTheSetsVisibleFieldsShowWithTheirLabels) {
    app();
    auto set = makeTypes();
    DataSource src(set.get());
    TDBGrid grid;
    grid.setDataSource(&src);
    ASSERT_EQ(3, grid.model()->columnCount());
    EXPECT_EQ("Código", grid.model()->headerData(0, Qt::Horizontal).toString());
    EXPECT_EQ("Nome", grid.model()->headerData(1, Qt::Horizontal).toString());
    EXPECT_GT(grid.columnWidth(1), grid.columnWidth(0));
    grid.setColumnVisible("VALOR", false);
    EXPECT_TRUE(grid.isColumnHidden(2));
}

TEST(GridColumns, ATitleWiderThanItsColumnWidensTheColumnAndNarrowerTitlesKeepTheWidth) {
    app();
    auto set = makeTypes();
    DataSource src(set.get());
    TDBGrid grid;
    grid.setDataSource(&src);
    struct {
        const char* field;
        const char* title;
        int width;
    } cases[] = {
        {"CODIGO", "Qt. Convidados", 20}, {"NOME", "Nome", 160}, {"VALOR", "Nr. Orçamento", 0}};
    QList<ColumnDef> columns;
    for (const auto& c : cases)
        columns << ColumnDef::of(QString::fromLatin1(c.field), QString::fromUtf8(c.title), c.width);
    grid.setColumns(columns);
    showActive(&grid);
    const QFontMetrics fm = grid.horizontalHeader()->fontMetrics();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString title = QString::fromUtf8(cases[i].title);
        EXPECT_GT(grid.columnWidth(i), fm.horizontalAdvance(title)) << cases[i].title;
        if (cases[i].width > fm.horizontalAdvance(title) + 20) {
            EXPECT_EQ(cases[i].width, grid.columnWidth(i)) << cases[i].title;
        }
    }
}

TEST(GridColumns, AZeroPaddedCodeFitsItsColumnWhole) {
    app();
    using eventos::dataset::FieldDef;
    DataSet set("cdsCodigos",
                {FieldDef::string("CDGRUPO", 10, "Grupo"), FieldDef::string("CDTURNO", 2, "Turno"),
                 FieldDef::string("NMGRUPO", 40, "Nome")});
    set.createDataSet();
    set.append();
    set.fieldByName("CDGRUPO").setAsString("0000000001");
    set.fieldByName("CDTURNO").setAsString("03");
    set.fieldByName("NMGRUPO").setAsString("Salgados");
    set.post();
    DataSource src(&set);
    TDBGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({ColumnDef::of("CDGRUPO"), ColumnDef::of("CDTURNO"), ColumnDef::of("NMGRUPO")});
    showActive(&grid);
    // The item delegate keeps a focus-frame margin and one pixel on each side of the text.
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int col = 0; col < 2; ++col) {
        const QString shown = grid.model()->index(0, col).data().toString();
        EXPECT_GE(grid.columnWidth(col), grid.fontMetrics().horizontalAdvance(shown) + margins)
            << shown.toStdString();
    }
    // Names keep their width in average letters.
    EXPECT_EQ(
        columnPixelWidth(set.fieldByName("NMGRUPO").def(), grid.fontMetrics().averageCharWidth()),
        grid.columnWidth(2));
}

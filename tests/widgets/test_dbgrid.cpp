// The data grid driven from the keyboard: cell editing, column exits, new
// records, key and drawing hooks, GridText.
#include "platform/client/abort.h"
#include "platform/client/scripted_ui.h"
#include "platform/widgets/dbgrid.h"
#include "widgets_test_support.h"

#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QHBoxLayout>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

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

// While a column's check runs (and its message is up) the highlighted cell
// is the one being left; after a refusal it still is, with the cursor.
TEST_F(Grid, TheCellBeingCheckedStaysHighlightedDuringAndAfterARefusal) {
    ScriptedUi ui;
    ui.expectError("Código inválido.");
    QModelIndexList highlighted;
    grid->onColExit = [&](TDBGrid& g) {
        highlighted = g.selectionModel()->selectedIndexes();
        if (GridText(g, "CODIGO", false) == "999")
            eventos::client::MensErro("Código inválido.");
    };
    goTo(1, "CODIGO");
    type("999");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    ui.verify();
    const QModelIndex left = grid->model()->index(1, 0);
    EXPECT_EQ(QModelIndexList{left}, highlighted);
    EXPECT_EQ(left, grid->currentIndex());
    EXPECT_EQ(QModelIndexList{left}, grid->selectionModel()->selectedIndexes());
    // Accepted, the cursor and the highlight go on together.
    if (QLineEdit* e = grid->cellEditor())
        e->selectAll();
    type("006");
    ASSERT_NE(nullptr, grid->cellEditor());
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    const QModelIndex next = grid->model()->index(1, 1);
    EXPECT_EQ(next, grid->currentIndex());
    EXPECT_EQ(QModelIndexList{next}, grid->selectionModel()->selectedIndexes());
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

// Typing line after line with Tab: past the last column of the last row Tab
// starts a new row, as Down there does, instead of going round to the first
// row (whose code the next keys would overwrite); Shift+Tab stops at the
// first cell.
TEST_F(Grid, TabPastTheLastCellStartsANewRowAndShiftTabStopsAtTheFirst) {
    goTo(4, "VALOR");
    type("9");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Tab);
    EXPECT_EQ(State::Insert, set->state());
    EXPECT_EQ(6, grid->model()->rowCount());
    EXPECT_EQ(5, grid->currentIndex().row());
    EXPECT_EQ("CODIGO", grid->selectedField());
    EXPECT_EQ("9,00", grid->model()->index(4, 2).data().toString()); // the row left was posted
    QTest::keyClick(grid.get(), Qt::Key_Up); // the untouched new row goes
    EXPECT_EQ(5, grid->model()->rowCount());

    goTo(4, "VALOR");
    QTest::keyClick(grid.get(), Qt::Key_Tab); // nothing typed: a new row too
    EXPECT_EQ(6, grid->model()->rowCount());
    EXPECT_EQ(5, grid->currentIndex().row());
    QTest::keyClick(grid.get(), Qt::Key_Tab); // and not a second one
    EXPECT_EQ(6, grid->model()->rowCount());
    QTest::keyClick(grid.get(), Qt::Key_Up);

    goTo(0, "CODIGO");
    QTest::keyClick(grid.get(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(0, grid->currentIndex().row());
    EXPECT_EQ("CODIGO", grid->selectedField());
    EXPECT_EQ(State::Browse, set->state());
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

namespace {

// The cells as the style draws an item view's cells, through the same hook:
// what the grid's own drawing must look like.
class StyleDelegate : public QStyledItemDelegate {
  public:
    std::function<void(int row, QStyleOptionViewItem&)> hook;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (hook)
            hook(index.row(), opt);
        option.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, option.widget);
    }
};

} // namespace

TEST(GridPainting, CellsLookAsTheStyleDrawsThem) {
    app();
    auto set = makeSet({{"001", "Casamento"},
                        {"002", "Um nome longo demais para a coluna, cortado"},
                        {"003", "Bodas"},
                        {"004", ""},
                        {"005", "Formatura de medicina"}});
    for (int row = 1; row < 5; ++row) { // the first row's value stays empty
        set->moveTo(row);
        set->edit();
        set->fieldByName("VALOR").setAsFloat(row == 3 ? 1234567.891 : 12.5 * row);
        set->post();
    }
    DataSource src(set.get());
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* grid = new TDBGrid(&window);
    grid->setDataSource(&src);
    grid->setColumns({ColumnDef::of("CODIGO", "Código", 50),
                      ColumnDef::of("NOME", "Nome", 110).readOnlyColumn(),
                      ColumnDef::of("VALOR", "Valor", 64)});
    QTableView reference(&window);
    auto* delegate = new StyleDelegate;
    delegate->setParent(&reference); // a view does not own its delegate
    reference.setItemDelegate(delegate);
    reference.setModel(grid->dataModel());
    for (QTableView* view : {static_cast<QTableView*>(grid), &reference}) {
        view->setFixedSize(300, 160);
        view->verticalHeader()->setDefaultSectionSize(grid->verticalHeader()->defaultSectionSize());
        view->verticalHeader()->setFixedWidth(16);
        for (int c = 0; c < 3; ++c)
            view->setColumnWidth(c, grid->columnWidth(c));
        layout->addWidget(view);
    }
    auto* elsewhere = new QLineEdit(&window); // the focus, so no cell draws a focus frame
    layout->addWidget(elsewhere);
    showActive(&window);
    elsewhere->setFocus();
    set->moveTo(2);
    reference.selectionModel()->setCurrentIndex(grid->currentIndex(),
                                                QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();

    auto same = [&](const char* what) {
        const QImage shown = grid->viewport()->grab().toImage();
        const QImage styled = reference.viewport()->grab().toImage();
        ASSERT_EQ(styled.size(), shown.size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) != styled.pixel(x, y);
        EXPECT_EQ(0, differing) << what;
    };
    same("plain cells, a selected one, a text cut short, numbers to the right");

    // Colours set by the hook, and a cell of another font.
    auto colour = [](int row, QStyleOptionViewItem& opt) {
        if (row == 1)
            opt.backgroundBrush = QColor(0, 200, 0);
        if (row == 4)
            opt.palette.setColor(QPalette::Text, QColor(0, 128, 0));
        if (row == 0)
            opt.font.setBold(true);
    };
    grid->onDrawCell = [&](TDBGrid&, int row, const ColumnDef&, QStyleOptionViewItem& opt) {
        colour(row, opt);
    };
    delegate->hook = colour;
    grid->viewport()->update();
    reference.viewport()->update();
    QApplication::processEvents();
    same("cells coloured by the hook");
}

TEST(GridPainting, RowsGoingInOrOutLeaveNoStalePixels) {
    app();
    QList<std::pair<QString, QString>> rows;
    for (int i = 1; i <= 40; ++i)
        rows.append({QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')),
                     QStringLiteral("Evento %1").arg(i)});
    auto set = makeSet(rows);
    DataSource src(set.get());
    TDBGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({ColumnDef::of("CODIGO", "Código", 60), ColumnDef::of("NOME", "Nome", 160)});
    grid.resize(300, 12 * grid.verticalHeader()->defaultSectionSize());
    showActive(&grid);
    // What the window shows (its backing store), against the grid painted anew.
    auto shown = [&] {
        for (int i = 0; i < 3; ++i) // timers of zero (a layout, a stretch) and the painting
            QTest::qWait(0);
        return grid.screen()->grabWindow(grid.winId()).toImage();
    };
    auto expectNoStalePixels = [&](const char* what) {
        const QImage painted = shown();
        grid.viewport()->update();
        grid.verticalScrollBar()->update();
        const QImage fresh = shown();
        ASSERT_EQ(fresh.size(), painted.size());
        EXPECT_TRUE(painted == fresh) << what;
    };
    expectNoStalePixels("shown");
    set->moveTo(3);
    set->insert();
    expectNoStalePixels("a new record in the middle");
    set->fieldByName("CODIGO").setAsString("zzz");
    set->fieldByName("NOME").setAsString("Novo");
    set->post();
    expectNoStalePixels("posted, at its place in the order");
    set->moveTo(5);
    set->remove();
    expectNoStalePixels("a record removed from the middle");
    grid.verticalScrollBar()->setValue(10);
    expectNoStalePixels("scrolled");
    set->moveTo(2);
    set->insert();
    set->cancel();
    expectNoStalePixels("a new record above the rows shown, dropped");
    set->last();
    set->remove();
    expectNoStalePixels("the last record removed");
    set->cancelUpdates();
    expectNoStalePixels("all of it back");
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

// A column with a cell button ("Tot.", "Turno") shows its code whole beside
// the button, in the cell and in its editor, also where a narrower width was
// asked for.
TEST(GridColumns, ACodeWithACellButtonShowsWholeBesideIt) {
    app();
    using eventos::dataset::FieldDef;
    DataSet set("cdsCodigos", {FieldDef::string("CDGRTOTAPROD", 3, "Tot."),
                               FieldDef::string("NRTURNO", 2, "Turno"),
                               FieldDef::string("CDARVPROD", 20, "Produto")});
    set.createDataSet();
    set.append();
    set.fieldByName("CDGRTOTAPROD").setAsString("005");
    set.fieldByName("NRTURNO").setAsString("03");
    set.fieldByName("CDARVPROD").setAsString("1.01.0001");
    set.post();
    DataSource src(&set);
    TDBGrid grid;
    grid.setDataSource(&src);
    grid.setColumns({ColumnDef::of("CDGRTOTAPROD").withButton(),
                     ColumnDef::of("NRTURNO", "Turno", 38).withButton(),
                     ColumnDef::of("CDARVPROD", {}, 95).withButton()});
    grid.resize(500, 200);
    showActive(&grid);
    grid.setFocus();
    QApplication::processEvents();
    const int margins = 2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
    for (int col = 0; col < 3; ++col) {
        const QString shown = grid.model()->index(0, col).data().toString();
        const int text = grid.fontMetrics().horizontalAdvance(shown);
        // The button stands at the cell's right edge, as wide as at most 22 pixels.
        EXPECT_GE(grid.columnWidth(col), text + margins + 22) << shown.toStdString();
        grid.setCurrentIndex(grid.model()->index(0, col));
        QTest::keyClick(&grid, Qt::Key_F2);
        QLineEdit* editor = grid.cellEditor();
        ASSERT_NE(nullptr, editor) << shown.toStdString();
        const QMargins m = editor->textMargins();
        EXPECT_GE(editor->width() - m.left() - m.right(), text + 4) << shown.toStdString();
        QTest::keyClick(editor, Qt::Key_Escape);
    }
}

namespace {

// What the grid shows is what the set holds:namespace {

// What the grid shows is what the set holds: as many rows, each row's texts,
// and the current row on the set's record.
void expectGridFollowsSet(TDBGrid& grid, const std::string& step) {
    DataSet& set = *grid.dataSet();
    QAbstractItemModel* m = grid.model();
    ASSERT_EQ(set.rowCount(), m->rowCount()) << step;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            const int f = set.fieldByName(grid.columns().at(c).fieldName).index();
            EXPECT_EQ(set.displayTextAt(r, f), m->index(r, c).data().toString())
                << step << " row " << r << " column " << c;
        }
    EXPECT_EQ(set.recNo(), grid.currentIndex().row()) << step;
}

QStringList codes(DataSet& set) {
    QStringList out;
    const int f = set.fieldByName("CODIGO").index();
    for (int r = 0; r < set.rowCount(); ++r)
        out << set.valueAt(r, f).toString();
    return out;
}

} // namespace

// Deleting from a list sorted by a column (a title click) or in insertion
// order: no message, the grid's rows stay the set's rows.
TEST_F(Grid, DeletingKeepsTheGridOnTheSetsRecordsInAnyOrder) {
    ScriptedUi ui; // nothing scripted: any message fails the test
    struct Case {
        const char* order;
        int row;
        QStringList left;
    } cases[] = {
        // Sorted by name: 002 Aniversário, 004 Batizado, 003 Bodas, 001 Casamento, 005 Formatura.
        {.order = "NOME", .row = 0, .left = {"004", "003", "001", "005"}},
        {.order = "NOME", .row = 2, .left = {"002", "004", "001", "005"}},
        {.order = "NOME", .row = 4, .left = {"002", "004", "003", "001"}},
        {.order = "", .row = 0, .left = {"002", "003", "004", "005"}},
        {.order = "", .row = 1, .left = {"001", "003", "004", "005"}},
        {.order = "", .row = 4, .left = {"001", "002", "003", "004"}},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.order) + " row " + std::to_string(c.row);
        set = makeTypes();
        src->setDataSet(set.get());
        set->setIndexFieldNames(QString::fromLatin1(c.order));
        goTo(c.row, "NOME");
        ASSERT_EQ(c.row, set->recNo()) << name;
        set->remove();
        QApplication::processEvents();
        EXPECT_EQ(c.left, codes(*set)) << name;
        expectGridFollowsSet(*grid, name);
        // And the next delete goes on from there.
        set->remove();
        QApplication::processEvents();
        expectGridFollowsSet(*grid, name + ", again");
    }
    ui.verify();
}

// A record posted in a sorted list moves to its place; the grid follows it
// there without losing its rows.
TEST_F(Grid, APostedRecordMovesToItsPlaceInTheOrder) {
    ScriptedUi ui;
    set->setIndexFieldNames("NOME");
    goTo(4, "NOME"); // Formatura, the last
    QTest::keyClick(grid.get(), Qt::Key_Down);
    ASSERT_EQ(State::Insert, set->state());
    type("Abertura");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    set->post();
    expectGridFollowsSet(*grid, "insert");
    EXPECT_EQ(0, set->recNo());
    EXPECT_EQ("Abertura", value("NOME"));

    goTo(1, "NOME"); // Aniversário
    type("Zumba");
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    set->post();
    expectGridFollowsSet(*grid, "edit");
    EXPECT_EQ(5, set->recNo());
    EXPECT_EQ("Zumba", value("NOME"));
    ui.verify();
}

// The column of the set's order shows Qt's ascending sort indicator, also
// after the title is clicked again; insertion order shows none.
TEST_F(Grid, TheSortedColumnShowsTheSortIndicator) {
    QHeaderView* header = grid->horizontalHeader();
    EXPECT_FALSE(header->isSortIndicatorShown());
    QObject::connect(grid.get(), &TDBGrid::titleClicked,
                     [this](int, const QString& field) { set->setIndexFieldNames(field); });
    for (int column : {1, 1, 0}) {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + 5, header->height() / 2));
        EXPECT_TRUE(header->isSortIndicatorShown()) << column;
        EXPECT_EQ(column, header->sortIndicatorSection()) << column;
        EXPECT_EQ(Qt::AscendingOrder, header->sortIndicatorOrder()) << column;
    }
    set->setIndexFieldNames("VALOR;NOME");
    EXPECT_EQ(2, header->sortIndicatorSection());
    set->setIndexFieldNames("");
    EXPECT_FALSE(header->isSortIndicatorShown());
}

// Whoever posts (here the set itself, as a toolbar button does), the text
// still in the cell editor goes in first; a bad text stops the post and stays.
TEST_F(Grid, APostWritesTheTextStillInTheCellEditor) {
    goTo(1, "NOME");
    type("Noivado");
    ASSERT_TRUE(grid->isCellEditing());
    QString seenInBeforePost;
    set->beforePost = [&](DataSet& s) { seenInBeforePost = s.fieldByName("NOME").asString(); };
    set->post();
    EXPECT_EQ("Noivado", seenInBeforePost);
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_EQ("Noivado", value("NOME"));

    goTo(1, "VALOR");
    type("12.5"); // no number: the dot separates thousands
    EXPECT_THROW(set->post(), eventos::dataset::DataSetError);
    EXPECT_EQ(State::Edit, set->state());
    ASSERT_TRUE(grid->isCellEditing());
    EXPECT_EQ("12.5", grid->cellEditor()->text());
    grid->cellEditor()->setText("12");
    grid->cellEditor()->setModified(true);
    set->post();
    EXPECT_DOUBLE_EQ(12, set->fieldByName("VALOR").asFloat());
}

TEST_F(Grid, SetSelectedFieldSelectsOnlyAVisibleColumnOfTheGrid) {
    EXPECT_TRUE(grid->setSelectedField("nome"));
    EXPECT_EQ("NOME", grid->selectedField());
    EXPECT_EQ(1, grid->currentIndex().column());
    EXPECT_FALSE(grid->setSelectedField("NENHUM"));
    grid->setColumnVisible("VALOR", false);
    EXPECT_FALSE(grid->setSelectedField("VALOR"));
    EXPECT_EQ("NOME", grid->selectedField());
    // Without rows the column is kept for the first one.
    set->emptyDataSet();
    EXPECT_TRUE(grid->setSelectedField("CODIGO"));
    QTest::keyClick(grid.get(), Qt::Key_Insert);
    EXPECT_EQ(0, grid->currentIndex().column());
    EXPECT_EQ("CODIGO", grid->selectedField());
}

TEST_F(Grid, TypingIntoAnEmptyGridStartsItsFirstRecordWithTheKey) {
    set->emptyDataSet();
    ASSERT_TRUE(grid->setSelectedField("CODIGO"));
    type("7");
    EXPECT_EQ(State::Insert, set->state());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ("7", value("CODIGO"));
    // A read-only grid takes no record from a key.
    set->cancel();
    grid->setGridReadOnly(true);
    QTest::keyClick(grid.get(), '8');
    EXPECT_EQ(State::Browse, set->state());
    EXPECT_TRUE(set->isEmpty());
}

namespace {

// A grid in a window with a plain edit to leave it for and a window shortcut
// on Delete and Ctrl+Delete, as the screens' menus have.
class GridInWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        set = makeTypes();
        src = std::make_unique<DataSource>(set.get());
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        grid = new TDBGrid(window.get());
        grid->setDataSource(src.get());
        grid->setColumns({ColumnDef::of("CODIGO", "Código", 60), ColumnDef::of("NOME", "Nome", 160),
                          ColumnDef::of("VALOR", "Valor", 80)});
        other = new QLineEdit(window.get());
        layout->addWidget(grid);
        layout->addWidget(other);
        menuDelete = new QAction(window.get());
        menuDelete->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Delete),
                                  QKeySequence(Qt::SHIFT | Qt::Key_Delete),
                                  QKeySequence(Qt::ALT | Qt::Key_Delete)});
        menuDelete->setShortcutContext(Qt::WindowShortcut);
        window->addAction(menuDelete);
        QObject::connect(menuDelete, &QAction::triggered, [this] { ++menuDeletes; });
        window->resize(420, 320);
        showActive(window.get());
        grid->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void goTo(int row, const QString& field) {
        grid->setCurrentIndex(grid->model()->index(row, grid->dataModel()->columnOfField(field)));
    }
    void type(const QString& text) {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    std::unique_ptr<DataSet> set;
    std::unique_ptr<DataSource> src;
    std::unique_ptr<QWidget> window;
    TDBGrid* grid = nullptr;
    QLineEdit* other = nullptr;
    QAction* menuDelete = nullptr;
    int menuDeletes = 0;
};

} // namespace

// Leaving a cell for another row, or leaving the grid, runs the column's exit
// check as leaving it for another column does; a failing check keeps the cell.
TEST_F(GridInWindow, TheColumnExitCheckRunsOnARowChangeAndWhenTheFocusLeaves) {
    ScriptedUi ui;
    QStringList exits;
    grid->onColExit = [&](TDBGrid& g) {
        exits << QString("%1@%2").arg(g.selectedField()).arg(g.dataSet()->recNo());
        if (GridText(g, "CODIGO", false) == "999")
            eventos::client::MensErro("Código inválido.");
    };
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool focusLeaves = false;
    } cases[] = {
        {.name = "Down", .leave = [&] { QTest::keyClick(grid->cellEditor(), Qt::Key_Down); }},
        {.name = "another row", .leave = [&] { goTo(3, "CODIGO"); }},
        {.name = "another row and column", .leave = [&] { goTo(3, "NOME"); }},
        {.name = "the focus leaves",
         .leave = [&] { other->setFocus(Qt::TabFocusReason); },
         .focusLeaves = true},
    };
    for (const Case& c : cases) {
        grid->setFocus(Qt::TabFocusReason);
        goTo(1, "CODIGO");
        exits.clear();
        type("999");
        ui.expectError("Código inválido.");
        c.leave();
        QApplication::processEvents();
        EXPECT_EQ(QStringList({"CODIGO@1"}), exits) << c.name;
        EXPECT_EQ(1, set->recNo()) << c.name;
        EXPECT_EQ(1, grid->currentIndex().row()) << c.name;
        EXPECT_EQ(0, grid->currentIndex().column()) << c.name;
        EXPECT_TRUE(grid->hasFocus()) << c.name;
        EXPECT_EQ(State::Edit, set->state()) << c.name;
        ui.verify();

        // Corrected, the same move goes through.
        type("006");
        c.leave();
        QApplication::processEvents();
        EXPECT_EQ(QStringList({"CODIGO@1", "CODIGO@1"}), exits) << c.name;
        EXPECT_EQ(c.focusLeaves, !grid->hasFocus()) << c.name;
        if (!c.focusLeaves) {
            EXPECT_NE(1, set->recNo()) << c.name;
        }
        set->cancel();
    }
}

// A new record nobody typed into is dropped when it is left, without its
// column check; one typed into is kept.
TEST_F(GridInWindow, AnUntouchedNewRecordIsDroppedWhenLeft) {
    ScriptedUi ui;
    int checks = 0;
    grid->onColExit = [&](TDBGrid&) { ++checks; };
    set->afterInsert = [](DataSet& s) { s.fieldByName("VALOR").setAsFloat(1); }; // a default
    const int changes = set->changeCount();
    struct Case {
        const char* name;
        std::function<void()> leave;
    } cases[] = {
        {.name = "Up", .leave = [&] { QTest::keyClick(grid, Qt::Key_Up); }},
        {.name = "another row", .leave = [&] { goTo(1, "NOME"); }},
        {.name = "the focus leaves", .leave = [&] { other->setFocus(Qt::TabFocusReason); }},
    };
    for (const Case& c : cases) {
        grid->setFocus(Qt::TabFocusReason);
        goTo(4, "CODIGO");
        QTest::keyClick(grid, Qt::Key_Down); // checks the row it leaves
        ASSERT_EQ(State::Insert, set->state()) << c.name;
        checks = 0;
        ASSERT_EQ(6, grid->model()->rowCount()) << c.name;
        c.leave();
        QApplication::processEvents();
        EXPECT_EQ(State::Browse, set->state()) << c.name;
        EXPECT_EQ(5, set->recordCount()) << c.name;
        EXPECT_EQ(changes, set->changeCount()) << c.name;
        EXPECT_EQ(0, checks) << c.name;
        expectGridFollowsSet(*grid, c.name);
    }
    // Typed into, the record stays when the focus leaves.
    grid->setFocus(Qt::TabFocusReason);
    goTo(4, "CODIGO");
    QTest::keyClick(grid, Qt::Key_Down);
    checks = 0;
    type("007");
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(State::Insert, set->state());
    EXPECT_EQ("007", set->fieldByName("CODIGO").asString().toStdString());
    EXPECT_EQ(1, checks);
    ui.verify();
}

// Delete with any modifier belongs to the grid while no cell is edited: the
// window's shortcut does not fire, the key hook sees it, and Ctrl+Delete
// deletes the record after a question. In a cell editor and in a read-only
// grid the shortcut keeps its key.
TEST_F(GridInWindow, DeleteWithAnyModifierIsTheGridsKey) {
    ScriptedUi ui;
    QList<Qt::KeyboardModifiers> seen;
    bool swallow = false;
    grid->onKeyPress = [&](TDBGrid&, QKeyEvent* e) {
        if (e->key() == Qt::Key_Delete)
            seen << e->modifiers();
        return swallow;
    };
    goTo(1, "NOME");
    swallow = true;
    for (Qt::KeyboardModifier m : {Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier})
        QTest::keyClick(grid, Qt::Key_Delete, m);
    EXPECT_EQ(0, menuDeletes);
    EXPECT_EQ(
        (QList<Qt::KeyboardModifiers>{Qt::ControlModifier, Qt::ShiftModifier, Qt::AltModifier}),
        seen);
    EXPECT_EQ(5, set->recordCount());

    swallow = false;
    ui.expectQuestion("Excluir o registro?", eventos::client::mrCancel);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(5, set->recordCount());
    ui.expectQuestion("Excluir o registro?", eventos::client::mrOk);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(4, set->recordCount());
    EXPECT_FALSE(set->locate("CODIGO", {"002"}));
    EXPECT_EQ(0, menuDeletes);
    ui.verify();

    type("x"); // a cell editor is open: its keys are its own, the window's shortcut fires
    ASSERT_TRUE(grid->isCellEditing());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(1, menuDeletes);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Escape);
    grid->setGridReadOnly(true);
    QTest::keyClick(grid, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(2, menuDeletes);
    EXPECT_EQ(4, set->recordCount());
    ui.verify();
}

TEST_F(GridInWindow, FocusColumnGivesTheGridTheFocusInThatColumn) {
    other->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    int enters = 0;
    grid->onEnter = [&](TDBGrid&) { ++enters; };
    EXPECT_TRUE(grid->focusColumn("VALOR"));
    QApplication::processEvents();
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ("VALOR", grid->selectedField());
    EXPECT_EQ(1, enters);
    EXPECT_FALSE(grid->focusColumn("NENHUM"));
}

// A keyboard user moves between the pages of a screen with Ctrl+Tab and
// Ctrl+Shift+Tab, also with the focus in a grid.
TEST(GridInPages, ControlTabMovesToTheNextPageAndControlShiftTabToThePrevious) {
    app();
    auto set = makeTypes();
    DataSource src(set.get());
    QTabWidget tabs;
    auto* grid = new TDBGrid;
    grid->setDataSource(&src);
    grid->setColumns({ColumnDef::of("CODIGO", "Código", 60), ColumnDef::of("NOME", "Nome", 160)});
    tabs.addTab(grid, QStringLiteral("Itens"));
    tabs.addTab(new QLineEdit, QStringLiteral("Mão de Obra"));
    tabs.addTab(new QLineEdit, QStringLiteral("Dados Adicionais"));
    tabs.resize(420, 240);
    showActive(&tabs);
    struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int page;
    } cases[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 1},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
    };
    for (const auto& c : cases) {
        tabs.setCurrentIndex(0);
        grid->setFocus();
        QApplication::processEvents();
        ASSERT_EQ(grid, QApplication::focusWidget());
        QTest::keyClick(grid, c.key, c.mods);
        EXPECT_EQ(c.page, tabs.currentIndex()) << c.key;
        // The grid's own row stays where it was.
        EXPECT_EQ(0, set->recNo()) << c.key;
    }
}

// The cell editor holds a text field to its size in characters, as the
// database counts them: an emoji is one.
TEST_F(Grid, TheCellEditorCountsCharactersTypedAndPasted) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    goTo(0, "NOME");
    typeCharacters(QString(29, 'a') + emoji + "b" + emoji);
    ASSERT_NE(nullptr, grid->cellEditor());
    EXPECT_EQ(QString(29, 'a') + emoji, grid->cellEditor()->text());
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(QString(29, 'a') + emoji, value("NOME"));

    goTo(1, "NOME");
    typeCharacters(emoji);
    ASSERT_NE(nullptr, grid->cellEditor());
    EXPECT_EQ(emoji, grid->cellEditor()->text()); // an emoji opens the cell too
    QApplication::clipboard()->setText(QString(28, 'x') + emoji + emoji);
    QTest::keyClick(grid->cellEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(emoji + QString(28, 'x') + emoji, grid->cellEditor()->text());
    QTest::keyClick(grid->cellEditor(), Qt::Key_Return);
    EXPECT_EQ(emoji + QString(28, 'x') + emoji, value("NOME"));
}

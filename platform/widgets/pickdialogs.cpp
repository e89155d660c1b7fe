/*
 * Three modal pickers over a data set: one row found by typing, several rows ticked, or a text
 * search through the records. PickDialog stacks a DataSetModel, a PickFilter and a grid, so a row
 * number is either a grid row or a set row, and the two are mapped at each crossing. Every change
 * of the search box goes through search(), which refilters, chooses the page of the stack and
 * places the cursor; accept() then records the set row. ListPickDialog shows the model unfiltered
 * and hands its ticks back as comma-separated codes. FindDialog has no grid and moves the set's
 * own current record.
 */
#include "platform/widgets/pickdialogs.h"

#include "platform/client/abort.h"
#include "platform/widgets/dbgrid.h"

#include <algorithm>

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace eventos::widgets {

using eventos::dataset::DataSet;
using eventos::dataset::DataSource;

// Cuts at the first bar: "Clientes|Nenhum cliente" gives the caption "Clientes" and the empty-list
// text "Nenhum cliente". "Clientes|" and "Clientes" both fall back to the default text; without a
// bar the title is returned untrimmed.
std::pair<QString, QString> splitPickTitle(const QString& title) {
    const int bar = title.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {title, QStringLiteral("Não há registros.")};
    QString empty = title.mid(bar + 1).trimmed();
    if (empty.isEmpty())
        empty = QStringLiteral("Não há registros.");
    return {title.left(bar).trimmed(), empty};
}

namespace {

// A grid over shown, with the columns (and their widths) of columns.
QTableView* makeGrid(QWidget* parent, DataSetModel* columns, QAbstractItemModel* shown) {
    // The column layout comes from the DataSetModel even when a proxy is shown, because the width
    // calculation needs that type. PickFilter drops rows, not columns, so index i means the same
    // column in both.
    auto* grid = new QTableView(parent);
    grid->setModel(shown);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Tab leaves the grid for the next control instead of walking from cell to cell.
    grid->setTabKeyNavigation(false);
    for (int i = 0; i < columns->columns().size(); ++i)
        grid->setColumnWidth(i, fittedColumnWidth(*grid, *columns, i));
    return grid;
}

QTableView* makeGrid(QWidget* parent, DataSetModel* model) {
    return makeGrid(parent, model, model);
}

// Tells typing from commands: Ctrl, Alt and Meta combinations are refused, while Shift is allowed
// so that capitals count. Arrows and function keys carry no text and fail the second test.
bool isPrintable(const QKeyEvent* e) {
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString t = e->text();
    return !t.isEmpty() && t.at(0).isPrint();
}

// Text as the office types it: no accents ("salao" is "Salão"), no case.
QString folded(const QString& text) {
    // Form D splits an accented letter into its base and a combining mark, so "ã" becomes "a" plus
    // a tilde; the loop then drops the mark. Without this step "ã" would be a single letter and
    // stay as it is.
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (const QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

// Letters and digits only: "1.01.0001" typed as "1010001".
QString compact(const QString& text) {
    // Text made of punctuation gives an empty result. Every string starts with an empty one, so
    // callers must test for it before using the result as a prefix.
    QString out;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            out.append(c);
    return out;
}

// The empty test is needed because all_of is true for an empty range.
bool allDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(),
                                          [](QChar c) { return c.isDigit(); });
}

// A code without its padding: "007" is typed "7".
QString unpadded(const QString& digits) {
    // Stops before the last digit, so "000" becomes "0" and not an empty string, which would match
    // as a prefix of everything.
    int i = 0;
    while (i < digits.size() - 1 && digits.at(i) == QLatin1Char('0'))
        ++i;
    return digits.mid(i);
}

// Expects text already folded. "1.01.0001 - salao/festas" gives "1.01.0001", "salao" and "festas";
// text of separators alone gives an empty list.
QStringList wordsOf(const QString& foldedText) {
    // A dot joins the parts of a code, not words.
    static const QRegularExpression gaps(QStringLiteral("[\\s\\-/(),;:|]+"));
    return foldedText.split(gaps, Qt::SkipEmptyParts);
}

} // namespace

// The rows of a pick list that the typed text finds (see PickDialog). The
// texts of every row are folded once, not per key.
class PickFilter : public QSortFilterProxyModel {
  public:
    explicit PickFilter(DataSetModel* model, QObject* parent)
        : QSortFilterProxyModel(parent), model_(model) {
        setSourceModel(model);
        // The cached rows are indexed by source row number, so an insertion or removal shifts them
        // and an edit makes their text stale. The whole cache is dropped and the next prepare()
        // rebuilds it.
        const auto forget = [this] { rows_.clear(); };
        connect(model, &QAbstractItemModel::modelReset, this, forget);
        connect(model, &QAbstractItemModel::rowsInserted, this, forget);
        connect(model, &QAbstractItemModel::rowsRemoved, this, forget);
        connect(model, &QAbstractItemModel::dataChanged, this, forget);
    }

    // Both forms of the text must be in place before invalidateFilter(), which has the rows judged
    // again through filterAcceptsRow(). " Salão 12 " is kept as "salao 12" and as the words
    // "salao" and "12".
    void setText(const QString& text) {
        text_ = folded(text.trimmed());
        typed_ = wordsOf(text_);
        invalidateFilter();
    }
    const QString& text() const { return text_; }

    // Whether the cell of a source row in column starts with the whole text.
    bool startsColumn(int sourceRow, int column) const {
        // An empty text is a prefix of every cell, so without this test the first row would always
        // win in PickDialog::search().
        if (text_.isEmpty())
            return false;
        prepare();
        const Row& r = rows_.at(sourceRow);
        if (column < 0 || column >= r.cells.size())
            return false;
        const QString& cell = r.cells.at(column);
        // Compares with and without punctuation: "101" finds "1.01.0001" because that cell
        // compacts to "1010001". A column that is not searched has an empty cell here and can't
        // match.
        const QString c = compact(text_);
        return cell.startsWith(text_) || (!c.isEmpty() && compact(cell).startsWith(c));
    }

    // Whether each typed word is a whole word of the source row ("bolo" is
    // one of "Bolo de casamento", not of "Lasanha à bolonhesa").
    bool hasWholeWords(int sourceRow) const {
        // all_of over no words would be true for every row. The text may still be non-empty here,
        // as with a lone "-", which splits into no words.
        if (typed_.isEmpty())
            return false;
        prepare();
        const Row& r = rows_.at(sourceRow);
        return std::all_of(typed_.begin(), typed_.end(),
                           [&](const QString& w) { return r.words.contains(w); });
    }

  protected:
    // Each typed word must be found, in any order and in any searched column, so "maria 12" keeps
    // a row with code 12 and a name containing the word Maria. With no words typed, all rows stay.
    bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override {
        if (typed_.isEmpty())
            return true;
        prepare();
        const Row& r = rows_.at(sourceRow);
        return std::all_of(typed_.begin(), typed_.end(),
                           [&](const QString& w) { return findsWord(r, w); });
    }

  private:
    struct Row {
        // Indexed by column number, unlike the three lists below, which skip empty and unsearched
        // cells and so must not be indexed by column.
        QStringList cells;    // folded, per column ("" for a column not searched)
        QStringList words;    // every word of the searched cells
        QStringList compacts; // each searched cell in letters and digits only
        QStringList numbers;  // each all-digit word without its leading zeros
    };

    // Tries three prefixes in turn: against the row's words, against whole cells without
    // punctuation, and against numbers without padding. "1010001" reaches "1.01.0001" by the
    // second, and "07" reaches "007" by the third, since both sides reduce to "7".
    static bool findsWord(const Row& r, const QString& w) {
        for (const QString& word : r.words)
            if (word.startsWith(w))
                return true;
        if (const QString c = compact(w); !c.isEmpty())
            for (const QString& cell : r.compacts)
                if (cell.startsWith(c))
                    return true;
        if (allDigits(w))
            for (const QString& n : r.numbers)
                if (n.startsWith(unpadded(w)))
                    return true;
        return false;
    }

    // Fills the cache on demand, so it must run before any use of rows_. The row count alone is
    // compared here; a change that leaves the count equal is noticed through the signals connected
    // in the constructor.
    void prepare() const {
        const int n = model_->rowCount();
        if (rows_.size() == n)
            return;
        rows_.clear();
        rows_.reserve(n);
        const int columns = model_->columnCount();
        // Numbers and dates are shown, not searched: "12" finding every price
        // that starts with it would hide the codes and names asked for.
        QList<bool> searched;
        for (int c = 0; c < columns; ++c) {
            // A column with no field behind it is searched, since there is no type to rule it out.
            const auto* f = model_->fieldAt(c);
            searched << (!f || (f->type() != eventos::dataset::FieldType::Float &&
                                f->type() != eventos::dataset::FieldType::DateTime &&
                                f->type() != eventos::dataset::FieldType::Blob));
        }
        for (int row = 0; row < n; ++row) {
            Row r;
            for (int c = 0; c < columns; ++c) {
                if (!searched.at(c)) {
                    // The placeholder keeps cells aligned with the column numbers that
                    // startsColumn() receives.
                    r.cells << QString();
                    continue;
                }
                // The text is taken from the model's display data, so the search works on what the
                // grid shows and not on the raw value.
                const QString cell = folded(model_->index(row, c).data().toString().trimmed());
                r.cells << cell;
                if (cell.isEmpty())
                    continue;
                r.compacts << compact(cell);
                for (const QString& w : wordsOf(cell)) {
                    r.words << w;
                    if (allDigits(w))
                        r.numbers << unpadded(w);
                }
            }
            rows_.append(std::move(r));
        }
    }

    DataSetModel* model_;
    QString text_;
    QStringList typed_;
    // Mutable because the const filter methods fill it through prepare().
    mutable QList<Row> rows_;
};

// --- PickDialog --------------------------------------------------------------------

PickDialog::PickDialog(DataSource* source, const QString& title, QWidget* parent)
    : QDialog(parent), source_(source) {
    setObjectName(QStringLiteral("frmPesquisa"));
    const auto [caption, emptyText] = splitPickTitle(title);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Pesquisa") : caption);
    model_ = new DataSetModel(this);
    model_->setReadOnly(true);
    model_->setDataSource(source);
    // Parented to the dialog like the model, so Qt deletes both with it.
    filter_ = new PickFilter(model_, this);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* lbl = new QLabel(QStringLiteral("&Procurar:"), this);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("edtProcura"));
    search_->setPlaceholderText(QStringLiteral("código ou parte do nome"));
    lbl->setBuddy(search_);
    top->addWidget(lbl);
    top->addWidget(search_, 1);
    layout->addLayout(top);

    stack_ = new QStackedWidget(this);
    grid_ = makeGrid(stack_, model_, filter_);
    grid_->setObjectName(QStringLiteral("dbgPesquisa"));
    empty_ = new QLabel(emptyText, stack_);
    empty_->setObjectName(QStringLiteral("lblVazio"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    noMatch_ = new QLabel(stack_);
    noMatch_->setObjectName(QStringLiteral("lblNenhum"));
    noMatch_->setAlignment(Qt::AlignCenter);
    noMatch_->setWordWrap(true);
    // This label repeats what the user typed. Plain text shows it literally, where the default
    // format could take angle brackets for rich text.
    noMatch_->setTextFormat(Qt::PlainText);
    stack_->addWidget(grid_);
    stack_->addWidget(empty_);
    stack_->addWidget(noMatch_);
    layout->addWidget(stack_, 1);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PickDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PickDialog::reject);

    DataSet* set = model_->dataSet();
    // Decided once, at opening: search() does nothing while the empty page is up, so the dialog
    // does not leave it later.
    const bool empty = !set || !set->active() || set->isEmpty();
    stack_->setCurrentWidget(empty ? static_cast<QWidget*>(empty_) : grid_);
    search_->setEnabled(!empty);
    ok_->setEnabled(!empty);
    if (!empty) {
        // Start on the set's current record.
        const int row = filter_->mapFromSource(model_->index(std::max(0, set->recNo()), 0)).row();
        // recNo() is a set row and has to be mapped to a grid row; the clamp to 0 covers a set
        // that reports a negative position.
        grid_->setCurrentIndex(filter_->index(row, 0));
        grid_->selectRow(row);
    }
    // Connected once the pages and the starting row are set. The signal also fires when
    // setSearchColumn() clears the box.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { search(t); });
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int section) { setSearchColumn(section); });
    connect(grid_, &QTableView::doubleClicked, this, [this] { accept(); });
    // Both widgets are filtered so that Enter, Escape and the arrows act the same whichever of
    // them has the focus.
    search_->installEventFilter(this);
    grid_->installEventFilter(this);
    // The dialog follows its columns within limits: columns totalling 500 give a width of 540,
    // while 1000 is cut to 900.
    int width = 40;
    for (int i = 0; i < model_->columnCount(); ++i)
        width += grid_->columnWidth(i);
    resize(std::clamp(width, 360, 900), 380);
    (empty ? static_cast<QWidget*>(buttons) : grid_)->setFocus();
}

PickDialog::~PickDialog() = default;

bool PickDialog::isShowingEmpty() const {
    return stack_->currentWidget() == empty_;
}

bool PickDialog::isShowingNoMatch() const {
    return stack_->currentWidget() == noMatch_;
}

// The search column steers where the cursor lands, not which rows are kept. It is stored before
// clear(), because clearing a non-empty box runs search() at once and that call already uses the
// new column.
void PickDialog::setSearchColumn(int column) {
    if (column < 0 || column >= model_->columnCount())
        return;
    searchColumn_ = column;
    search_->clear();
}

// Returns the set's row, not the grid's: with set rows 3, 8 and 15 kept, the cursor on the second
// line gives 8. It is -1 when there is no current row or a message page is showing.
int PickDialog::selectedRow() const {
    const QModelIndex i = grid_->currentIndex();
    if (!i.isValid() || isShowingNoMatch() || isShowingEmpty())
        return -1;
    return filter_->mapToSource(i).row();
}

// Returns whether a row is left to pick. The cursor is placed anew on every call, since filtering
// can remove the row it was on.
bool PickDialog::search(const QString& text) {
    if (isShowingEmpty())
        return false;
    // Read before the filter changes, and as a set row, which keeps its meaning when the grid rows
    // are renumbered.
    const int before = selectedRow();
    filter_->setText(text);
    const int rows = filter_->rowCount();
    if (rows == 0) {
        noMatch_->setText(
            QStringLiteral("Nenhum registro encontrado para \"%1\".").arg(text.trimmed()));
        stack_->setCurrentWidget(noMatch_);
        ok_->setEnabled(false);
        return false;
    }
    stack_->setCurrentWidget(grid_);
    ok_->setEnabled(true);
    // The row whose search column starts with the text, else the first whose
    // words are the typed words whole, else the first kept; with no text, the
    // row the cursor was on.
    int target = -1;
    // Clearing the text brings all rows back, so the mapping finds the earlier row. After a search
    // without matches before is -1, both loops below find nothing for an empty text, and the
    // cursor goes to the first row.
    if (filter_->text().isEmpty() && before >= 0)
        target = filter_->mapFromSource(model_->index(before, 0)).row();
    // The filter's tests take source rows while the loops count grid rows. With "Torta e bolo" and
    // "Bolo de mel" in the search column, "bolo" keeps both and the first loop lands on the
    // second, whose cell starts with the text.
    const auto sourceRow = [this](int r) { return filter_->mapToSource(filter_->index(r, 0)).row(); };
    for (int r = 0; target < 0 && r < rows; ++r)
        if (filter_->startsColumn(sourceRow(r), searchColumn_))
            target = r;
    for (int r = 0; target < 0 && r < rows; ++r)
        if (filter_->hasWholeWords(sourceRow(r)))
            target = r;
    if (target < 0)
        target = 0;
    // The inner max keeps the upper bound from falling to -1 with no columns, as std::clamp needs
    // its low bound not above its high one.
    const int column = std::clamp(searchColumn_, 0, std::max(0, filter_->columnCount() - 1));
    grid_->setCurrentIndex(filter_->index(target, column));
    grid_->selectRow(target);
    return true;
}

void PickDialog::accept() {
    DataSet* set = model_->dataSet();
    const int row = selectedRow();
    if (!set || row < 0)
        return; // nothing under the cursor: nothing is picked, the dialog stays
    // Stored as a set row before the base call closes the dialog, so it is there for the caller
    // afterwards. The set's current record is not moved here.
    pickedRow_ = row;
    QDialog::accept();
}

bool PickDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* ke = static_cast<QKeyEvent*>(event);
    switch (ke->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The key is consumed even when accept() finds no row, so it does not go on to trigger a
        // default button.
        accept();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (watched == search_) {
            // The list moves while the focus stays in the search box. The sent event passes
            // through this filter again with the grid as the watched object; having no printable
            // text, it then falls through to the grid itself.
            QCoreApplication::sendEvent(grid_, event);
            return true;
        }
        break;
    default:
        break;
    }
    // Backspace is named apart because its text is a control character, which isPrintable()
    // refuses. Space does count as printable and goes to the search text.
    if (watched == grid_ && (isPrintable(ke) || ke->key() == Qt::Key_Backspace)) {
        // Typing in the list goes on with the search text.
        search_->setFocus();
        // The first key must be passed on by hand, since it was addressed to the grid; later ones
        // arrive through the focus. On its second pass here the watched object is the search box,
        // so it is let through.
        QCoreApplication::sendEvent(search_, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// --- ListPickDialog ------------------------------------------------------------------

ListPickDialog::ListPickDialog(DataSet* set, const QString& title, const QString& codeField,
                               const QString& preselected, QWidget* parent)
    : QDialog(parent), source_(set), codeField_(codeField) {
    setObjectName(QStringLiteral("frmPesquisaLista"));
    const auto [caption, emptyText] = splitPickTitle(title);
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Pesquisa") : caption);
    model_ = new DataSetModel(this);
    model_->setReadOnly(true);
    // The source is a member of this dialog, built on the given set, whereas PickDialog is handed
    // its source by the caller.
    model_->setDataSource(&source_);
    model_->setCheckable(true);

    auto* layout = new QVBoxLayout(this);
    grid_ = makeGrid(this, model_);
    grid_->setObjectName(QStringLiteral("dbgPesquisaLista"));
    layout->addWidget(grid_, 1);
    auto* marks = new QHBoxLayout;
    auto* all = new QPushButton(QStringLiteral("&Marcar todos"), this);
    auto* none = new QPushButton(QStringLiteral("&Desmarcar todos"), this);
    marks->addWidget(all);
    marks->addWidget(none);
    marks->addStretch(1);
    layout->addLayout(marks);
    connect(all, &QPushButton::clicked, this, [this] { setAllChecked(true); });
    connect(none, &QPushButton::clicked, this, [this] { setAllChecked(false); });
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancelar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &ListPickDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ListPickDialog::reject);

    // "3, 7,,12" becomes "3", "7" and "12": blanks around a code and empty parts are dropped.
    QStringList wanted;
    for (const QString& c : preselected.split(QLatin1Char(','), Qt::SkipEmptyParts))
        wanted << c.trimmed();
    if (set && set->active()) {
        if (auto* f = set->findField(codeField)) {
            for (int r = 0; r < model_->rowCount(); ++r) {
                // Model row r is also set row r, as no filter stands between them. Codes compare
                // as trimmed text without regard to case, so "7" does not tick a row coded "07".
                const QString code = set->valueAt(r, f->index()).toString().trimmed();
                // A preselected code that has no row leaves no trace, so it is also absent from
                // joinedCodes().
                if (wanted.contains(code, Qt::CaseInsensitive))
                    model_->setChecked(r, true);
            }
        }
    }
    if (model_->rowCount() > 0)
        grid_->setCurrentIndex(model_->index(0, 0));
    grid_->installEventFilter(this);
    resize(480, 380);
    grid_->setFocus();
}

// Gives the ticked codes in the form the constructor takes as preselected, such as "3,12". An
// unknown code field gives the same empty result as no ticks.
QString ListPickDialog::joinedCodes() const {
    DataSet* set = model_->dataSet();
    auto* f = set ? set->findField(codeField_) : nullptr;
    if (!f)
        return {};
    QStringList codes;
    for (int r : model_->checkedRows())
        codes << set->valueAt(r, f->index()).toString().trimmed();
    return codes.join(QLatin1Char(','));
}

void ListPickDialog::setAllChecked(bool on) {
    for (int r = 0; r < model_->rowCount(); ++r)
        model_->setChecked(r, on);
}

bool ListPickDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_ && event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Space toggles the row under the cursor whichever column it is in, and is consumed so
        // that the grid does not react to it as well.
        if (ke->key() == Qt::Key_Space) {
            const int r = grid_->currentIndex().row();
            model_->setChecked(r, !model_->isChecked(r));
            return true;
        }
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- FindDialog ---------------------------------------------------------------------

FindDialog::FindDialog(DataSet* set, QWidget* parent) : QDialog(parent), set_(set) {
    setObjectName(QStringLiteral("frmProcura"));
    setWindowTitle(QStringLiteral("Procurar"));
    auto* layout = new QVBoxLayout(this);
    auto* row1 = new QHBoxLayout;
    auto* lblCampo = new QLabel(QStringLiteral("&Campo:"), this);
    columns_ = new QComboBox(this);
    columns_->setObjectName(QStringLiteral("cbxCampo"));
    lblCampo->setBuddy(columns_);
    row1->addWidget(lblCampo);
    row1->addWidget(columns_, 1);
    layout->addLayout(row1);
    auto* row2 = new QHBoxLayout;
    auto* lblTexto = new QLabel(QStringLiteral("&Texto:"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("edtTexto"));
    lblTexto->setBuddy(text_);
    row2->addWidget(lblTexto);
    row2->addWidget(text_, 1);
    layout->addLayout(row2);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblSituacao"));
    layout->addWidget(status_);
    auto* buttons = new QDialogButtonBox(this);
    // The action role does not accept the dialog by itself, so a search without a match leaves it
    // open for another try. As the default button it also answers Enter in the text box.
    auto* find = buttons->addButton(QStringLiteral("&Procurar"), QDialogButtonBox::ActionRole);
    find->setDefault(true);
    auto* close = buttons->addButton(QStringLiteral("&Fechar"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(find, &QPushButton::clicked, this, [this] {
        // Moving may post a record whose checks fail: never let that cross
        // the dialog's event loop.
        bool found = false;
        // If findNext() is cut short by an exception, found is still false and the dialog stays
        // open.
        eventos::client::guard([&] { found = findNext(); });
        if (found)
            accept();
    });
    connect(close, &QPushButton::clicked, this, &FindDialog::reject);
    if (set_) {
        const auto& defs = set_->fieldDefs();
        for (int i = 0; i < defs.size(); ++i) {
            // Hidden and blob fields are left out, so positions in the box differ from field
            // indexes.
            if (defs[i].hidden || defs[i].type == eventos::dataset::FieldType::Blob)
                continue;
            columns_->addItem(defs[i].label.isEmpty() ? defs[i].name : defs[i].label);
            // Must grow together with the box: with field 0 hidden and field 2 a blob, entries 0
            // and 1 stand for fields 1 and 3.
            fieldIndexes_ << i;
        }
    }
    text_->setFocus();
    resize(380, 150);
}

// Searches from the record after the current one and wraps round, so repeating the search steps
// through the matches. On success the set itself has moved; on failure it stays and the status
// label tells why.
bool FindDialog::findNext() {
    status_->clear();
    const QString text = text_->text().trimmed();
    // Also covers a box without entries, whose index of -1 must not reach fieldIndexes_.
    if (!set_ || !set_->active() || set_->isEmpty() || columns_->currentIndex() < 0) {
        status_->setText(QStringLiteral("Não há registros para procurar."));
        return false;
    }
    if (text.isEmpty()) {
        status_->setText(QStringLiteral("Informe o texto a procurar."));
        text_->setFocus();
        return false;
    }
    const int field = fieldIndexes_.at(columns_->currentIndex());
    const int rows = set_->recordCount();
    const int start = std::max(0, set_->recNo());
    // With 5 rows and the current one at 3, the order is 4, 0, 1, 2, 3. The current record comes
    // last, so it still counts when it is the sole match.
    for (int k = 1; k <= rows; ++k) {
        const int r = (start + k) % rows;
        // Matches anywhere in the displayed text. Case is ignored but accents are not, unlike in
        // PickDialog: "salao" does not find "Salão" here.
        if (set_->displayTextAt(r, field).contains(text, Qt::CaseInsensitive)) {
            set_->moveTo(r);
            return true;
        }
    }
    status_->setText(QStringLiteral("Nenhum registro encontrado."));
    return false;
}

} // namespace eventos::widgets

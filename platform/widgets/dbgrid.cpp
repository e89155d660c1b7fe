#include "platform/widgets/dbgrid.h"

#include "platform/client/abort.h"
#include "platform/client/editmask.h"
#include "platform/client/uiservices.h"
#include "platform/widgets/focus.h"
#include "platform/widgets/textlimit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace eventos::widgets {

using eventos::client::guard;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;
using eventos::dataset::Field;

namespace {

bool isTextKey(const QKeyEvent* e) {
    return typesCharacter(e);
}

bool changesText(const QKeyEvent* e) {
    return isTextKey(e) || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
           e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut);
}

bool isButtonKey(const QKeyEvent* e) {
    return e->key() == Qt::Key_F9 || ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                                      (e->modifiers() & Qt::ControlModifier));
}

// The widest a cell button gets.
constexpr int kCellButton = 22;

QRect buttonRect(const QRect& cell) {
    const int w = std::min(cell.height(), kCellButton);
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

// A scroll bar repaints when its range or value changes; a grid's grows by a
// row with every line posted, mostly without its slider moving a pixel. It
// repaints only when what it shows changed: the slider's place and size, or
// an end reached or left.
class GridScrollBar : public QScrollBar {
  public:
    using QScrollBar::QScrollBar;

  protected:
    void sliderChange(SliderChange change) override {
        if ((change == SliderRangeChange || change == SliderValueChange) && painted_ &&
            *painted_ == shown())
            return;
        QScrollBar::sliderChange(change);
    }
    void paintEvent(QPaintEvent* event) override {
        painted_ = shown();
        QScrollBar::paintEvent(event);
    }
    void changeEvent(QEvent* event) override {
        painted_.reset();
        QScrollBar::changeEvent(event);
    }

  private:
    struct Look {
        QRect slider;
        bool atMinimum, atMaximum, empty;
        bool operator==(const Look&) const = default;
    };
    Look shown() const {
        QStyleOptionSlider opt;
        initStyleOption(&opt);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
                opt.sliderPosition == opt.minimum, opt.sliderPosition == opt.maximum,
                opt.minimum == opt.maximum};
    }
    std::optional<Look> painted_;
};

} // namespace

// One delegate for every column: a line edit writing through setData, with an
// edit button for button columns; drawing passes through the grid's hook.
class GridDelegate : public QStyledItemDelegate {
  public:
    explicit GridDelegate(TDBGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    bool forwardingKey = false;

    // The grid is going: its window still closes in QWidget's destructor and
    // takes the focus from the cell editor, which must then reach nothing of
    // the grid (its members, its hooks) any more.
    void detach() { grid_ = nullptr; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        const ColumnDef& col = grid_->model_->columns().at(index.column());
        if (Field* f = grid_->model_->fieldAt(index.column())) {
            if (f->type() == eventos::dataset::FieldType::String ||
                f->type() == eventos::dataset::FieldType::Fixed)
                setCharacterLimit(edit, std::max(1, f->size()));
            const QString mask = col.typingMask.isEmpty() ? f->editMask : col.typingMask;
            if (!mask.isEmpty()) {
                // The code takes its mask's shape as it is typed, as the
                // check reads it: "1010001" shows "1.01.0001".
                QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, mask](const QString& t) {
                    int cursor = edit->cursorPosition();
                    const QString shaped = eventos::client::ShapeWhileTyping(mask, t, &cursor);
                    if (shaped == t)
                        return;
                    edit->setText(shaped);
                    edit->setModified(true);
                    edit->setCursorPosition(cursor);
                });
            }
            if (f->type() == eventos::dataset::FieldType::Float)
                edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
        if (col.button) {
            auto* b = new QToolButton(edit);
            b->setObjectName(QStringLiteral("btnCelula"));
            b->setText(QStringLiteral("..."));
            b->setFocusPolicy(Qt::NoFocus);
            b->setCursor(Qt::ArrowCursor);
            edit->setTextMargins(0, 0, kCellButton, 0);
            QObject::connect(b, &QToolButton::clicked, grid_,
                             [g = grid_] { g->clickEditButton(); });
            b->setGeometry(0, 0, kCellButton, 18);
        }
        grid_->editor_ = edit;
        return edit;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        if (auto* b = editor->findChild<QToolButton*>(QStringLiteral("btnCelula"))) {
            const QRect r = buttonRect(editor->rect());
            b->setGeometry(r);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        // The editor keeps what the user typed when the row repaints.
        if (edit->isModified())
            return;
        edit->setText(index.data(Qt::EditRole).toString());
        edit->selectAll();
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        // A row going away takes what was typed into it along (the set drops
        // it too); the row numbers meanwhile are not the set's.
        if (!edit->isModified() || grid_->rowsChanging_ > 0)
            return;
        const QString text = edit->text();
        if (guard([&] { model->setData(index, text, Qt::EditRole); }))
            edit->setModified(false);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const DataSetModel* model = grid_->model_;
        QStyleOptionViewItem opt = option;
        if (model->isCheckable()) {
            initStyleOption(&opt, index);
        } else {
            // What initStyleOption takes from the roles this model has, each
            // read once (it asks the model for every role, each a field lookup).
            opt.index = index;
            opt.features |= QStyleOptionViewItem::HasDisplay;
            opt.text = model->displayText(index.row(), index.column());
            opt.displayAlignment = model->alignment(index.column());
            opt.styleObject = nullptr;
        }
        const ColumnDef& col = model->columns().at(index.column());
        if (grid_->onDrawCell) {
            auto hook = grid_->onDrawCell;
            guard([&] { hook(*grid_, index.row(), col, opt); });
        }
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        drawCell(painter, opt, style, w);
        if (col.button && index == grid_->currentIndex() && !grid_->isGridReadOnly()) {
            QStyleOptionButton b;
            b.rect = buttonRect(option.rect);
            b.text = QStringLiteral("...");
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            style->drawControl(QStyle::CE_PushButton, &b, painter, w);
        }
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() == QEvent::MouseButtonPress && index == grid_->currentIndex()) {
            const ColumnDef& col = grid_->model_->columns().at(index.column());
            auto* me = static_cast<QMouseEvent*>(event);
            if (col.button && buttonRect(option.rect).contains(me->position().toPoint())) {
                grid_->clickEditButton();
                return true;
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(object);
        if (!edit || !grid_)
            return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::ShortcutOverride) {
            // While a cell is being edited these keys belong to the cell, not to
            // the form's menu shortcuts.
            auto* ke = static_cast<QKeyEvent*>(event);
            switch (ke->key()) {
            case Qt::Key_Escape:
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Delete:
            case Qt::Key_Backspace:
            case Qt::Key_Home:
            case Qt::Key_End:
                if (!(ke->modifiers() & Qt::ControlModifier)) {
                    event->accept();
                    return true;
                }
                break;
            default:
                break;
            }
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            if (!forwardingKey && grid_->onKeyPress) {
                bool swallow = false;
                auto hook = grid_->onKeyPress;
                guard([&] { swallow = hook(*grid_, ke); });
                if (swallow)
                    return true;
            }
            if (grid_->dropsInNumberCell(ke))
                return true;
            if (isButtonKey(ke)) {
                grid_->clickEditButton();
                return true;
            }
            switch (ke->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                emit commitData(edit);
                if (commitRefused(edit))
                    return true;
                emit closeEditor(edit, QAbstractItemDelegate::NoHint);
                if (grid_->onEnterKey) {
                    auto hook = grid_->onEnterKey;
                    guard([&] { hook(*grid_); });
                }
                return true;
            case Qt::Key_Escape:
                edit->setModified(false);
                emit closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
                return true;
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: {
                emit commitData(edit);
                if (commitRefused(edit))
                    return true;
                emit closeEditor(edit, QAbstractItemDelegate::NoHint);
                QKeyEvent copy(ke->type(), ke->key(), ke->modifiers(), ke->text());
                forwardingKey = true;
                grid_->keyPressEvent(&copy);
                forwardingKey = false;
                return true;
            }
            default:
                break;
            }
            if (changesText(ke)) {
                DataSet* set = grid_->dataSet();
                if (set && !set->isEditing()) {
                    bool ok = false;
                    guard([&] { ok = grid_->dataSource()->edit(); });
                    if (!ok || !set->isEditing())
                        return true;
                }
            }
            return false;
        }
        if (event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            // A message box or menu over the window takes the focus without
            // the user leaving the cell: the editor stays open with what was
            // typed (the view would commit it, a refused text giving a second
            // message over the first, and close it, dropping the text).
            if (!isLeavingControl(reason))
                return false;
            const bool handled = QStyledItemDelegate::eventFilter(object, event);
            grid_->leaveGrid(reason);
            return handled;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    // A cell as the style's item-view cell draws it (background, text in the
    // text colour of its state), a text that fits its cell written as one
    // line at the place the style's text layout puts it, without the style's
    // two text layouts per cell. A text too long for its cell (the style cuts
    // it short or breaks it), the cell with the focus, one being edited and
    // anything but text go through the style.
    void drawCell(QPainter* p, const QStyleOptionViewItem& opt, QStyle* style,
                  const QWidget* w) const {
        constexpr auto special =
            QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
        const Metrics& m = metrics(opt.font, style, w);
        const QRect r = opt.rect.adjusted(m.margin, 0, -m.margin, 0);
        if ((opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) ||
            (opt.features & special) || opt.direction != Qt::LeftToRight ||
            opt.text.contains(QLatin1Char('\n')) || opt.text.contains(QChar::LineSeparator) ||
            !(m.surelyFits(opt.text, r.width()) ||
              m.fm.horizontalAdvance(opt.text) <= r.width())) {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
            return;
        }
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, w);
        if (opt.text.isEmpty())
            return;
        QPalette::ColorGroup cg =
            (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        p->setPen(opt.palette.color(cg, (opt.state & QStyle::State_Selected)
                                            ? QPalette::HighlightedText
                                            : QPalette::Text));
        if (p->font() != opt.font)
            p->setFont(opt.font);
        // The line centred as the style centres it, in whole pixels.
        const int top = r.top() + (r.height() - m.lineHeight) / 2;
        const Qt::Alignment h = opt.displayAlignment & Qt::AlignHorizontal_Mask;
        p->drawText(QRectF(r.left(), top, r.width(), m.lineHeight),
                    int(h | Qt::AlignTop | Qt::TextDontClip), opt.text);
    }

    struct Metrics {
        QFont font;
        QFontMetricsF fm;
        int lineHeight = 0;
        int margin = 0;
        // Advances of the printable ASCII characters: a text of them whose
        // sum, with a pixel to spare, is within the width fits without being
        // measured (a long text is measured).
        std::array<qreal, 128> advance{};
        explicit Metrics(const QFont& f) : font(f), fm(f) {}
        bool surelyFits(const QString& text, int width) const {
            qreal sum = 1;
            for (const QChar c : text) {
                if (c.unicode() >= 128 || c.unicode() < 32)
                    return false;
                sum += advance[c.unicode()];
                if (sum > width)
                    return false;
            }
            return true;
        }
    };

    const Metrics& metrics(const QFont& font, QStyle* style, const QWidget* w) const {
        if (!metrics_ || metrics_->font != font) {
            metrics_ = std::make_unique<Metrics>(font);
            Metrics& m = *metrics_;
            m.lineHeight = int(std::ceil(m.fm.ascent() + m.fm.descent()));
            for (int c = 0; c < 128; ++c)
                m.advance[c] = m.fm.horizontalAdvance(QChar(c));
        }
        metrics_->margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        return *metrics_;
    }
    mutable std::unique_ptr<Metrics> metrics_;

    // The text typed could not be written (its message is out): the cell
    // stays open with it, for the user to correct, and the key goes no further.
    bool commitRefused(const QLineEdit* edit) const {
        return edit->isModified() && grid_->rowsChanging_ == 0;
    }
    TDBGrid* grid_;
};

TDBGrid::TDBGrid(QWidget* parent) : QTableView(parent) {
    model_ = new DataSetModel(this);
    setModel(model_);
    delegate_ = new GridDelegate(this);
    setItemDelegate(delegate_);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    setVerticalScrollBar(new GridScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new GridScrollBar(Qt::Horizontal, this));
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(16);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const auto& cols = model_->columns();
        if (section >= 0 && section < cols.size())
            emit titleClicked(section, cols[section].fieldName);
        // The header turns its indicator on a click; the set's order decides it.
        showSortIndicator();
    });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit cellDoubleClicked(model_->columns().at(i.column()).fieldName);
    });
    // After the view's own reset handling: put the cursor back on the set's record.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        syncToSet();
    });
    // Before anything repaints at the rows' new places (the cursor following
    // the set, a changed row), the rows already on screen move to theirs.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex&, int first, int last) { shiftRows(first, last - first + 1); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { syncToSet(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (rowsChanging_ > 0)
            --rowsChanging_;
        // The cursor's cell was repainted where it stood before the rows
        // under it moved up: again where it stands now.
        if (std::exchange(removalShifted_, false) && currentIndex().isValid())
            viewport()->update(visualRect(currentIndex()));
        syncToSet();
    });
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { layoutWhole_ = true; });
    connect(model_, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { layoutWhole_ = true; });
}

TDBGrid::~TDBGrid() {
    delegate_->detach();
}

void TDBGrid::setDataSource(DataSource* source) {
    if (DataSource* old = model_->dataSource())
        disconnect(old, nullptr, this, nullptr);
    model_->setDataSource(source);
    if (source) {
        connect(source, &DataSource::dataChange, this, [this](const QString& name) {
            if (name.isEmpty())
                syncToSet();
        });
        connect(source, &DataSource::stateChange, this, [this] {
            syncToSet();
            verticalHeader()->viewport()->update();
        });
        connect(source, &DataSource::dataSetChanged, this, [this] { linkSet(); });
    }
    linkSet();
    applyColumns();
    syncToSet();
}

void TDBGrid::linkSet() {
    disconnect(setLink_);
    // Whoever posts (a toolbar button too), a value typed and not yet left goes in first.
    if (DataSet* set = dataSet())
        setLink_ =
            connect(set, &DataSet::updateRecordRequested, this, [this] { writeCellEditor(); });
}

DataSource* TDBGrid::dataSource() const {
    return model_->dataSource();
}

DataSet* TDBGrid::dataSet() const {
    return model_->dataSet();
}

void TDBGrid::setColumns(const QList<ColumnDef>& columns) {
    model_->setColumns(columns);
    applyColumns();
    syncToSet();
}

const QList<ColumnDef>& TDBGrid::columns() const {
    return model_->columns();
}

ColumnDef& TDBGrid::column(const QString& fieldName) {
    const int c = model_->columnOfField(fieldName);
    if (c < 0)
        throw eventos::client::ProgrammingError(
            QStringLiteral("A grade %1 não tem a coluna %2.").arg(objectName(), fieldName));
    return model_->mutableColumns()[c];
}

void TDBGrid::setColumnVisible(const QString& fieldName, bool visible) {
    column(fieldName).visible = visible;
    applyColumns();
}

void TDBGrid::setGridReadOnly(bool on) {
    model_->setReadOnly(on);
    setEditTriggers(on ? QAbstractItemView::NoEditTriggers
                       : QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                             QAbstractItemView::EditKeyPressed);
}

bool TDBGrid::isGridReadOnly() const {
    return model_->isReadOnly();
}

QString TDBGrid::selectedField() const {
    const auto& cols = model_->columns();
    return selected_ >= 0 && selected_ < cols.size() ? cols[selected_].fieldName : QString();
}

bool TDBGrid::setSelectedField(const QString& fieldName) {
    const int c = model_->columnOfField(fieldName);
    if (c < 0 || !model_->columns().at(c).visible)
        return false;
    const int row = model_->currentRow();
    if (row < 0 || row >= model_->rowCount()) {
        // No row yet: the column the grid stands in once it has one.
        selected_ = c;
        return true;
    }
    setCurrentIndex(model_->index(row, c));
    return selected_ == c; // a failing onColExit keeps the column
}

bool TDBGrid::focusColumn(const QString& fieldName) {
    const int c = model_->columnOfField(fieldName);
    if (c < 0 || !model_->columns().at(c).visible)
        return false;
    setFocus(Qt::OtherFocusReason);
    return setSelectedField(fieldName);
}

QLineEdit* TDBGrid::cellEditor() const {
    return state() == QAbstractItemView::EditingState ? editor_.data() : nullptr;
}

void TDBGrid::commitCellEditor() {
    if (QLineEdit* e = cellEditor())
        if (e->isModified() && rowsChanging_ == 0) {
            const QModelIndex idx = currentIndex();
            const QString text = e->text();
            if (guard([&] { model_->setData(idx, text, Qt::EditRole); }))
                e->setModified(false);
        }
}

void TDBGrid::writeCellEditor() {
    QLineEdit* e = cellEditor();
    if (!e || !e->isModified() || rowsChanging_ > 0)
        return;
    const QModelIndex idx = currentIndex();
    // Only the text of the record being posted; the grid never moves the set here.
    if (!idx.isValid() || idx.row() != model_->currentRow())
        return;
    model_->setData(idx, e->text(), Qt::EditRole); // a bad value stops the post
    e->setModified(false);
}

bool TDBGrid::untouchedNewRecord() const {
    DataSet* set = dataSet();
    // A read-only grid shows a record that is typed elsewhere (the form's fields).
    if (!set || isGridReadOnly() || set->state() != eventos::dataset::State::Insert ||
        set->modified())
        return false;
    QLineEdit* e = cellEditor();
    return !e || !e->isModified();
}

bool TDBGrid::runColumnExit() {
    if (!onColExit || selected_ < 0)
        return true;
    auto hook = onColExit;
    return runExitCheck(this, [&] { hook(*this); });
}

void TDBGrid::selectCell(int row, int column) {
    syncing_ = true;
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    selected_ = column;
}

namespace {

bool isCtrlDelete(const QKeyEvent* e) {
    Qt::KeyboardModifiers mods = e->modifiers();
    mods.setFlag(Qt::KeypadModifier, false);
    return e->key() == Qt::Key_Delete && mods == Qt::ControlModifier;
}

} // namespace

bool TDBGrid::dropsInNumberCell(const QKeyEvent* event) const {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    if (!typesCharacter(event))
        return false;
    const QString t = event->text();
    const QChar c = t.at(0);
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(',') ||
        c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+'))
        return false;
    const Field* f = selected_ >= 0 ? model_->fieldAt(selected_) : nullptr;
    return f && f->type() == eventos::dataset::FieldType::Float;
}

bool TDBGrid::ownsKey(const QKeyEvent* event) const {
    if (deleteByCommand_ && isCtrlDelete(event))
        return false;
    return event->key() == Qt::Key_Delete && !isCellEditing() && !isGridReadOnly();
}

bool TDBGrid::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && ownsKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QTableView::event(event);
}

void TDBGrid::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    ++rowsChanging_;
    QTableView::rowsAboutToBeRemoved(parent, start, end);
    if (!parent.isValid())
        removalShifted_ = shiftRows(start, -(end - start + 1));
}

bool TDBGrid::shiftRows(int first, int count) {
    QHeaderView* rows = verticalHeader();
    const int height = rows->defaultSectionSize();
    QWidget* area = viewport();
    if (!isVisible() || !area->updatesEnabled() || alternatingRowColors() ||
        rows->hiddenSectionCount() > 0 || rows->length() != height * rows->count()) {
        layoutWhole_ = true;
        return false;
    }
    rowsShifted_ = true;
    const int top = std::clamp(first * height - rows->offset(), 0, area->height());
    if (top < area->height())
        area->scroll(0, count * height, QRect(0, top, area->width(), area->height() - top));
    return true;
}

void TDBGrid::doItemsLayout() {
    const bool onlyShifted = std::exchange(rowsShifted_, false) && !layoutWhole_;
    layoutWhole_ = false;
    QWidget* area = viewport();
    if (!onlyShifted || !area->updatesEnabled()) {
        QTableView::doItemsLayout();
        return;
    }
    // The view's layout ends repainting the whole grid; the rows are in
    // place already, so that repaint is held back (the flag alone, which is
    // what setUpdatesEnabled sets, without its repaint on the way back).
    const QSize size = area->size();
    const int offsetX = horizontalOffset();
    const int offsetY = verticalOffset();
    area->setAttribute(Qt::WA_UpdatesDisabled, true);
    QTableView::doItemsLayout();
    area->setAttribute(Qt::WA_UpdatesDisabled, false);
    // A scroll bar that came or went, or a scroll: all of it again.
    if (area->size() != size || horizontalOffset() != offsetX || verticalOffset() != offsetY)
        area->update();
}

void TDBGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                          const QList<int>& roles) {
    // The view leaves changes made while a layout is pending to the layout's
    // repaint of everything, which shifted rows do without.
    const bool shifted = rowsShifted_;
    QTableView::dataChanged(topLeft, bottomRight, roles);
    if (!shifted || !topLeft.isValid() || !bottomRight.isValid())
        return;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        viewport()->update(
            QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void TDBGrid::clickEditButton() {
    const auto& cols = model_->columns();
    if (selected_ < 0 || selected_ >= cols.size() || !cols[selected_].button)
        return;
    // The search behind the button reads the field: what was typed goes in first.
    commitCellEditor();
    emit editButtonClicked(cols[selected_].fieldName);
}

int fittedColumnWidth(const QTableView& view, const DataSetModel& model, int column) {
    const auto& cols = model.columns();
    int w = column < cols.size() ? cols[column].width : 0;
    if (w <= 0) {
        Field* f = model.fieldAt(column);
        const QFontMetrics fm = view.fontMetrics();
        w = f ? columnPixelWidth(f->def(), fm.averageCharWidth()) : 64;
        // Short codes are kept zero-padded ("0000000001"): digits, wider
        // than the average letter, and cut to "000000..." otherwise.
        if (f && f->def().type == eventos::dataset::FieldType::String &&
            f->def().displayWidth <= 0 && f->def().size <= 12)
            w = std::max(w, f->def().size * fm.horizontalAdvance(QLatin1Char('0')) + 12);
    }
    if (column < cols.size() && cols[column].button) {
        // The cell button stands over the cell's right end (and its editor
        // keeps that end free): the code is shown whole beside it.
        Field* f = model.fieldAt(column);
        const QFontMetrics fm = view.fontMetrics();
        const int digits = f ? std::min(f->def().size, 12) : 0;
        const int margins = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1) + 6;
        w = std::max(w, digits * fm.horizontalAdvance(QLatin1Char('0')) + margins + kCellButton);
    }
    // Widths are laid out for the office's narrower screen font; a title
    // cut short ("t. Convidados") reads as another word.
    return std::max(w, view.horizontalHeader()->sectionSizeHint(column));
}

void TDBGrid::applyColumns() {
    const auto& cols = model_->columns();
    QHeaderView* header = horizontalHeader();
    for (int i = 0; i < cols.size(); ++i) {
        setColumnHidden(i, !cols[i].visible);
        // A column that takes the room left keeps the width the header gives
        // it: set and stretched again, it would repaint the grid each time.
        if (i >= header->count() || header->sectionResizeMode(i) != QHeaderView::Stretch)
            setColumnWidth(i, fittedColumnWidth(*this, *model_, i));
    }
    if (selected_ >= cols.size())
        selected_ = -1;
    showSortIndicator();
}

void TDBGrid::showSortIndicator() {
    DataSet* set = dataSet();
    const QString first =
        set ? set->indexFieldNames().section(QLatin1Char(';'), 0, 0).trimmed() : QString();
    const int c = first.isEmpty() ? -1 : model_->columnOfField(first);
    QHeaderView* header = horizontalHeader();
    header->setSortIndicatorShown(c >= 0);
    // The set's order is always ascending.
    header->setSortIndicator(c, Qt::AscendingOrder);
}

void TDBGrid::syncToSet() {
    if (syncing_)
        return;
    const int row = model_->currentRow();
    if (row < 0 || row >= model_->rowCount())
        return;
    int col = selected_;
    const auto& cols = model_->columns();
    if (col < 0 || col >= cols.size() || !cols[col].visible) {
        col = -1;
        for (int i = 0; i < cols.size(); ++i)
            if (cols[i].visible) {
                col = i;
                break;
            }
        if (col < 0)
            return;
    }
    const QModelIndex target = model_->index(row, col);
    if (currentIndex() == target)
        return;
    syncing_ = true;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
    selected_ = col;
    verticalHeader()->viewport()->update();
}

void TDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The base commits and closes the editor of the cell being left first.
    QTableView::currentChanged(current, previous);
    if (syncing_ || rowsChanging_ > 0 || !current.isValid()) {
        if (current.isValid())
            selected_ = current.column();
        return;
    }
    const int oldColumn = selected_;
    DataSet* set = dataSet();
    const bool rowChanged = set && set->active() && current.row() != model_->currentRow();
    const bool columnChanged = current.column() != oldColumn;
    // Leaving the cell, for another column or another row, runs its column's
    // check; a new record nobody typed into is dropped instead.
    const bool dropping = rowChanged && untouchedNewRecord();
    if ((rowChanged || columnChanged) && !dropping) {
        const int row = model_->currentRow() >= 0 ? model_->currentRow() : previous.row();
        // While the check runs, and its message is up, the cell being left
        // is the one highlighted.
        const QModelIndex left = model_->index(row, oldColumn);
        if (onColExit && left.isValid())
            selectionModel()->select(left, QItemSelectionModel::ClearAndSelect);
        if (!runColumnExit()) {
            selectCell(row, oldColumn);
            verticalHeader()->viewport()->update();
            return;
        }
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
    }
    if (rowChanged) {
        const int target = current.row();
        syncing_ = true;
        const bool ok = guard([&] { set->moveTo(target); });
        syncing_ = false;
        if (!ok) {
            // The record could not be left (its checks failed): stay on it.
            syncToSet();
            return;
        }
    }
    selected_ = current.column();
    syncToSet();
    if (columnChanged && onColEnter) {
        auto hook = onColEnter;
        guard([&] { hook(*this); });
    }
    verticalHeader()->viewport()->update();
}

bool TDBGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger == QAbstractItemView::AnyKeyPressed && index.isValid() &&
        (model_->flags(index) & Qt::ItemIsEditable)) {
        DataSet* set = dataSet();
        if (set && !set->isEditing()) {
            bool ok = false;
            guard([&] { ok = dataSource()->edit(); });
            if (!ok || !set->isEditing())
                return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

void TDBGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    QTableView::closeEditor(editor, hint);
    if (editor == editor_)
        editor_ = nullptr;
}

void TDBGrid::appendRecord() {
    DataSet* set = dataSet();
    if (!set || !set->active() || isGridReadOnly())
        return;
    guard([&] { set->append(); });
    syncToSet();
    enterNewRecord();
}

void TDBGrid::enterNewRecord() {
    DataSet* set = dataSet();
    if (newRecordField_.isEmpty() || !set || set->state() != eventos::dataset::State::Insert)
        return;
    const int c = model_->columnOfField(newRecordField_);
    if (c < 0 || !model_->columns().at(c).visible || c == selected_)
        return;
    // The column left was checked before the record began; the new record's
    // own columns have nothing to check yet.
    const int row = model_->currentRow();
    if (row >= 0 && row < model_->rowCount())
        selectCell(row, c);
    else
        selected_ = c;
    verticalHeader()->viewport()->update();
    if (onColEnter) {
        auto hook = onColEnter;
        guard([&] { hook(*this); });
    }
}

void TDBGrid::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags flags) {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !selectionModel()) {
        QTableView::setSelection(rect, flags);
        return;
    }
    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

bool TDBGrid::isTypedColumn(int column) const {
    const auto& cols = model_->columns();
    return column >= 0 && column < cols.size() && cols[column].visible && !cols[column].readOnly &&
           !isColumnHidden(column);
}

QModelIndex TDBGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex from = currentIndex();
    if ((action != MoveNext && action != MovePrevious) || isGridReadOnly() || !from.isValid())
        return QTableView::moveCursor(action, modifiers);
    // The next (or previous) column that is typed into, on this row or the
    // next (previous) one; past the last row the view's own move.
    const int columns = model_->columnCount();
    const int step = action == MoveNext ? 1 : -1;
    int row = from.row();
    int column = from.column();
    for (int tries = 0; tries < 2 * columns; ++tries) {
        column += step;
        if (column >= columns || column < 0) {
            row += step;
            column = step > 0 ? 0 : columns - 1;
            if (row < 0 || row >= model_->rowCount())
                return QTableView::moveCursor(action, modifiers);
        }
        if (isTypedColumn(column))
            return model_->index(row, column);
    }
    return QTableView::moveCursor(action, modifiers);
}

void TDBGrid::deleteRecord() {
    DataSet* set = dataSet();
    if (!set || !set->active() || isGridReadOnly() || (set->isEmpty() && !set->isEditing()))
        return;
    using eventos::client::Button;
    guard([&] {
        if (eventos::client::ui().question(QStringLiteral("Excluir o registro?"),
                                           eventos::client::DialogType::Confirmation,
                                           {Button::Ok, Button::Cancel}) != eventos::client::mrOk)
            return;
        set->remove();
    });
    syncToSet();
}

bool TDBGrid::handleKey(QKeyEvent* e) {
    DataSet* set = dataSet();
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (isButtonKey(e)) {
        clickEditButton();
        return true;
    }
    if (!set || !set->active())
        return false;
    // Typing into an empty grid starts its first record, as Down or Insert
    // would; the key then goes on into that record's cell.
    if (plain && !e->text().isEmpty() && e->text().at(0).isPrint() && !isGridReadOnly() &&
        set->isEmpty() && !set->isEditing() && !isCellEditing()) {
        appendRecord();
        return false;
    }
    switch (e->key()) {
    case Qt::Key_Insert:
        if (plain && !isGridReadOnly()) {
            // Leaving the cell for the new record: its check first.
            if (!untouchedNewRecord() && !runColumnExit())
                return true;
            guard([&] { set->insert(); });
            syncToSet();
            enterNewRecord();
            return true;
        }
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        // Past the last typed cell of the last row Tab goes on as Down does
        // there; Shift+Tab stops at the first cell. The view would go round
        // to the other end of the grid, where the next keys overwrite a line.
        if (!plain || isGridReadOnly() || set->isEmpty())
            return false;
        const bool back = e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier);
        const int row = currentIndex().row();
        const int lastRow = model_->rowCount() - 1;
        if (row != (back ? 0 : lastRow))
            return false;
        for (int c = currentIndex().column() + (back ? -1 : 1); c >= 0 && c < model_->columnCount();
             c += back ? -1 : 1)
            if (isTypedColumn(c))
                return false;
        if (back)
            return true;
        if (set->state() == eventos::dataset::State::Insert && !set->modified())
            return true;
        if (!runColumnExit())
            return true;
        appendRecord();
        // A grid without a column of its own for new rows starts them in
        // the first one typed into, as a row change by Tab does.
        if (newRecordField_.isEmpty() && set->state() == eventos::dataset::State::Insert)
            for (int c = 0; c < model_->columnCount(); ++c)
                if (isTypedColumn(c)) {
                    if (model_->currentRow() >= 0 && c != selected_)
                        selectCell(model_->currentRow(), c);
                    break;
                }
        return true;
    }
    case Qt::Key_Down:
        if (plain && !isGridReadOnly() &&
            (set->isEmpty() || model_->currentRow() >= model_->rowCount() - 1)) {
            // An untouched new record is not followed by another one.
            if (set->state() == eventos::dataset::State::Insert && !set->modified())
                return true;
            if (!set->isEmpty() && !runColumnExit())
                return true;
            appendRecord();
            return true;
        }
        return false;
    case Qt::Key_Delete: {
        // Ctrl+Delete deletes the record after a question (unless that is the
        // window's command, whose shortcut then runs); other Deletes edit the cell.
        if (isCtrlDelete(e) && !deleteByCommand_ && !isCellEditing() && !isGridReadOnly()) {
            deleteRecord();
            return true;
        }
        return false;
    }
    case Qt::Key_Up:
        if (plain && set->state() == eventos::dataset::State::Insert && !set->modified()) {
            guard([&] { set->cancel(); });
            syncToSet();
            return true;
        }
        return false;
    case Qt::Key_Escape:
        if (set->isEditing()) {
            guard([&] { set->cancel(); });
            syncToSet();
            return true;
        }
        return false;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (onEnterKey) {
            auto hook = onEnterKey;
            guard([&] { hook(*this); });
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TDBGrid::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab and Ctrl+Shift+Tab change the page, as they do from any other
    // control: left to the page control above.
    if ((event->modifiers() & Qt::ControlModifier) &&
        (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)) {
        event->ignore();
        return;
    }
    if (!delegate_->forwardingKey && onKeyPress) {
        bool swallow = false;
        auto hook = onKeyPress;
        guard([&] { swallow = hook(*this, event); });
        if (swallow) {
            event->accept();
            return;
        }
    }
    if (dropsInNumberCell(event) || handleKey(event)) {
        event->accept();
        return;
    }
    // A typed key opens the cell editor and is passed on to it; the key hook
    // has already seen it.
    const bool wasForwarding = delegate_->forwardingKey;
    delegate_->forwardingKey = true;
    QTableView::keyPressEvent(event);
    delegate_->forwardingKey = wasForwarding;
}

void TDBGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // In the grid from now on, however the focus came (also with the window
    // opening or coming back to the front with it here), so that leaving it
    // runs the exit checks. Only an entry runs onEnter: not the focus coming
    // back from the grid's own cell editor, nor after a failed exit check.
    const bool wasIn = std::exchange(entered_, true);
    if (wasIn || !isEnteringControl(this, event->reason()))
        return;
    if (onEnter) {
        auto hook = onEnter;
        guard([&] { hook(*this); });
    }
}

void TDBGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    leaveGrid(event->reason());
}

void TDBGrid::leaveGrid(Qt::FocusReason reason) {
    QWidget* now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now)))
        return; // into our own cell editor
    if (now && now->isAncestorOf(this)) {
        // A click on the window's frame: the user is still in the grid.
        keepFocusFromContainer(cellEditor() ? static_cast<QWidget*>(cellEditor()) : this);
        return;
    }
    if (!isLeavingControl(reason) || !entered_)
        return;
    entered_ = false;
    commitCellEditor();
    // A new record nobody typed into is not kept, nor checked; a grid that
    // goes out of sight (its page or window closes) was not left by the user.
    const bool dropped = isVisible() && untouchedNewRecord();
    if (dropped) {
        DataSet* set = dataSet();
        guard([&] { set->cancel(); });
    }
    auto columnHook = dropped || selected_ < 0 ? nullptr : onColExit;
    auto exitHook = onExit;
    if (!columnHook && !exitHook)
        return;
    if (!runExitCheck(this, [&] {
            if (columnHook)
                columnHook(*this);
            if (exitHook)
                exitHook(*this);
        }))
        entered_ = hasFocus();
}

QString GridText(TDBGrid& grid, const QString& fieldName, bool flag) {
    const int col = grid.model_->columnOfField(fieldName);
    QLineEdit* editor = grid.cellEditor();
    const bool editing = editor && col >= 0 && grid.currentIndex().column() == col;
    if (flag) {
        if (!editing)
            return {}; // a key typed into a closed cell replaces its value
        QString text = editor->text();
        if (editor->hasSelectedText())
            text.remove(editor->selectionStart(), editor->selectedText().size());
        return text;
    }
    if (editing)
        return editor->text();
    DataSet* set = grid.dataSet();
    Field* f = set ? set->findField(fieldName) : nullptr;
    if (!f || !set->active() || (set->isEmpty() && !set->isEditing()))
        return {};
    return f->displayText();
}

} // namespace eventos::widgets

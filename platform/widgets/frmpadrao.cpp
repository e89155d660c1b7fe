/*
 * Builds a record maintenance screen around one data source: toolbar, menu, a list page, a form
 * page and a navigator line. A key or menu entry triggers the toolbar action of the same command,
 * whose handler runs under guard and works on the set from mainSet(). Changes of that set come
 * back through dtsPadrao, which enables Confirmar and Cancelar and refreshes the navigator text.
 * Data and page handlers stay silent until create() has begun, at the latest on the first show.
 * Closing goes through closeEvent, which asks FormCloseQuery before FormClose.
 */
#include "platform/widgets/frmpadrao.h"

#include "platform/client/abort.h"
#include "platform/client/uiservices.h"
#include "platform/widgets/focus.h"
#include "platform/widgets/formatpanel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace eventos::widgets {

using eventos::client::Button;
using eventos::client::DialogType;
using eventos::client::guard;
using eventos::client::mrYes;
using eventos::client::ui;
using eventos::dataset::DataSet;
using eventos::dataset::DataSource;

namespace {

// The hint names a key, but the action itself gets no shortcut. The key belongs to the menu entry
// that triggers this action; with the same key on both, Qt would find it ambiguous and run
// neither.
QAction* makeCommand(QObject* parent, const char* name, const QString& text, const QString& hint) {
    auto* a = new QAction(text, parent);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    return a;
}

QAction* makeEntry(QWidget* form, const char* name, const QString& text,
                   const QList<QKeySequence>& shortcuts) {
    auto* a = new QAction(text, form);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcuts(shortcuts);
    // Several screens share the main window: a shortcut acts on the screen
    // that has the focus only.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the form, not just to the menu, gives the shortcut its context: the
    // form and its children. It also puts the entry into actions(), the list that eventFilter
    // searches.
    form->addAction(a);
    return a;
}

// Showing another page makes Qt lay the page control out again and repaint
// all of it, its frame included, even when nothing in it moves or grows. The
// layout request is let through only when what it is laid out from (the
// sizes the tab row and the pages ask for, the control's own size) changed
// since the last one; otherwise only the page shown repaints, as it does
// anyway.
class PageLayoutFilter : public QObject {
  public:
    // The tab widget owns the filter, which lives as long as the pages do. If no inner stack is
    // found, each layout request goes through.
    explicit PageLayoutFilter(QTabWidget* pages)
        : QObject(pages), stack_(pages->findChild<QStackedWidget*>()) {
        pages->installEventFilter(this);
    }

    // Returning true swallows the request. The first one passes because last_ is still empty.
    // Going from one page to another with the same five sizes is then swallowed, while a tab row
    // that has grown differs from last_, passes and is remembered.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::LayoutRequest || !stack_)
            return false;
        auto* pages = static_cast<QTabWidget*>(watched);
        const Inputs now{pages->size(), pages->tabBar()->sizeHint(), stack_->sizeHint(),
                         stack_->minimumSizeHint(), pages->tabBar()->minimumSizeHint()};
        if (last_ && *last_ == now)
            return true;
        last_ = now;
        return false;
    }

  private:
    // The defaulted comparison covers each member. A size the layout depends on has to be listed
    // here, or a change in it alone would be swallowed and the pages would keep their old layout.
    struct Inputs {
        QSize size, tabs, pages, pagesAtLeast, tabsAtLeast;
        bool operator==(const Inputs&) const = default;
    };
    QStackedWidget* stack_;
    std::optional<Inputs> last_;
};

} // namespace

// dtsPadrao starts without a set, so mainSet() is null until the screen attaches one, and the
// handlers have to cope with that. The connections come after the controls they use, and the
// application-wide filter comes near the end, when the menu entries it searches exist.
TfrmPadrao::TfrmPadrao(const QString& screenCode, QWidget* parent)
    : QWidget(parent), screenCode_(screenCode) {
    setObjectName(QStringLiteral("frm") + screenCode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // Toolbar.
    tlbPadrao = new QToolBar(this);
    tlbPadrao->setObjectName(QStringLiteral("tlbPadrao"));
    tlbPadrao->setToolButtonStyle(Qt::ToolButtonTextOnly);
    sbtIncluir = makeCommand(this, "sbtIncluir", QStringLiteral("Incluir"),
                             QStringLiteral("Incluir (Ctrl+I)"));
    sbtAlterar = makeCommand(this, "sbtAlterar", QStringLiteral("Alterar"),
                             QStringLiteral("Alterar (Ctrl+A)"));
    sbtExcluir = makeCommand(this, "sbtExcluir", QStringLiteral("Excluir"),
                             QStringLiteral("Excluir (Ctrl+Del)"));
    sbtConfirmar = makeCommand(this, "sbtConfirmar", QStringLiteral("Confirmar"),
                               QStringLiteral("Confirmar (F10)"));
    sbtCancelar = makeCommand(this, "sbtCancelar", QStringLiteral("Cancelar"),
                              QStringLiteral("Cancelar (Esc)"));
    sbtProcurar = makeCommand(this, "sbtProcurar", QStringLiteral("Procurar"),
                              QStringLiteral("Procurar (Ctrl+F)"));
    sbtVerificar = makeCommand(this, "sbtVerificar", QStringLiteral("Verificar"),
                               QStringLiteral("Verificar (F5)"));
    sbtImprimir = makeCommand(this, "sbtImprimir", QStringLiteral("Imprimir"),
                              QStringLiteral("Imprimir (Ctrl+P)"));
    sbtAjuda = makeCommand(this, "sbtAjuda", QStringLiteral("Ajuda"), QStringLiteral("Ajuda (F1)"));
    sbtFechar = makeCommand(this, "sbtFechar", QStringLiteral("Fechar"), QStringLiteral("Fechar"));
    for (QAction* a :
         {sbtIncluir, sbtAlterar, sbtExcluir, sbtConfirmar, sbtCancelar, sbtProcurar, sbtVerificar})
        tlbPadrao->addAction(a);
    // Marks the end of the screen's own buttons: addToolButton inserts before this separator.
    screenButtonsEnd_ = tlbPadrao->addSeparator();
    for (QAction* a : {sbtImprimir, sbtAjuda, sbtFechar})
        tlbPadrao->addAction(a);
    // The expanding spacer pushes the screen code to the right end of the toolbar.
    auto* spacer = new QWidget(tlbPadrao);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    tlbPadrao->addWidget(spacer);
    lblCodigoTela = new QLabel(screenCode, tlbPadrao);
    lblCodigoTela->setObjectName(QStringLiteral("lblCodigoTela"));
    tlbPadrao->addWidget(lblCodigoTela);

    // Maintenance menu.
    mnbPadrao = new QMenuBar(this);
    mnbPadrao->setObjectName(QStringLiteral("mnbPadrao"));
    // Keeps the menu inside the screen on platforms where Qt would otherwise move it to the
    // system's menu bar.
    mnbPadrao->setNativeMenuBar(false);
    mnuManutencao = mnbPadrao->addMenu(QStringLiteral("&Manutenção"));
    mnuManutencao->setObjectName(QStringLiteral("mnuManutencao"));
    mnuIncluir = makeEntry(this, "mnuIncluir", QStringLiteral("&Incluir"),
                           {QKeySequence(Qt::CTRL | Qt::Key_I)});
    mnuAlterar = makeEntry(this, "mnuAlterar", QStringLiteral("&Alterar"),
                           {QKeySequence(Qt::CTRL | Qt::Key_A)});
    mnuExcluir = makeEntry(this, "mnuExcluir", QStringLiteral("&Excluir"),
                           {QKeySequence(Qt::CTRL | Qt::Key_Delete)});
    mnuConfirmar =
        makeEntry(this, "mnuConfirmar", QStringLiteral("C&onfirmar"), {QKeySequence(Qt::Key_F10)});
    mnuCancelar =
        makeEntry(this, "mnuCancelar", QStringLiteral("&Cancelar"), {QKeySequence(Qt::Key_Escape)});
    mnuProcurar = makeEntry(this, "mnuProcurar", QStringLiteral("&Procurar"),
                            {QKeySequence(Qt::CTRL | Qt::Key_F)});
    mnuVerificar =
        makeEntry(this, "mnuVerificar", QStringLiteral("&Verificar"), {QKeySequence(Qt::Key_F5)});
    mnuImprimir = makeEntry(this, "mnuImprimir", QStringLiteral("Im&primir"),
                            {QKeySequence(Qt::CTRL | Qt::Key_P)});
    mnuAjuda = makeEntry(this, "mnuAjuda", QStringLiteral("Aj&uda"), {QKeySequence(Qt::Key_F1)});
    mnuFechar = makeEntry(this, "mnuFechar", QStringLiteral("&Fechar"), {});
    mnuManutencao->addActions({mnuIncluir, mnuAlterar, mnuExcluir});
    mnuManutencao->addSeparator();
    mnuManutencao->addActions({mnuConfirmar, mnuCancelar});
    mnuManutencao->addSeparator();
    mnuManutencao->addActions({mnuProcurar, mnuVerificar});
    // Marks the end of the screen's own entries: addMenuEntry inserts before this separator.
    screenEntriesEnd_ = mnuManutencao->addSeparator();
    mnuManutencao->addActions({mnuImprimir, mnuAjuda});
    mnuManutencao->addSeparator();
    mnuManutencao->addAction(mnuFechar);
    mirror(sbtIncluir, mnuIncluir);
    mirror(sbtAlterar, mnuAlterar);
    mirror(sbtExcluir, mnuExcluir);
    mirror(sbtConfirmar, mnuConfirmar);
    mirror(sbtCancelar, mnuCancelar);
    mirror(sbtProcurar, mnuProcurar);
    mirror(sbtVerificar, mnuVerificar);
    // These three entries only pass on the trigger; unlike the mirrored ones they do not follow
    // the enabled state of their buttons.
    connect(mnuImprimir, &QAction::triggered, sbtImprimir, &QAction::trigger);
    connect(mnuAjuda, &QAction::triggered, sbtAjuda, &QAction::trigger);
    connect(mnuFechar, &QAction::triggered, sbtFechar, &QAction::trigger);
    layout->setMenuBar(mnbPadrao);
    layout->addWidget(tlbPadrao);

    // Pages.
    pgcPadrao = new QTabWidget(this);
    pgcPadrao->setObjectName(QStringLiteral("pgcPadrao"));
    // Created before the first page is added, so the only stack findChild can meet is the tab
    // widget's own and not one inside a page.
    new PageLayoutFilter(pgcPadrao);
    tshFolhaDados = new QWidget(pgcPadrao);
    tshFolhaDados->setObjectName(QStringLiteral("tshFolhaDados"));
    tshFormulario = new QWidget(pgcPadrao);
    tshFormulario->setObjectName(QStringLiteral("tshFormulario"));
    pgcPadrao->addTab(tshFolhaDados, QStringLiteral("Consulta"));
    pgcPadrao->addTab(tshFormulario, QStringLiteral("Formulário"));
    auto* listLayout = new QVBoxLayout(tshFolhaDados);
    listLayout->setContentsMargins(0, 0, 0, 0);
    dbgPadrao = new TDBGrid(tshFolhaDados);
    dbgPadrao->setObjectName(QStringLiteral("dbgPadrao"));
    dbgPadrao->setGridReadOnly(true);
    listLayout->addWidget(dbgPadrao);
    layout->addWidget(pgcPadrao, 1);

    // Navigator panel.
    panNavegador = new QWidget(this);
    panNavegador->setObjectName(QStringLiteral("panNavegador"));
    auto* navLayout = new QHBoxLayout(panNavegador);
    navLayout->setContentsMargins(4, 0, 4, 0);
    lblNavegador = new QLabel(panNavegador);
    lblNavegador->setObjectName(QStringLiteral("lblNavegador"));
    dbnPadrao = new TDBNavigator(panNavegador);
    dbnPadrao->setObjectName(QStringLiteral("dbnPadrao"));
    navLayout->addWidget(lblNavegador, 1);
    navLayout->addWidget(dbnPadrao);
    layout->addWidget(panNavegador);

    // Data.
    dtsPadrao = new DataSource(nullptr, this);
    dtsPadrao->setObjectName(QStringLiteral("dtsPadrao"));
    dbgPadrao->setDataSource(dtsPadrao);
    dbnPadrao->setDataSource(dtsPadrao);
    // The handlers belong to a created screen: before FormCreate ran (while
    // the screen wires its sets) nothing is dispatched.
    connect(dtsPadrao, &DataSource::stateChange, this, [this] {
        if (created_ && dtsPadraoStateChangeAttached)
            guard([this] { dtsPadraoStateChange(); });
    });
    connect(dtsPadrao, &DataSource::dataChange, this, [this](const QString& name) {
        if (created_)
            guard([&] { dtsPadraoDataChange(name); });
    });
    // Runs the same handler as a state change, under the same two conditions, so the buttons are
    // worked out again from the set that dtsPadrao now holds.
    connect(dtsPadrao, &DataSource::dataSetChanged, this, [this] {
        if (created_ && dtsPadraoStateChangeAttached)
            guard([this] { dtsPadraoStateChange(); });
    });
    // The label does not wait for created_, so it is filled even while the screen wires its sets.
    // Qt calls slots in the order of connection, so the text is read after the handlers connected
    // above have run.
    for (auto signal : {&DataSource::stateChange, &DataSource::dataSetChanged})
        connect(dtsPadrao, signal, this, [this] { showNavigatorText(); });
    connect(dtsPadrao, &DataSource::dataChange, this, [this] { showNavigatorText(); });
    // Each line is a key, a bar and a text. The handlers ask by key: Canc when cancelling or
    // closing during an edit, Excl before a deletion.
    msgFormPadrao.setLines({QStringLiteral("Canc|Deseja cancelar as alterações?"),
                            QStringLiteral("Excl|Confirma a exclusão do registro?")});

    dbgPadrao->onKeyPress = [this](TDBGrid& grid, QKeyEvent* e) {
        return dbgPadraoKeyDown(grid, e);
    };

    connectCommand(sbtIncluir, &TfrmPadrao::sbtIncluirClick);
    connectCommand(sbtAlterar, &TfrmPadrao::sbtAlterarClick);
    connectCommand(sbtExcluir, &TfrmPadrao::sbtExcluirClick);
    // What was typed in the edit with the focus is judged as leaving it
    // would judge it before anything is confirmed.
    connect(sbtConfirmar, &QAction::triggered, this, [this] {
        if (runExitOfFocusedControl())
            guard([this] { sbtConfirmarClick(); });
    });
    connectCommand(sbtCancelar, &TfrmPadrao::sbtCancelarClick);
    connectCommand(sbtProcurar, &TfrmPadrao::sbtProcurarClick);
    connectCommand(sbtVerificar, &TfrmPadrao::sbtVerificarClick);
    connectCommand(sbtImprimir, &TfrmPadrao::sbtImprimirClick);
    connectCommand(sbtAjuda, &TfrmPadrao::sbtAjudaClick);
    connectCommand(sbtFechar, &TfrmPadrao::sbtFecharClick);
    // The host's MDI area takes Ctrl+Tab for its windows before a page
    // control sees it; as shortcuts of the screen the keys reach the pages.
    actProximaPagina = makeEntry(
        this, "actProximaPagina", QStringLiteral("Próxima página"),
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), QKeySequence(Qt::CTRL | Qt::Key_Tab)});
    actPaginaAnterior = makeEntry(this, "actPaginaAnterior", QStringLiteral("Página anterior"),
                                  {QKeySequence(Qt::CTRL | Qt::Key_PageUp),
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
                                   QKeySequence(Qt::CTRL | Qt::Key_Backtab)});
    connect(actProximaPagina, &QAction::triggered, this, [this] { showNeighbourPage(1); });
    connect(actPaginaAnterior, &QAction::triggered, this, [this] { showNeighbourPage(-1); });
    // Page changes made before create() reach no handler.
    connect(pgcPadrao, &QTabWidget::currentChanged, this, [this] {
        if (created_)
            guard([this] { pgcPadraoChange(); });
    });
    // Menu shortcuts act before the control with the focus, as users of these
    // screens expect (Ctrl+A edits the record even from a text box).
    qApp->installEventFilter(this);

    // Nothing to confirm or cancel until a record is being edited.
    sbtConfirmar->setEnabled(false);
    // The menu entries need no lines of their own: mirror is connected already and passes the
    // change on.
    sbtCancelar->setEnabled(false);
}

// The filter sits on the application and not on a child, so it is taken off before the members it
// uses go away.
TfrmPadrao::~TfrmPadrao() {
    qApp->removeEventFilter(this);
}

bool TfrmPadrao::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !isAncestorOf(w))
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // A grid keeps Delete from the menu (Ctrl+Delete deletes its own record).
    if (auto* grid = qobject_cast<TDBGrid*>(w); grid && grid->ownsKey(ke))
        return false;
    // A rich-text editor keeps its formatting keys (Ctrl+I is italic there, not Incluir).
    if (TFormatPanel::buttonForKey(w, ke))
        return false;
    // F10 needs no modifier to go on to the search. Esc returns below, so Cancelar gets it only
    // when the control with the focus does not claim it.
    const bool functionKey = ke->key() >= Qt::Key_F1 && ke->key() <= Qt::Key_F35;
    // Plain keys (Esc, Enter, Delete) stay with the control: a cell editor needs them.
    if (!functionKey && !(ke->modifiers() & Qt::ControlModifier))
        return false;
    const QKeySequence pressed(ke->keyCombination());
    // Entries that are disabled do not count: while nothing is being edited, F10 is left to the
    // control.
    for (QAction* a : actions()) {
        if (!a->isEnabled())
            continue;
        for (const QKeySequence& s : a->shortcuts())
            if (s.matches(pressed) == QKeySequence::ExactMatch)
                return true; // the control never claims it: the shortcut runs
    }
    return false;
}

// The enabled state runs from button to entry, the trigger from entry to button. The command's
// handler is connected to the button alone, so it runs once whether the toolbar, the menu or a key
// started it.
void TfrmPadrao::mirror(QAction* button, QAction* entry) {
    entry->setEnabled(button->isEnabled());
    connect(button, &QAction::changed, entry, [button, entry] {
        if (entry->isEnabled() != button->isEnabled())
            entry->setEnabled(button->isEnabled());
    });
    connect(entry, &QAction::triggered, button, [button] {
        if (button->isEnabled())
            button->trigger();
    });
}

// If handler is virtual, the call through the member pointer reaches the derived screen's version.
// The inner lambda may capture by reference because guard runs it before returning.
void TfrmPadrao::connectCommand(QAction* action, void (TfrmPadrao::*handler)()) {
    connect(action, &QAction::triggered, this,
            [this, handler] { guard([&] { (this->*handler)(); }); });
}

// Buttons appear in the order of the calls: adding A and then B gives Verificar, A, B, separator.
// Nothing is connected here, so the caller has to connect triggered.
QAction* TfrmPadrao::addToolButton(const QString& name, const QString& text, const QString& hint,
                                   bool enabled) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    a->setEnabled(enabled);
    tlbPadrao->insertAction(screenButtonsEnd_, a);
    return a;
}

// As with the buttons, entries keep the order of the calls. Only an entry with a shortcut is added
// to the form, which is where the key works and where eventFilter finds it. Without a button the
// entry does nothing until the caller connects triggered; with one, it triggers the button and
// follows its enabled state.
QAction* TfrmPadrao::addMenuEntry(const QString& text, const QKeySequence& shortcut,
                                  QAction* button, bool separatorBefore) {
    if (separatorBefore)
        mnuManutencao->insertSeparator(screenEntriesEnd_);
    auto* entry = new QAction(text, this);
    if (!shortcut.isEmpty()) {
        entry->setShortcut(shortcut);
        entry->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(entry);
    }
    mnuManutencao->insertAction(screenEntriesEnd_, entry);
    if (button)
        mirror(button, entry);
    return entry;
}

QWidget* TfrmPadrao::addPage(const QString& objectName, const QString& caption) {
    auto* page = new QWidget(pgcPadrao);
    page->setObjectName(objectName);
    // Adding a page must not run pgcPadraoChange.
    const QSignalBlocker block(pgcPadrao);
    pgcPadrao->addTab(page, caption);
    return page;
}

// A page that is not in the tab widget, nullptr included, is ignored. Asking for the current page
// changes nothing, so no page handler runs.
void TfrmPadrao::SetActivePage(QWidget* page) {
    if (pgcPadrao->indexOf(page) < 0)
        return;
    if (pgcPadrao->currentWidget() == page)
        return;
    // A disabled tab cannot be chosen by the user, but code may show it.
    pgcPadrao->setCurrentWidget(page);
}

// Walks round the pages in the direction of step and stops at the first enabled one. Adding count
// keeps the index from going negative: with 4 pages, step -1 from page 0 gives (0 - 1 + 4) % 4 =
// 3. At most count - 1 pages are tried, so a single page, or one whose neighbours are all
// disabled, stays as it is.
void TfrmPadrao::showNeighbourPage(int step) {
    const int count = pgcPadrao->count();
    int index = pgcPadrao->currentIndex();
    for (int pass = 1; pass < count; ++pass) {
        index = (index + step + count) % count;
        if (!pgcPadrao->isTabEnabled(index))
            continue;
        QWidget* page = pgcPadrao->widget(index);
        pgcPadrao->setCurrentIndex(index);
        // A check that refused leaving the control brought its own page back
        // and focused it; a page whose change handler placed the focus keeps it.
        if (pgcPadrao->currentWidget() != page)
            return;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !page->isAncestorOf(focus))
            focusFirstControl(page);
        return;
    }
}

QWidget* TfrmPadrao::activePage() const {
    return pgcPadrao->currentWidget();
}

// The focus chain is a ring that runs through the whole window, so controls outside the page are
// stepped over and the walk ends when it is back at the page. The limit of 1000 steps ends it in
// any case. If nothing on the page accepts Tab, the focus stays where it was.
void TfrmPadrao::focusFirstControl(QWidget* page) {
    if (!page)
        return;
    QWidget* w = page;
    for (int guardSteps = 0; guardSteps < 1000; ++guardSteps) {
        w = w->nextInFocusChain();
        if (!w || w == page)
            return;
        // Visibility is judged relative to the page, so a control also qualifies while the screen
        // itself is not yet on show.
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

DataSet* TfrmPadrao::mainSet() const {
    return dtsPadrao->dataSet();
}

// The flag is set before FormCreate, so a call from inside it, for instance through a show,
// returns at once, and the data handlers already run during it. A FormCreate that fails is not
// repeated, because the flag stays set.
void TfrmPadrao::create() {
    if (created_)
        return;
    created_ = true;
    guard([this] { FormCreate(); });
}

void TfrmPadrao::FormCreate() {
    // created_ is already true here; without the blocker, going to the list page would run
    // pgcPadraoChange.
    const QSignalBlocker block(pgcPadrao);
    pgcPadrao->setCurrentWidget(tshFolhaDados);
    // The qualified call runs this class's own version, even where a derived screen has another
    // one.
    TfrmPadrao::dtsPadraoStateChange();
}

void TfrmPadrao::FormActivate() {}

// True lets the screen close. Only a set in edit raises the question; any answer but Yes keeps the
// screen and the edit, and Yes discards the edit before the close goes on.
bool TfrmPadrao::FormCloseQuery() {
    DataSet* set = mainSet();
    if (!set || !set->isEditing())
        return true;
    // Closing must not drop what the user typed without asking.
    if (ui().question(msgFormPadrao.Msg(QStringLiteral("Canc")), DialogType::Confirmation,
                      {Button::Yes, Button::No}) != mrYes)
        return false;
    set->cancel();
    return true;
}

void TfrmPadrao::FormClose() {
    // Qt reads this attribute after the close event, so the screen deletes itself once closed. It
    // therefore has to be created with new, and pointers to it are dead afterwards.
    setAttribute(Qt::WA_DeleteOnClose, true);
}

void TfrmPadrao::pgcPadraoChange() {
    // Nothing of its own: where the focus goes on a page is the screen's
    // choice (the list grid's first focus fetches the list).
}

// No set counts as not editing. The menu entries follow the two buttons through mirror.
void TfrmPadrao::dtsPadraoStateChange() {
    DataSet* set = mainSet();
    const bool editing = set && set->isEditing();
    sbtConfirmar->setEnabled(editing);
    sbtCancelar->setEnabled(editing);
}

void TfrmPadrao::dtsPadraoDataChange(const QString&) {}

void TfrmPadrao::sbtIncluirClick() {
    DataSet* set = mainSet();
    if (!set)
        return;
    // A set that is not open yet is created first, so that append has something to work on. The
    // page changes only after append: if that throws, guard ends the handler and the user stays on
    // the current page.
    if (!set->active())
        set->createDataSet();
    set->append();
    SetActivePage(tshFormulario);
    focusFirstControl(tshFormulario);
}

// Without a set, or with a closed or empty one, the command does nothing and gives no message. As
// in Incluir, the page changes only after the set has accepted the edit.
void TfrmPadrao::sbtAlterarClick() {
    DataSet* set = mainSet();
    if (!set || !set->active() || set->isEmpty())
        return;
    set->edit();
    SetActivePage(tshFormulario);
    focusFirstControl(tshFormulario);
}

void TfrmPadrao::sbtExcluirClick() {
    DataSet* set = mainSet();
    // An empty set is let through while it is being edited; otherwise there is nothing to remove.
    if (!set || !set->active() || (set->isEmpty() && !set->isEditing()))
        return;
    // Only Yes deletes; closing the message box counts as a refusal.
    if (ui().question(msgFormPadrao.Msg(QStringLiteral("Excl")), DialogType::Confirmation,
                      {Button::Yes, Button::No}) != mrYes)
        return;
    set->remove();
}

// The state is tested here as well, since the handler can also be called without going through the
// button. The page stays the same after a successful post.
void TfrmPadrao::sbtConfirmarClick() {
    DataSet* set = mainSet();
    if (set && set->isEditing())
        set->post();
}

void TfrmPadrao::sbtCancelarClick() {
    DataSet* set = mainSet();
    if (!set || !set->isEditing())
        return;
    // Asks for any set in edit, whether or not a value was changed.
    if (ui().question(msgFormPadrao.Msg(QStringLiteral("Canc")), DialogType::Confirmation,
                      {Button::Yes, Button::No}) != mrYes)
        return;
    set->cancel();
}

void TfrmPadrao::sbtProcurarClick() {
    DataSet* set = mainSet();
    if (set && set->active() && !set->isEmpty())
        ui().procura(set);
}

void TfrmPadrao::sbtVerificarClick() {}

void TfrmPadrao::setNavigatorField(const QString& fieldName) {
    navigatorField_ = fieldName;
    showNavigatorText();
}

// The text starts empty and is set in every case, so a closed set, an empty set that is not in
// edit or an unknown field clears the label and does not leave the text of an earlier record.
void TfrmPadrao::showNavigatorText() {
    QString text;
    DataSet* set = mainSet();
    if (!navigatorField_.isEmpty() && set && set->active() && (!set->isEmpty() || set->isEditing()))
        if (eventos::dataset::Field* f = set->findField(navigatorField_))
            text = f->displayText();
    lblNavegador->setText(text);
}

void TfrmPadrao::sbtImprimirClick() {
    ui().note(QStringLiteral("Não há relatório disponível para esta tela."));
}

void TfrmPadrao::sbtAjudaClick() {
    ui().note(QStringLiteral("A ajuda desta tela não está disponível."));
}

// Inside an MDI area the sub-window is closed, as closing the screen alone would not close its
// frame by this call. The sub-window asks the screen inside it to close in turn, so closeEvent
// still decides.
void TfrmPadrao::sbtFecharClick() {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

// Return opens the form page without putting the set into edit. With a modifier such as Ctrl the
// result is false and the page stays.
bool TfrmPadrao::dbgPadraoKeyDown(TDBGrid&, QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        SetActivePage(tshFormulario);
        return true;
    }
    return false;
}

// create() comes first, so FormCreate has run before this hook can call FormActivate. The
// sub-window is looked for here because the screen may get its parent only after construction;
// later shows try again until it is found. activationHooked_ prevents a second connection, which
// would run FormActivate twice for each activation.
void TfrmPadrao::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    create();
    if (!activationHooked_) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            if (QMdiArea* area = sub->mdiArea()) {
                activationHooked_ = true;
                connect(area, &QMdiArea::subWindowActivated, this, [this, sub](QMdiSubWindow* w) {
                    // The area reports each of its windows, and nullptr when none is active; only
                    // this screen's own sub-window counts.
                    if (w == sub)
                        guard([this] { FormActivate(); });
                });
            }
        }
    }
}

void TfrmPadrao::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
}

// Inside an MDI area isWindow() is false and the connection made in showEvent does this work, so
// activating the main window does not run FormActivate here.
bool TfrmPadrao::event(QEvent* event) {
    // A screen shown as a window of its own activates like one.
    if (event->type() == QEvent::WindowActivate && isWindow())
        guard([this] { FormActivate(); });
    return QWidget::event(event);
}

void TfrmPadrao::closeEvent(QCloseEvent* event) {
    if (closing_) {
        event->accept();
        return;
    }
    // ok starts as false, so if FormCloseQuery throws, guard returns with it unchanged and the
    // screen stays open.
    bool ok = false;
    guard([&] { ok = FormCloseQuery(); });
    if (!ok) {
        event->ignore();
        return;
    }
    // Set before FormClose, so a further close request during or after it is accepted at once,
    // with no second question and no second screenClosed. An exception in FormClose ends in guard
    // and does not stop the close.
    closing_ = true;
    guard([this] { FormClose(); });
    event->accept();
    emit screenClosed();
}

} // namespace eventos::widgets

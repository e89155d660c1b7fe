#pragma once
// Base form of the maintenance screens (TfrmPadrao), shown as an MDI child.
//
//   toolbar   insert, edit, delete, confirm, cancel, search, refresh,
//             [screen buttons: addToolButton], print, help, close
//   menu      "&Manutenção": the same commands (entries mirror the buttons'
//             enabled state), screens add entries with addMenuEntry
//   pages     pgcPadrao: tshFolhaDados "Consulta" (grid dbgPadrao on dtsPadrao),
//             tshFormulario "Formulário", then the screen's pages
//   bottom    navigator panel: lblNavegador and dbnPadrao on dtsPadrao
//
// Overriding: FormCreate, pgcPadraoChange, dtsPadraoStateChange and
// dtsPadraoDataChange are virtual; an override calls the base first, then does
// its own work. FormClose: the override does its work, then calls the base.
// The click handlers are virtual; an override may call the base to get the
// header-page behaviour. Every handler runs under client::guard.
#include "platform/client/messages.h"
#include "platform/dataset/dataset.h"
#include "platform/widgets/dbcontrols.h"
#include "platform/widgets/dbgrid.h"

#include <QAction>
#include <QWidget>

class QLabel;
class QMenu;
class QMenuBar;
class QTabWidget;
class QToolBar;
class QVBoxLayout;

namespace eventos::widgets {

class TfrmPadrao : public QWidget {
    Q_OBJECT
  public:
    explicit TfrmPadrao(const QString& screenCode, QWidget* parent = nullptr);
    ~TfrmPadrao() override;

    QString screenCode() const { return screenCode_; }
    // Runs FormCreate once (under the guard); also done on the first show.
    void create();
    bool isCreated() const { return created_; }

    // --- toolbar and its commands -------------------------------------------
    QToolBar* tlbPadrao;
    QAction* sbtIncluir;
    QAction* sbtAlterar;
    QAction* sbtExcluir;
    QAction* sbtConfirmar;
    QAction* sbtCancelar;
    QAction* sbtProcurar;
    QAction* sbtVerificar;
    QAction* sbtImprimir;
    QAction* sbtAjuda;
    QAction* sbtFechar;
    // Adds a screen button after refresh (before print), with its hint;
    // returns it, disabled when asked.
    QAction* addToolButton(const QString& name, const QString& text, const QString& hint,
                           bool enabled = true);

    // --- maintenance menu -----------------------------------------------------
    QMenuBar* mnbPadrao;
    QMenu* mnuManutencao;
    QAction* mnuIncluir;
    QAction* mnuAlterar;
    QAction* mnuExcluir;
    QAction* mnuConfirmar;
    QAction* mnuCancelar;
    QAction* mnuProcurar;
    QAction* mnuVerificar;
    // The two entries a screen may disable at creation; they do not mirror
    // the print and help buttons.
    QAction* mnuImprimir;
    QAction* mnuAjuda;
    QAction* mnuFechar;
    // Appends an entry (after a separator when asked) that triggers the same
    // handler as button when given, and mirrors its enabled state.
    QAction* addMenuEntry(const QString& text, const QKeySequence& shortcut,
                          QAction* button = nullptr, bool separatorBefore = false);

    // --- pages ----------------------------------------------------------------
    QTabWidget* pgcPadrao;
    QWidget* tshFolhaDados; // "Consulta"
    QWidget* tshFormulario; // "Formulário"
    TDBGrid* dbgPadrao;     // on tshFolhaDados, read-only, on dtsPadrao
    // Adds a page after the existing ones; returns it.
    QWidget* addPage(const QString& objectName, const QString& caption);
    // Shows a page (SetActivePage); pgcPadraoChange runs as for a user's change.
    void SetActivePage(QWidget* page);
    QWidget* activePage() const;
    // Ctrl+PgDown or Ctrl+Tab, Ctrl+PgUp or Ctrl+Shift+Tab: the next or the
    // previous enabled page, as a click on its tab, with the focus on its
    // first control.
    QAction* actProximaPagina;
    QAction* actPaginaAnterior;

    // --- navigator panel --------------------------------------------------------
    QWidget* panNavegador;
    QLabel* lblNavegador;
    TDBNavigator* dbnPadrao;
    // The field of the main set whose text lblNavegador shows for the current
    // record (none by default); empty while there is no current record.
    void setNavigatorField(const QString& fieldName);
    QLabel* lblCodigoTela; // the screen code shown in the toolbar

    // --- data and messages --------------------------------------------------------
    eventos::dataset::DataSource* dtsPadrao;
    eventos::client::TMessages msgPadrao; // the screen's table
    // The base form's own table: keys "Canc" and "Excl".
    eventos::client::TMessages msgFormPadrao;

    // A screen that must not react to state changes for a while (while it
    // cancels several sets) clears this and sets it again afterwards.
    bool dtsPadraoStateChangeAttached = true;

    // --- handlers (see the header comment for the calling order) -----------------
    virtual void FormCreate();
    virtual void FormActivate();
    // Asked before closing; false keeps the screen open. Base: with the main
    // set editing, asks "Canc"; Yes cancels the edit.
    virtual bool FormCloseQuery();
    // Base: the screen is released once the close has completed.
    virtual void FormClose();
    virtual void pgcPadraoChange();
    // Base: confirm and cancel enabled only while the set is editing or inserting.
    virtual void dtsPadraoStateChange();
    virtual void dtsPadraoDataChange(const QString& fieldName);
    // Base, header pages: append a record and show the form page.
    virtual void sbtIncluirClick();
    // Base, header pages: edit the current record and show the form page.
    virtual void sbtAlterarClick();
    // Base: asks "Excl"; Yes deletes the current record.
    virtual void sbtExcluirClick();
    // Base: posts the set.
    virtual void sbtConfirmarClick();
    // Base: asks "Canc"; Yes cancels the set's pending edit.
    virtual void sbtCancelarClick();
    // Base: the find dialog over the main set.
    virtual void sbtProcurarClick();
    // Base: nothing to refresh; screens that fetch override it.
    virtual void sbtVerificarClick();
    virtual void sbtImprimirClick();
    virtual void sbtAjudaClick();
    virtual void sbtFecharClick();
    // Base key reaction of the list grid: Enter shows the form page.
    virtual bool dbgPadraoKeyDown(TDBGrid& grid, QKeyEvent* event);

    // Focuses the first focusable control of a page.
    static void focusFirstControl(QWidget* page);

  signals:
    void screenClosed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Wires a command to its handler under the guard.
    void connectCommand(QAction* action, void (TfrmPadrao::*handler)());

  private:
    void mirror(QAction* button, QAction* entry);
    void showNavigatorText();
    void showNeighbourPage(int step);
    QString navigatorField_;
    eventos::dataset::DataSet* mainSet() const;
    QString screenCode_;
    bool created_ = false;
    bool closing_ = false;
    QAction* screenButtonsEnd_ = nullptr;
    QAction* screenEntriesEnd_ = nullptr;
    bool activationHooked_ = false;
};

} // namespace eventos::widgets

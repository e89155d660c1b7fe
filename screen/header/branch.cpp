#include "screen/header/branch.h"

#include "contracts/lookup_queries.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/widgets/focus.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>

namespace eventos::screen {

PanelFocusWatcher::PanelFocusWatcher(QWidget* panel, QWidget* screen, std::function<void()> onEnter,
                                     std::function<void()> onExit)
    : QObject(screen), panel_(panel), screen_(screen), onEnter_(std::move(onEnter)),
      onExit_(std::move(onExit)) {
    qApp->installEventFilter(this);
}

PanelFocusWatcher::~PanelFocusWatcher() {
    if (qApp)
        qApp->removeEventFilter(this);
}

bool PanelFocusWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn || running_ || !panel_ || !screen_ ||
        !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    const bool inPanel = widget == panel_ || panel_->isAncestorOf(widget);
    if (!inPanel && screen_->isAncestorOf(widget))
        lastOutside_ = widget;
    if (!eventos::widgets::isLeavingControl(static_cast<QFocusEvent*>(event)->reason())) {
        // The window becoming active again with the focus in the panel (the
        // screen opens there) is being in it, though nobody entered it.
        if (inPanel)
            inside_ = true;
        return false;
    }
    if (inPanel) {
        if (!inside_) {
            inside_ = true;
            if (onEnter_ && !eventos::client::guard(onEnter_)) {
                // Entering was refused: the focus goes back where it came from,
                // as a window activation hands it, so that neither the panel's
                // controls nor the one given back react as if entered or left.
                inside_ = false;
                if (lastOutside_ && lastOutside_->isVisible() && lastOutside_->isEnabled())
                    lastOutside_->setFocus(Qt::ActiveWindowFocusReason);
                else
                    screen_->setFocus(Qt::ActiveWindowFocusReason);
                return true;
            }
        }
        return false;
    }
    if (!inside_ || !screen_->isAncestorOf(widget))
        return false;
    inside_ = false;
    running_ = true;
    const bool left = !onExit_ || eventos::client::guard(onExit_);
    running_ = false;
    if (left) {
        // The exit may have given the focus to another control (the list
        // after the filter): the focus-in of the control first aimed at is stale.
        return QApplication::focusWidget() != widget;
    }
    // Still in the panel: the control outside does not get its focus-in.
    inside_ = true;
    return QApplication::focusWidget() != widget;
}

PageFocusKeeper::PageFocusKeeper(QTabWidget* tabs) : QObject(tabs), tabs_(tabs) {
    for (int i = 0; i < tabs->count(); ++i)
        tabs->widget(i)->installEventFilter(this);
}

bool PageFocusKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && tabs_ && watched->isWidgetType()) {
        auto* page = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        if (focus && page->isAncestorOf(focus))
            tabs_->tabBar()->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// --- the branch panel of the header part ----------------------------------------

namespace width = eventos::contracts::lookup_width;
using eventos::client::Ajusta;
using eventos::client::EmptyString;
using eventos::dataset::DataSet;

void HeaderPart::btnPesqFilialAfterPesq(DataSet& picked) {
    medCdFilial->setValue(picked.fieldByName(QStringLiteral("CDFILIAL")).asString());
    edtNmFilial->setText(picked.fieldByName(QStringLiteral("NMFILIAL")).asString());
}

// --- branch panel --------------------------------------------------------------

void HeaderPart::panFilialEnter() {
    // Another branch closes the list: a budget with unconfirmed changes is
    // dropped only when the user says so.
    if (!S.saving().askToDropBudget())
        throw eventos::client::SilentAbort{};
    unit().boFiltro = true;
}

void HeaderPart::medCdFilialEnter() {
    if (backFromFilter_)
        return;
    // Another branch means another list: an edit in progress goes with it.
    S.cdsOrcaFesta.close();
    {
        // With the list closed the page change has nothing to load, and the
        // list grid must not take the focus from the branch being typed.
        const QSignalBlocker quiet(S.pgcPadrao);
        S.SetActivePage(S.tshFolhaDados);
    }
    for (Page p : {Page::Itens, Page::MaoObra, Page::DadosAdic, Page::Observacao, Page::Header})
        S.setPageEnabled(S.page(p), false);
    S.HabilitaBotoes();
}

void HeaderPart::medCdFilialChange() {
    edtNmFilial->clear();
}

void HeaderPart::medCdFilialExit() {
    Vd_Filial();
}

void HeaderPart::Vd_Filial() {
    try {
        if (EmptyString(medCdFilial->Text()))
            eventos::client::MensErro(S.msgPadrao.Msg(QStringLiteral("FILIAL")), true);
        medCdFilial->setValue(Ajusta(medCdFilial->Text(), width::filial));
        if (!lookupCode(*qryVd_Filial, QStringLiteral("P_CDFILIAL"), medCdFilial->Text(),
                        width::filial)) {
            medCdFilial->setFocus(Qt::OtherFocusReason);
            eventos::client::MensErro(S.msgPadrao.Msg(QStringLiteral("FILI_N_CAD")), true);
        }
        edtNmFilial->setText(qryVd_Filial->FieldByName(QStringLiteral("NMFILIAL")).asString());
        medCdFilial->setValue(qryVd_Filial->FieldByName(QStringLiteral("CDFILIAL")).asString());
    } catch (...) {
        medCdFilial->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void HeaderPart::panFilialExit() {
    unit().stFilial = medCdFilial->Text();
    if (!unit().boFiltro)
        return;
    try {
        S.sbtFiltroClick();
        // With the filter confirmed the user goes on in the list (Down moves).
        if (S.currentPage() == Page::List && S.dbgPadrao->isVisible() && S.dbgPadrao->isEnabled())
            S.dbgPadrao->setFocus(Qt::OtherFocusReason);
    } catch (const eventos::client::SilentAbort&) {
        // The user stays in the branch panel until a filter is confirmed.
        if (medCdFilial->isEnabled()) {
            backFromFilter_ = true;
            medCdFilial->setFocus(Qt::OtherFocusReason);
            backFromFilter_ = false;
        }
        throw;
    }
}

} // namespace eventos::screen

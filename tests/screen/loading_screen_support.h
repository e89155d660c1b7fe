#pragma once
// The entry screen on a live server: real widgets offscreen, the scripted UI
// answering dialogs, the filter dialog driven as a user drives it.
#include "platform/client/scripted_ui.h"
#include "platform/widgets/frmfiltropadrao.h"
#include "screen/shell/frm_lanc_padrao.h"
#include "tests/screen/loading_fixture.h"
#include "tests/screen/screen_support.h"

#include "platform/client/lookupquery.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace eventos::testing {

// The back end of this test program: the PostgreSQL build of a suite (same
// source) defines EVENTOS_LIVE_BACKEND_POSTGRES and requires the CTest
// fixture "server_pg".
#if defined(EVENTOS_LIVE_BACKEND_POSTGRES)
constexpr Backend kLiveBackend = Backend::Postgres;
#else
constexpr Backend kLiveBackend = Backend::Sqlite;
#endif

using eventos::client::ScriptedUi;
using eventos::dataset::DataSet;
using eventos::screen::TfrmLancPadrao;

// Budgets of branch 0001 (numbers, types, guests, title, hours):
//   0000000001 001/001 150 "Casamento no campo" 2,5 h — 3 lines, 2 labour, 2 halls
//   0000000002 002/007  80 "Aniversário"       1,08333333 h — nothing else
//   0000000007 0A1/0B2 150 "Formatura"          1,75 h — 1 line, 1 labour
//   0000000010 001/007 300 "Coquetel grande"    none
// and of branch 0002: 0000000001 001/001 50 "Centro".
inline void storeStandardBudgets(LiveServer& s) {
    StoredBudget b1;
    b1.numero = QStringLiteral("0000000001");
    b1.convidados = 150;
    b1.titulo = QStringLiteral("Casamento no campo");
    b1.horas = 2.5;
    b1.vrSalao = 100;
    b1.vrDesc = 10.005;
    b1.itens = {{LiveServer::productCode(1), 10, 12.345, 0, 0, "001", "1"},
                {LiveServer::productCode(2), 3, 1.005, 0.5, 0, "002", ""},
                {LiveServer::productCode(3), 1.5, 20, 0, 1.25, "001", "2"}};
    b1.maoObra = {{"01", LiveServer::labourCode(1), 2, 80.125},
                  {"02", LiveServer::labourCode(2), 1, 0.006}};
    b1.saloes = {{LiveServer::hallCode(1), 500}, {LiveServer::hallCode(2), 250.5}};
    s.store(b1);

    StoredBudget b2;
    b2.numero = QStringLiteral("0000000002");
    b2.tipoEvento = QStringLiteral("002");
    b2.tpServ = QStringLiteral("007");
    b2.convidados = 80;
    b2.titulo = QStringLiteral("Aniversário");
    b2.horas = 1.08333333;
    s.store(b2);

    StoredBudget b7;
    b7.numero = QStringLiteral("0000000007");
    b7.tipoEvento = QStringLiteral("0A1");
    b7.tpServ = QStringLiteral("0B2");
    b7.convidados = 150;
    b7.titulo = QStringLiteral("Formatura");
    b7.horas = 1.75;
    b7.itens = {{LiveServer::productCode(4), 2, 7.5, 0, 0, "001", ""}};
    b7.maoObra = {{"01", LiveServer::labourCode(3), 3, 50}};
    s.store(b7);

    StoredBudget b10;
    b10.numero = QStringLiteral("0000000010");
    b10.tpServ = QStringLiteral("007");
    b10.convidados = 300;
    b10.titulo = QStringLiteral("Coquetel grande");
    s.store(b10);

    StoredBudget c1;
    c1.filial = QStringLiteral("0002");
    c1.numero = QStringLiteral("0000000001");
    c1.convidados = 50;
    c1.titulo = QStringLiteral("Centro");
    s.store(c1);
}

// The stored rows a query returns, each as its columns' values, read through
// the host's lookup connection.
inline QList<QVariantList> storedRows(const QString& sql, const QVariantList& binds = {}) {
    QSqlQuery q(QSqlDatabase::database(QString::fromLatin1(eventos::client::kLookupConnection)));
    q.prepare(sql);
    for (const QVariant& b : binds)
        q.addBindValue(b);
    EXPECT_TRUE(q.exec()) << sql.toStdString();
    QList<QVariantList> out;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i);
        out << r;
    }
    return out;
}

// Answers the filter dialog once it is up.
inline void answerFilter(bool confirm) {
    whenModal([confirm](QWidget* w) {
        auto* dialog = qobject_cast<eventos::widgets::TfrmFiltroPadrao*>(w);
        ASSERT_NE(nullptr, dialog) << "the modal window is not the filter dialog";
        (confirm ? dialog->sbtConfirma : dialog->sbtCancel)->click();
    });
}

class LiveScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        app();
        eventos::screen::resetUnitState();
        server_ = std::make_unique<LiveServer>(kLiveBackend);
        storeStandardBudgets(*server_);
        server_->connectClient();
        ui_ = std::make_unique<ScriptedUi>();
        eventos::screen::CriaLancamento();
        frm = eventos::screen::unit().frmLancPadrao;
        ASSERT_NE(nullptr, frm.data());
        activate();
    }
    void TearDown() override {
        if (frm) {
            for (DataSet* s : frm->sets().all())
                if (s->active() && s->isEditing())
                    s->cancel();
            frm->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (ui_)
            ui_->verify();
        ui_.reset();
        server_.reset();
        eventos::screen::resetUnitState();
    }

    ScriptedUi& ui() { return *ui_; }
    // The screen's window active again (a closed dialog leaves none offscreen).
    void activate() {
        QApplication::setActiveWindow(frm->window());
        frm->window()->activateWindow();
        QCoreApplication::processEvents();
    }
    DataSet& list() { return frm->cdsOrcaFesta; }

    // The user goes into the branch edit (as by Tab) and types the code.
    void typeBranch(const QString& typed) {
        frm->header().medCdFilial->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        frm->header().medCdFilial->selectAll();
        QTest::keyClicks(frm->header().medCdFilial, typed);
    }
    // The user moves the focus to a control outside the branch panel.
    void moveFocusTo(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
    }
    // Branch typed, panel left for the list, filter answered.
    void openBranch(const QString& typed, bool confirm = true) {
        typeBranch(typed);
        answerFilter(confirm);
        moveFocusTo(frm->dbgPadrao);
        activate();
    }
    // The user shows a page (clicking its tab).
    void showPage(QWidget* page) {
        frm->pgcPadrao->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }
    QStringList listNumbers() {
        QStringList out;
        const int f = list().fieldByName(QStringLiteral("NRORCAEVENTO")).index();
        for (int r = 0; r < list().rowCount(); ++r)
            out << list().valueAt(r, f).toString();
        return out;
    }
    QString current(const char* field) {
        return list().fieldByName(QString::fromLatin1(field)).asString();
    }

    std::unique_ptr<LiveServer> server_;
    std::unique_ptr<ScriptedUi> ui_;
    QPointer<TfrmLancPadrao> frm;
};

} // namespace eventos::testing

#pragma once
// The labour and hall pages on a live server: the price lists of labour and
// halls, the shifts each labour product works in, and a user typing into the
// page's grid.
#include "tests/screen/loading_screen_support.h"

#include "platform/client/abort.h"

#include <QLineEdit>

namespace eventos::testing {

// Labour price base 02 (the budgets' own) prices labour 1 to 4 for any guest
// count and labour 5 from 200 guests on; base 01 prices labour 1 only.
// Shift 01 works labour 1, 2, 3 and 5; shift 02 labour 1, 2 and 4.
// Labour 1 belongs to totalisation group 002.
// Halls 001 and 002 have hall products priced under product base 01 (1200
// and 800); hall 003 has none.
struct LabourPrice {
    const char* base;
    int labour;
    double charged, paid;
    double fromGuests;
};
inline const LabourPrice kLabourPrices[] = {
    {"02", 1, 80.125, 50, 0}, {"02", 2, 35, 20, 0},   {"02", 3, 50, 30, 0},
    {"02", 4, 42.5, 25, 0},   {"02", 5, 99, 60, 200}, {"01", 1, 70, 45, 0},
};

inline void seedLabourAndHallPrices(LiveServer& s) {
    const QString insert = QStringLiteral(
        "INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, DTFIMVIGPRECO, "
        "QTCONVINIPRECO, QTCONVFIMPRECO, VRITEPREBASE, VRPAGOMAOOBRA) "
        "VALUES (?, ?, '2020-01-01', NULL, ?, NULL, ?, ?)");
    for (const LabourPrice& p : kLabourPrices)
        s.exec(insert, {QString::fromLatin1(p.base), LiveServer::labourCode(p.labour), p.fromGuests,
                        p.charged, p.paid});
    const std::pair<const char*, int> shifts[] = {{"01", 1}, {"01", 2}, {"01", 3}, {"01", 5},
                                                  {"02", 1}, {"02", 2}, {"02", 4}};
    for (const auto& [shift, labour] : shifts)
        s.exec(QStringLiteral("INSERT INTO MAOOBRATURNO (NRTURNO, CDPRODUTO) VALUES (?, ?)"),
               {QString::fromLatin1(shift), LiveServer::labourCode(labour)});
    s.exec(QStringLiteral("UPDATE PRODUTO SET CDGRTOTAPROD = '002' WHERE CDPRODUTO = ?"),
           {LiveServer::labourCode(1)});
    const std::pair<int, double> halls[] = {{1, 1200}, {2, 800}};
    for (const auto& [hall, price] : halls) {
        const QString product = QString::number(800 + hall).rightJustified(10, QLatin1Char('0'));
        s.exec(QStringLiteral("INSERT INTO PRODUTO (CDPRODUTO, CDARVPROD, NMPRODUTO, SGUNIDADE, "
                              "IDTIPOPRODOREV, CDSALAOEVEN) VALUES (?, ?, ?, 'UN', 'S', ?)"),
               {product, QStringLiteral("8.01.%1").arg(hall, 4, 10, QLatin1Char('0')),
                QStringLiteral("Locação do salão %1").arg(hall), LiveServer::hallCode(hall)});
        s.exec(insert, {QStringLiteral("01"), product, 0.0, price, QVariant()});
    }
}

inline QString labourTree(int n) {
    return QStringLiteral("9.01.%1").arg(n, 4, 10, QLatin1Char('0'));
}

// The values of one field over a set's rows, in view order.
inline QStringList columnOf(DataSet& set, const QString& field) {
    QStringList out;
    const int f = set.fieldByName(field).index();
    for (int r = 0; r < set.rowCount(); ++r)
        out << set.valueAt(r, f).toString();
    return out;
}

class GridPageTest : public LiveScreenTest {
  protected:
    void SetUp() override {
        LiveScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        seedLabourAndHallPrices(*server_);
        openBranch(QStringLiteral("1"));
    }
    void goToBudget(const char* numero) {
        ASSERT_TRUE(list().locate(QStringLiteral("NRORCAEVENTO"), {QString::fromLatin1(numero)}))
            << numero;
    }
    // Keys go where the focus is: the first opens a cell editor, the rest go to it.
    static void type(const QString& text) {
        for (QChar c : text)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QCoreApplication::processEvents();
    }
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, mods);
        QCoreApplication::processEvents();
    }
    static void goToCell(eventos::widgets::TDBGrid* grid, int row, const QString& field) {
        grid->setFocus(Qt::OtherFocusReason);
        grid->setCurrentIndex(grid->model()->index(row, grid->dataModel()->columnOfField(field)));
        QCoreApplication::processEvents();
    }
    // A post as the grid or the confirm command makes it: a refused line shows
    // its message and stays as typed.
    static void postAsTyped(DataSet& set) {
        eventos::client::guard([&set] { set.post(); });
    }
    // What the cell editor of the grid shows, or "" when none is open.
    static QString editorText(eventos::widgets::TDBGrid* grid) {
        QLineEdit* e = grid->cellEditor();
        return e ? e->text() : QString();
    }
};

} // namespace eventos::testing

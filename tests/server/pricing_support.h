/*
 * Turns plain descriptions of prices and budgets into rows of the test database and reads budgets
 * back as the server sees them. A test fills a PriceRow or TestBudget, and the fixture binds its
 * values to INSERT statements that all pass through exec, with opt turning absent values into
 * NULL. Reading goes by remote call instead of SQL, so it shows the server's answer and not just
 * the table. Rows must be written before the call that is meant to see them.
 */
#pragma once
// Helpers of the pricing tests: price rows, costs and small budgets written
// straight into the test database next to the demo data, and readers of the
// stored lines through the server's own replies.
#include "tests/server/server_fixture.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace eventos::servertest {

// The constructor allows a row to be written as one braced list, in which {} for the end date or
// the upper tier means no limit. The paid price matters for labour and is stored as NULL when left
// out.
struct PriceRow {
    PriceRow(QString base, QString product, QDate from, std::optional<QDate> to, double tierFrom,
             std::optional<double> tierTo, double price, std::optional<double> paid = {})
        : base(std::move(base)), product(std::move(product)), from(from), to(to),
          tierFrom(tierFrom), tierTo(tierTo), price(price), paid(paid) {}
    QString base;
    QString product;
    QDate from;
    std::optional<QDate> to;
    double tierFrom = 0;
    std::optional<double> tierTo;
    double price = 0;
    std::optional<double> paid;
};

// An absent quantity is stored as NULL, which is different from a quantity of 0.
struct TestLine {
    TestLine(QString product, std::optional<double> quantity, double unitPrice, double discount = 0)
        : product(std::move(product)), quantity(quantity), unitPrice(unitPrice),
          discount(discount) {}
    QString product;
    std::optional<double> quantity;
    double unitPrice = 0;
    double discount = 0;
};

// The number has no default and must be set. The sequence is fixed at 00 on insert, so two budgets
// of one branch need different numbers to be told apart.
struct TestBudget {
    QString branch = QStringLiteral("0001");
    QString number;
    double guests = 100;
    QString priceBase = QStringLiteral("09");
    QList<TestLine> lines;
    QList<std::pair<QString, double>> halls; // hall code, charged value
};

// A default QVariant is bound as NULL; dates are bound as ISO text.
inline QVariant opt(const std::optional<QDate>& d) {
    return d ? QVariant(d->toString(Qt::ISODate)) : QVariant();
}
inline QVariant opt(const std::optional<double>& v) {
    return v ? QVariant(*v) : QVariant();
}

class PricingTest : public ServerTest {
  protected:
    // Runs one statement on the test database; fails the test when it fails.
    void exec(const QString& sql, const QVariantList& binds = {}) {
        // Values are bound by position, so their order must follow the question marks. A failed
        // assertion leaves only this function, and the calling test carries on with the failure
        // recorded.
        QSqlQuery q(db_->sql());
        ASSERT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant& b : binds)
            q.addBindValue(b);
        ASSERT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    }

    void addPrice(const PriceRow& r) {
        exec("INSERT INTO ITEMPRECOBASE (CDPRECOBASE, CDPRODUTO, DTINIVIGPRECO, DTFIMVIGPRECO, "
             "QTCONVINIPRECO, QTCONVFIMPRECO, VRITEPREBASE, VRPAGOMAOOBRA) "
             "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
             {r.base, r.product, r.from.toString(Qt::ISODate), opt(r.to), r.tierFrom, opt(r.tierTo),
              r.price, opt(r.paid)});
    }

    void addBudget(const TestBudget& b) {
        // Only the base for products comes from the description; the one for labour is always 01.
        // The hall total is written as 0, even when halls follow below.
        exec("INSERT INTO ORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, QTCONVORCEVE, "
             "CDPRECOBASE, CDPREBAMOBRA, IDORCAPADRAO, VRSALAORCEVE, VRDESCORCEVE) "
             "VALUES (?, ?, '00', ?, ?, '01', 'S', 0, 0)",
             {b.branch, b.number, b.guests, b.priceBase});
        // Numbers the lines from 1 in the order given, padded to ten digits, so the first becomes
        // 0000000001.
        int item = 0;
        for (const TestLine& l : b.lines)
            exec("INSERT INTO ITEMORCAEVENTO (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, NRITEMORCEVE, "
                 "CDPRODUTO, QTITEMORCEVE, VRITEMORCEVE, VRDESCITOREV, VRACREITOREV, "
                 "IDITOREVPROD, IDORCAPADRAO) VALUES (?, ?, '00', ?, ?, ?, ?, ?, 0, 'N', 'S')",
                 {b.branch, b.number, QString::number(++item).rightJustified(10, QLatin1Char('0')),
                  l.product, opt(l.quantity), l.unitPrice, l.discount});
        for (const auto& [hall, charged] : b.halls)
            exec("INSERT INTO SALAOORCAEVE (CDFILIAL, NRORCAEVENTO, NRSEQORCAEVE, CDSALAOEVEN, "
                 "VRCOBRSALAO) VALUES (?, ?, '00', ?, ?)",
                 {b.branch, b.number, hall, charged});
    }

    // The budget's product lines and halls as GetItemProd delivers them.
    dataset::DataPacket lines(const QString& branch, const QString& number) {
        return packetAt(rpc().result("GetItemProd", {branch, number, "00"}), 0);
    }
    // Halls are at position 5 of the same reply whose position 0 holds the product lines.
    dataset::DataPacket halls(const QString& branch, const QString& number) {
        return packetAt(rpc().result("GetItemProd", {branch, number, "00"}), 5);
    }
};

} // namespace eventos::servertest

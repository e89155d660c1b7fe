#pragma once
// The pricing rules shared by the pricing methods: which price of a price
// base applies to a product, how a composed cost is built, and how a hall
// value is worked into the unit prices of a budget's lines. README, section
// "Pricing rules", says the same for the people who maintain the prices.
#include "server/storage/database.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace eventos::server::pricing {

// What selects one price of a price base: the base, the day and the guest count.
struct PriceKey {
    QString base;
    QDate day;
    double guests = 0;
};

// A scalar subquery giving `column` (VRITEPREBASE or VRPAGOMAOOBRA) of the
// ITEMPRECOBASE row that applies to the product named by `productExpr` (an SQL
// column such as "P.CDPRODUTO"): validity dates and guest tier both inclusive,
// open ends where null. Overlapping rows resolve to the one that started last,
// then to the higher tier. NULL when no row applies. The subquery's
// parameters are appended to `binds`, so the caller appends its own binds in
// the order in which the fragment and the rest of its statement use them.
QString validPriceSql(const char* column, const char* productExpr, const PriceKey& key,
                      QVariantList& binds);

// A product line as the hall-value spreading sees it.
struct SpreadLine {
    double quantity = 0;
    double unitPrice = 0;
};

// The new unit prices, in cents, one per line in the order given: each line
// with a positive quantity takes a share of the hall value proportional to its
// value (quantity times unit price; per unit of quantity when every such value
// is 0), added to its unit price and rounded to cents; what the roundings
// leave over goes to the line of the largest value (the first of equals), so
// the lines' values grow by the hall value give or take half a cent per unit
// of that line's quantity. Lines with no positive quantity keep their price.
QList<double> spreadHallValue(const QList<SpreadLine>& lines, double hallValue);

// The composed cost of one product for a branch and cost type: the sum of its
// components' composed costs times their quantities (table COMPPRODUTO), or
// the product's own cost (CUSTOPRODUTO) when it has no components; 0 when
// neither is registered. Rounded to cents. A composition that contains itself
// is refused.
double composedCost(Db& db, const QString& branch, const QString& product, const QString& costType);

} // namespace eventos::server::pricing

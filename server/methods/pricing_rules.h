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

// A product line as the hall-value spreading sees it: its total is
// quantity x unit price (in cents) - discount + surcharge, rounded to cents.
struct SpreadLine {
    double quantity = 0;
    double unitPrice = 0;
    double discount = 0;
    double surcharge = 0;
};

// The new unit prices, one per line in the order given. Each line with a
// positive quantity takes whole cents per unit on its unit price (rounded to
// cents), never fewer than none: first its share of the hall value in
// proportion to its value (quantity times unit price; per unit of quantity
// when every such value is 0), cut to the cent; then what those cuts leave is
// placed where it is absorbed: a cent to each line whose step still fits,
// those furthest below their share first, then, largest quantities first, as
// many cents as each line's step fits in what is left (so the small
// quantities take what the large ones cannot), and a last cent where it
// brings the total nearest. The budget's total of line totals grows by the
// hall value within half of the smallest step by which one line's price moves
// it: half a cent per unit of the smallest quantity (plus the half cent a
// fractional quantity's line total rounds away). Lines with no positive
// quantity keep their price.
QList<double> spreadHallValue(const QList<SpreadLine>& lines, double hallValue);

// The hall value kept for a budget (ORCAEVENTO.VRSALDIORCEVE) spread again
// over its lines: each line's own price is its unit price less the hall share
// it carries (ITEMORCAEVENTO.VRSALAITOREV), the kept value is spread over
// those prices and each line keeps its new share. Nothing changes without a
// kept value or without a line of positive quantity. Returns whether there
// was something to carry the value.
bool spreadKeptHallValue(Db& db, const QString& branch, const QString& number,
                         const QString& sequence);
// The hall value kept for a budget (0 when none), its header row locked on
// PostgreSQL; rowLock gives the locking clause of the back end.
long double keptHallValue(Db& db, const QString& branch, const QString& number,
                          const QString& sequence);
QString rowLock(Db& db);

// The composed cost of one product for a branch and cost type: the sum of its
// components' composed costs times their quantities (table COMPPRODUTO), or
// the product's own cost (CUSTOPRODUTO) when it has no components; 0 when
// neither is registered. Rounded to cents. A composition that contains itself
// is refused.
double composedCost(Db& db, const QString& branch, const QString& product, const QString& costType);

} // namespace eventos::server::pricing

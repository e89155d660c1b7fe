/*
 * Prices a product from a price base, spreads a hall value over budget lines, and sums the cost of
 * composed products. The spreading works on plain numbers and touches no database;
 * spreadKeptHallValue wraps it by reading the kept value and the lines, taking the old shares off,
 * spreading again and writing back the lines that differ. Reads and writes of one budget belong in
 * one transaction, because the PostgreSQL row locks last no longer than that. Costs are gathered
 * by recursion through the components and rounded once at the end.
 */
#include "server/methods/pricing_rules.h"

#include "platform/dataset/numbers.h"
#include "server/methods/row_batch.h"
#include "server/rpc/error.h"

#include <QSqlQuery>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace eventos::server::pricing {

using eventos::dataset::roundDecimal;

// Both text arguments become part of the SQL itself, which a bound parameter cannot do for a
// column name. Pass column expressions here and let values travel through the binds.
QString validPriceSql(const char* column, const char* productExpr, const PriceKey& key,
                      QVariantList& binds) {
    // The order follows the question marks in the text below: base, start date, end date, lower
    // tier, upper tier. Day and guests go in twice because each is tested against both ends of its
    // range.
    binds << key.base << key.day << key.day << key.guests << key.guests;
    return QStringLiteral("(SELECT B.%1 FROM ITEMPRECOBASE B WHERE B.CDPRECOBASE = ? AND "
                          "B.CDPRODUTO = %2 AND B.DTINIVIGPRECO <= ? AND "
                          "(B.DTFIMVIGPRECO IS NULL OR B.DTFIMVIGPRECO >= ?) AND "
                          "B.QTCONVINIPRECO <= ? AND "
                          "(B.QTCONVFIMPRECO IS NULL OR B.QTCONVFIMPRECO >= ?) "
                          "ORDER BY B.DTINIVIGPRECO DESC, B.QTCONVINIPRECO DESC LIMIT 1)")
        .arg(QLatin1String(column), QLatin1String(productExpr));
}

namespace {

// One carrier of the spread: its price in cents and what a number of cents
// per unit adds to its line total.
struct Carrier {
    // Index into the caller's lines and the result list; carriers skip lines without quantity, so
    // their own index can differ.
    int line;
    long double quantity, base, discount, surcharge;
    long double ideal = 0; // its proportional share, cents per unit
    long long cents = 0;
    long double totalAt(long long c) const {
        // Rounding happens on the line total, not per unit, so with a fractional quantity equal
        // cent steps can add unequal amounts. Differences between two totals are therefore used
        // throughout instead of quantity times cents.
        return roundDecimal(quantity * (base + c / 100.0L) - discount + surcharge, 2);
    }
    long double gainOf(long long c) const { return totalAt(c) - totalAt(0); }
};

// Tolerance for floating-point noise, far below the cent that the comparisons have to tell apart.
constexpr long double kEps = 1e-9L;

// The smallest move of k >= 1 cents up (or down, not below none) that
// changes the line's total; 0 when there is none within reach.
long long firstStep(const Carrier& c, int direction) {
    const long double now = c.totalAt(c.cents);
    for (long long k = 1; k <= 1000; ++k) {
        const long long to = c.cents + direction * k;
        if (to < 0)
            return 0;
        if (std::fabs(static_cast<double>(c.totalAt(to) - now)) > static_cast<double>(kEps))
            return k;
    }
    return 0;
}

} // namespace

// Worked case: a hall value of 10.00 over 3 and 4 units at 10.00 each gives 142.857 cents per unit
// on both lines. Cut to 142 they add 4.26 and 5.68, leaving 0.06. A cent on the first line takes
// 0.03, the second line's 0.04 no longer fits, and another cent on the first takes the rest. The
// prices end at 11.44 and 11.42.
QList<double> spreadHallValue(const QList<SpreadLine>& lines, double hallValue) {
    QList<double> prices;
    prices.reserve(lines.size());
    for (const SpreadLine& l : lines)
        prices.append(l.unitPrice);
    const long double hall = roundDecimal(hallValue, 2);
    if (hall <= 0)
        return prices;

    QList<Carrier> carriers;
    long double weights = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const SpreadLine& l = lines[i];
        // Written as a negation so that a NaN quantity is skipped too; later steps divide by the
        // quantity.
        if (!(l.quantity > 0))
            continue;
        carriers.append({i, l.quantity, roundDecimal(l.unitPrice, 2), l.discount, l.surcharge});
    }
    if (carriers.isEmpty())
        return prices; // nothing can carry the value
    QList<long double> weight;
    for (const Carrier& c : carriers) {
        const long double w = c.quantity * c.base;
        // A negative price counts as no weight, which keeps every share at zero or above.
        weight.append(w > 0 ? w : 0.0L);
        weights += weight.last();
    }
    if (weights == 0) {
        // A budget of free lines is weighed by quantity.
        for (int i = 0; i < carriers.size(); ++i) {
            weight[i] = carriers[i].quantity;
            weights += weight[i];
        }
    }

    // The proportional shares, cut to the cent.
    long double rest = hall;
    for (int i = 0; i < carriers.size(); ++i) {
        Carrier& c = carriers[i];
        c.ideal = hall * weight[i] / weights / c.quantity * 100.0L;
        // The tolerance keeps a share that should be a whole number of cents, but came out a hair
        // low, from losing a cent.
        c.cents = static_cast<long long>(std::floor(static_cast<double>(c.ideal + kEps)));
        // Subtracts what the line total really gained after rounding. With fractional quantities
        // this can exceed the share, so the remainder may drop below zero.
        rest -= c.gainOf(c.cents);
    }

    // What the cuts left: first a cent to each line whose step still fits,
    // the line furthest below its share first; then, largest quantities
    // first, as many cents as each line's step fits in what is left, so the
    // small quantities take what the large ones cannot.
    auto stepUp = [](const Carrier& c, long long k) {
        return c.totalAt(c.cents + k) - c.totalAt(c.cents);
    };
    QList<int> order(carriers.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
        // Shares that lie equally far above their cut, within the tolerance, keep the order of the
        // lines, since the sort is stable.
        return carriers[x].ideal - carriers[x].cents > carriers[y].ideal - carriers[y].cents + kEps;
    });
    for (int i : order) {
        Carrier& c = carriers[i];
        const long long k = firstStep(c, +1);
        if (k == 0 || stepUp(c, k) > rest + kEps)
            continue;
        rest -= stepUp(c, k);
        c.cents += k;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int x, int y) { return carriers[x].quantity > carriers[y].quantity; });
    for (int i : order) {
        Carrier& c = carriers[i];
        if (rest <= kEps)
            break;
        const long long k0 = firstStep(c, +1);
        // A found step changes the total by more than the tolerance, so the division below never
        // meets a zero.
        if (k0 == 0)
            continue;
        const long double step = stepUp(c, k0);
        // An estimate that treats every step as equal. With quantity 1.4, a base total in whole
        // cents and 0.10 left, the first cent adds 0.01 and suggests 10 cents, but those would add
        // 0.14. The loop below backs off to 7, which add 0.098, rounded to 0.10.
        long long k = k0 * static_cast<long long>(std::floor(static_cast<double>(rest / step)));
        while (k > 0 && stepUp(c, k) > rest + kEps)
            k -= k0;
        if (k <= 0)
            continue;
        rest -= stepUp(c, k);
        c.cents += k;
    }

    // A last move where it brings the total nearest the hall value.
    for (int guard = 0; guard < 8; ++guard) {
        int best = -1;
        long long bestMove = 0;
        long double bestRest = std::fabs(static_cast<double>(rest));
        for (int i = 0; i < carriers.size(); ++i) {
            const Carrier& c = carriers[i];
            for (int direction : {+1, -1}) {
                const long long k = firstStep(c, direction);
                if (k == 0)
                    continue;
                const long long to = c.cents + direction * k;
                const long double r = rest - (c.totalAt(to) - c.totalAt(c.cents));
                if (std::fabs(static_cast<double>(r)) + static_cast<double>(kEps) <
                    static_cast<double>(bestRest)) {
                    best = i;
                    bestMove = direction * k;
                    bestRest = std::fabs(static_cast<double>(r));
                }
            }
        }
        if (best < 0)
            break;
        Carrier& c = carriers[best];
        rest -= c.totalAt(c.cents + bestMove) - c.totalAt(c.cents);
        c.cents += bestMove;
    }

    // Lines that took no cents keep the price exactly as given, even with more than two decimals.
    // spreadKeptHallValue relies on this equality to recognise a line without a share.
    for (const Carrier& c : carriers)
        if (c.cents != 0)
            prices[c.line] = static_cast<double>(roundDecimal(c.base + c.cents / 100.0L, 2));
    return prices;
}

// The clause begins with a space and belongs at the very end of a SELECT.
QString rowLock(Db& db) {
    // On PostgreSQL the budget's rows are locked as they are read: a second
    // caller waits and then reads them as this call leaves them.
    return db.backend() == Backend::Postgres ? QStringLiteral(" FOR UPDATE") : QString();
}

long double keptHallValue(Db& db, const QString& branch, const QString& number,
                          const QString& sequence) {
    QSqlQuery q = db.exec(QStringLiteral("SELECT VRSALDIORCEVE FROM ORCAEVENTO WHERE CDFILIAL = ? "
                                         "AND NRORCAEVENTO = ? AND NRSEQORCAEVE = ?") +
                              rowLock(db),
                          {branch, number, sequence});
    // A missing budget and a null column both read as 0.
    const long double kept = q.next() ? q.value(0).toDouble() : 0.0;
    q.finish();
    return kept;
}

// Taking the stored shares off first makes the call repeatable: a second run starts from the same
// own prices instead of piling a new share on the old one. The header row is read, and on
// PostgreSQL locked, before the lines, so concurrent calls for one budget queue at the header.
bool spreadKeptHallValue(Db& db, const QString& branch, const QString& number,
                         const QString& sequence) {
    const QVariantList key{branch, number, sequence};
    const QString lock = rowLock(db);
    const long double kept = keptHallValue(db, branch, number, sequence);
    QStringList items;
    QList<SpreadLine> lines;
    QList<long double> shares;
    bool carrier = false;
    {
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT NRITEMORCEVE, QTITEMORCEVE, VRITEMORCEVE, VRDESCITOREV, "
                           "VRACREITOREV, VRSALAITOREV FROM ITEMORCAEVENTO WHERE CDFILIAL = ? "
                           "AND NRORCAEVENTO = ? AND NRSEQORCAEVE = ? ORDER BY NRITEMORCEVE") +
                lock,
            key);
        while (q.next()) {
            items.append(q.value(0).toString());
            const long double share = q.value(5).toDouble();
            // The line's own price: what it holds without the hall's share.
            const double own = static_cast<double>(roundDecimal(q.value(2).toDouble() - share, 2));
            // A line without a share passes its stored price unrounded, so decimals beyond the
            // cent survive if it takes no share this time either.
            lines.append({q.value(1).toDouble(), share == 0 ? q.value(2).toDouble() : own,
                          q.value(3).toDouble(), q.value(4).toDouble()});
            shares.append(share);
            carrier = carrier || lines.last().quantity > 0;
        }
        q.finish();
    }
    // Leaves before any write, so stored prices and shares stay as they were.
    if (!carrier)
        return false;
    // With a kept value of 0 the own prices come back unchanged, so a line that still carries a
    // share is written below without it.
    const QList<double> prices = spreadHallValue(lines, static_cast<double>(kept));
    QList<QVariantList> changed;
    for (int i = 0; i < items.size(); ++i) {
        // Measured from the own price rounded to cents, because the spread starts there: an own
        // price of 10.004 raised to 11.44 has a share of 1.44.
        const long double share =
            prices[i] == lines[i].unitPrice
                ? 0.0L
                : roundDecimal(
                      static_cast<long double>(prices[i]) - roundDecimal(lines[i].unitPrice, 2), 2);
        const double price = share == 0 ? lines[i].unitPrice : prices[i];
        // A line whose share equals the stored one already holds the matching price and is left
        // out.
        if (share != shares[i])
            changed.append({branch, number, sequence, items[i], price, static_cast<double>(share)});
    }
    using dataset::FieldType;
    // Each row in the list holds the four key values first, then the price and the share, in the
    // order of the column names given here.
    updateByKey(db, QStringLiteral("ITEMORCAEVENTO"),
                {QStringLiteral("CDFILIAL"), QStringLiteral("NRORCAEVENTO"),
                 QStringLiteral("NRSEQORCAEVE"), QStringLiteral("NRITEMORCEVE")},
                {FieldType::String, FieldType::String, FieldType::String, FieldType::String},
                {QStringLiteral("VRITEMORCEVE"), QStringLiteral("VRSALAITOREV")},
                {FieldType::Float, FieldType::Float}, changed);
    return true;
}

namespace {

// The path holds the products from the root down to the parent of this one. It serves both the
// cycle check and the depth limit, and it supplies the chain shown in the message.
long double costOf(Db& db, const QString& branch, const QString& product, const QString& costType,
                   QStringList& path) {
    if (path.contains(product))
        refuse(QStringLiteral("A composição do produto %1 contém o próprio produto (%2).")
                   .arg(path.first(), (path + QStringList{product}).join(QStringLiteral(" > "))));
    // Deep compositions are real, but past this depth the data is wrong.
    if (path.size() >= 16)
        refuse(QStringLiteral("A composição do produto %1 tem níveis demais.").arg(path.first()));

    // The components are read completely and the query finished before the recursion, so no result
    // set stays open while deeper levels run their own queries.
    QList<std::pair<QString, double>> parts;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT CDPRODCOMP, QTPRODCOMP FROM COMPPRODUTO "
                                             "WHERE CDPRODUTO = ? ORDER BY CDPRODCOMP"),
                              {product});
        while (q.next())
            parts.append({q.value(0).toString(), q.value(1).toDouble()});
        q.finish();
    }
    // The registered own cost counts for products without components alone; a composed product's
    // own cost is never read.
    if (parts.isEmpty()) {
        QSqlQuery q = db.exec(QStringLiteral("SELECT VRCUSTO FROM CUSTOPRODUTO WHERE CDFILIAL = ? "
                                             "AND CDPRODUTO = ? AND CDTIPOCUSTO = ?"),
                              {branch, product, costType});
        const long double own = q.next() ? q.value(0).toDouble() : 0.0;
        q.finish();
        return own;
    }
    path.append(product);
    long double sum = 0;
    for (const auto& [component, quantity] : parts)
        sum += static_cast<long double>(quantity) * costOf(db, branch, component, costType, path);
    // Taking the product off again lets it appear in several branches of a composition; only a
    // repeat along one chain counts as containing itself.
    path.removeLast();
    return sum;
}

} // namespace

double composedCost(Db& db, const QString& branch, const QString& product,
                    const QString& costType) {
    QStringList path;
    // Rounding waits until the whole sum is built: 10 units of a component costing 0.334 give
    // 3.34, where rounding the component first would give 3.30.
    return static_cast<double>(roundDecimal(costOf(db, branch, product, costType, path), 2));
}

} // namespace eventos::server::pricing

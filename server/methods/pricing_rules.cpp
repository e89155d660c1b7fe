/*
 * Builds the price lookup that callers embed in their SELECTs, spreads a hall charge over budget
 * lines and works out a product's cost from its components. The lookup is only SQL text plus
 * binds, and the spreading is pure arithmetic on the lines passed in; the cost calculation alone
 * queries the database, recursing through the composition table. Money is computed in long double
 * and rounded to two decimals at set points.
 */
#include "server/methods/pricing_rules.h"

#include "platform/dataset/numbers.h"
#include "server/rpc/error.h"

#include <QSqlQuery>
#include <QStringList>

namespace eventos::server::pricing {

using eventos::dataset::roundDecimal;

// Period and guest limits are inclusive, and a NULL end is open. When several rows fit, the latest
// start date wins, then the highest guest tier: with open tiers from 1 and from 50, 80 guests get
// the second. No matching row yields NULL.
QString validPriceSql(const char* column, const char* productExpr, const PriceKey& key,
                      QVariantList& binds) {
    // Same order as the placeholders below; binds for later parts of the statement must be
    // appended after these.
    binds << key.base << key.day << key.day << key.guests << key.guests;
    return QStringLiteral("(SELECT B.%1 FROM ITEMPRECOBASE B WHERE B.CDPRECOBASE = ? AND "
                          "B.CDPRODUTO = %2 AND B.DTINIVIGPRECO <= ? AND "
                          "(B.DTFIMVIGPRECO IS NULL OR B.DTFIMVIGPRECO >= ?) AND "
                          "B.QTCONVINIPRECO <= ? AND "
                          "(B.QTCONVFIMPRECO IS NULL OR B.QTCONVFIMPRECO >= ?) "
                          "ORDER BY B.DTINIVIGPRECO DESC, B.QTCONVINIPRECO DESC LIMIT 1)")
        .arg(QLatin1String(column), QLatin1String(productExpr));
}

// The result has one price per line, in the same order, so callers can compare by index.
QList<double> spreadHallValue(const QList<SpreadLine>& lines, double hallValue) {
    QList<double> prices;
    prices.reserve(lines.size());
    for (const SpreadLine& l : lines)
        prices.append(l.unitPrice);
    const long double hall = roundDecimal(hallValue, 2);
    if (hall == 0)
        return prices;

    // Weights: the line's value; a free line (or a budget of free lines) is
    // weighed by its quantity so that the hall value still lands somewhere.
    QList<long double> weight(lines.size(), 0.0L);
    long double total = 0;
    int largest = -1;
    for (int i = 0; i < lines.size(); ++i) {
        if (!(lines[i].quantity > 0))
            continue;
        const long double w =
            static_cast<long double>(lines[i].quantity) * roundDecimal(lines[i].unitPrice, 2);
        // A negative value would take a share away from the other lines, so it weighs nothing.
        weight[i] = w > 0 ? w : 0.0L;
        total += weight[i];
        // On a tie the first line stays the largest.
        if (largest < 0 || weight[i] > weight[largest])
            largest = i;
    }
    if (largest < 0)
        return prices; // no line with a quantity: nothing can carry the value
    if (total == 0) {
        largest = -1;
        for (int i = 0; i < lines.size(); ++i) {
            if (!(lines[i].quantity > 0))
                continue;
            weight[i] = lines[i].quantity;
            total += weight[i];
            if (largest < 0 || weight[i] > weight[largest])
                largest = i;
        }
    }

    QList<long double> perUnit(lines.size(), 0.0L);
    long double spread = 0;
    for (int i = 0; i < lines.size(); ++i) {
        // Also keeps lines without a quantity out of the division below.
        if (weight[i] == 0)
            continue;
        const long double q = lines[i].quantity;
        perUnit[i] = roundDecimal(hall * weight[i] / total / q, 2);
        spread += q * perUnit[i];
    }
    const long double q = lines[largest].quantity;
    // Rounding remainder goes to the heaviest line: 100 over three equal single-unit lines gives
    // 33.33 each, and the missing 0.01 makes the first 33.34.
    perUnit[largest] += roundDecimal((hall - spread) / q, 2);
    for (int i = 0; i < lines.size(); ++i)
        if (perUnit[i] != 0)
            prices[i] = static_cast<double>(
                roundDecimal(roundDecimal(lines[i].unitPrice, 2) + perUnit[i], 2));
    return prices;
}

namespace {

// A product with components costs the sum of theirs, and its own registered cost is not read; one
// without components uses that cost, or 0.
long double costOf(Db& db, const QString& branch, const QString& product, const QString& costType,
                   QStringList& path) {
    if (path.contains(product))
        refuse(QStringLiteral("A composição do produto %1 contém o próprio produto (%2).")
                   .arg(path.first(), (path + QStringList{product}).join(QStringLiteral(" > "))));
    // Deep compositions are real, but past this depth the data is wrong.
    if (path.size() >= 16)
        refuse(QStringLiteral("A composição do produto %1 tem níveis demais.").arg(path.first()));

    // Read completely before recursing, so no query stays open across the nested ones.
    QList<std::pair<QString, double>> parts;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT CDPRODCOMP, QTPRODCOMP FROM COMPPRODUTO "
                                             "WHERE CDPRODUTO = ? ORDER BY CDPRODCOMP"),
                              {product});
        while (q.next())
            parts.append({q.value(0).toString(), q.value(1).toDouble()});
        q.finish();
    }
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
    // The path holds only the current ancestors, so a component shared by two branches is not
    // taken for a cycle.
    path.removeLast();
    return sum;
}

} // namespace

double composedCost(Db& db, const QString& branch, const QString& product,
                    const QString& costType) {
    QStringList path;
    // Rounded only here: 3 × 0.333 gives 1.00, not 0.99.
    return static_cast<double>(roundDecimal(costOf(db, branch, product, costType, path), 2));
}

} // namespace eventos::server::pricing

// The re-pricing of an existing budget when one of its price bases changes.
//
// The server prices the lines it holds (GetPrecoBase, GetMaoObraPrecoBase);
// lines added since the last confirmation are not stored yet, so their
// products are priced by the searches that offered them (GetProdPreco,
// GetProdMObra). Every price is known before the first line changes, and the
// lines are then written with their own handlers detached: a line's checks
// look its product up in the base, and a product the new base lacks would
// stop the walk halfway with prices half old and half new. The sums are
// rebuilt once at the end.
#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/netconnection.h"
#include "platform/client/uiservices.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QDate>
#include <QHash>
#include <QSet>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace eventos::screen {

using eventos::client::packetAt;
using eventos::dataset::DataSet;
using eventos::dataset::State;

namespace {

// Busy indicator kind of every request that reads prices.
constexpr int kLoading = 6;

// Products are matched as the server's key: whole value, any case.
QString productKey(const QString& code) {
    return code.trimmed().toCaseFolded();
}

// The list handed to ORE00610 is empty again after each use, also when the
// re-pricing fails.
class EmptiedAfterUse {
  public:
    explicit EmptiedAfterUse(DataSet& list) : list_(list) {
        if (!list_.active())
            list_.createDataSet();
        list_.emptyDataSet();
    }
    ~EmptiedAfterUse() {
        try {
            list_.emptyDataSet();
        } catch (...) {
        }
    }
    EmptiedAfterUse(const EmptiedAfterUse&) = delete;
    EmptiedAfterUse& operator=(const EmptiedAfterUse&) = delete;

  private:
    DataSet& list_;
};

// The set's handlers detached and its controls' display suspended while the
// new prices are written; both come back also when the writing fails. The
// calculated fields stay: the line totals follow the new prices.
class QuietWrites {
  public:
    explicit QuietWrites(DataSet& set) : set_(set) {
        for (DataSet::Hook* hook : hooks())
            saved_.push_back(std::exchange(*hook, nullptr));
        set_.disableControls();
    }
    ~QuietWrites() {
        set_.enableControls();
        const std::vector<DataSet::Hook*> all = hooks();
        for (std::size_t i = 0; i < all.size(); ++i)
            *all[i] = std::move(saved_[i]);
    }
    QuietWrites(const QuietWrites&) = delete;
    QuietWrites& operator=(const QuietWrites&) = delete;

  private:
    std::vector<DataSet::Hook*> hooks() {
        return {&set_.beforeInsert, &set_.afterInsert, &set_.beforeEdit,   &set_.afterEdit,
                &set_.beforePost,   &set_.afterPost,   &set_.beforeCancel, &set_.afterCancel,
                &set_.beforeDelete, &set_.afterDelete, &set_.beforeScroll, &set_.afterScroll,
                &set_.afterOpen,    &set_.onNewRecord};
    }
    DataSet& set_;
    std::vector<DataSet::Hook> saved_;
};

struct NewPrice {
    int row; // in the set's view
    double value;
};

// Writes every new price; when one cannot be written, those already written
// get their old value back, so the lines are as they were.
void writePrices(DataSet& lines, const QString& field, const QList<NewPrice>& prices) {
    const int f = lines.fieldByName(field).index();
    QList<std::pair<int, QVariant>> written;
    try {
        for (const NewPrice& p : prices) {
            const QVariant old = lines.valueAt(p.row, f);
            if (!old.isNull() && old.toDouble() == p.value)
                continue;
            lines.moveTo(p.row);
            lines.edit();
            lines.field(f).setAsFloat(p.value);
            lines.post();
            written.append({p.row, old});
        }
    } catch (...) {
        for (auto it = written.crbegin(); it != written.crend(); ++it) {
            try {
                if (lines.isEditing())
                    lines.cancel();
                lines.moveTo(it->first);
                lines.edit();
                lines.field(f).setValue(it->second);
                lines.post();
            } catch (...) {
                if (lines.isEditing())
                    lines.cancel();
            }
        }
        throw;
    }
}

// One side of the re-pricing: products or labour.
struct Side {
    DataSet& lines;
    QString linePrice; // the line's price field
    DataSet& reply;    // the server's prices of the stored lines
    QString replyPrice;
    DataSet& zero; // what has no price, for ORE00610
    QString zeroMessage;
    std::function<QJsonValue()> fetch;
    // The price of a product of a line the server does not hold yet; nothing
    // when the new base does not list it.
    std::function<std::optional<double>(const QString& product, const QString& tree)> priceOf;
    // The sums and totals rebuilt once the prices are written.
    std::function<void()> rebuild;
};

void appendZero(DataSet& zero, const QString& tree, const QString& name) {
    zero.append();
    zero.fieldByName(QStringLiteral("CDARVPROD")).setAsString(tree);
    zero.fieldByName(QStringLiteral("NMPRODUTO")).setAsString(name);
    zero.post();
}

void reprice(TfrmLancPadrao& S, const Side& side) {
    DataSet& lines = side.lines;
    eventos::client::BusyScope busy(kLoading);
    const EmptiedAfterUse emptied(side.zero);

    side.reply.setData(packetAt(side.fetch(), 0));

    // A line being typed is finished through its own checks before anything
    // changes (a failure there ends the re-pricing with nothing re-priced); an
    // untouched one is left.
    if (lines.isEditing()) {
        if (lines.modified())
            lines.post();
        else
            lines.cancel();
    }

    // Each product takes the price of its first row.
    QHash<QString, double> price;
    DataSet& reply = side.reply;
    for (reply.first(); !reply.eof(); reply.next()) {
        const double value = reply.fieldByName(side.replyPrice).asFloat();
        const QString key = productKey(fieldText(reply, "CDPRODUTO"));
        if (!price.contains(key))
            price.insert(key, value);
        if (value == 0)
            appendZero(side.zero, fieldText(reply, "CDARVPROD"), fieldText(reply, "NMPRODUTO"));
    }

    const int fProduto = lines.fieldByName(QStringLiteral("CDPRODUTO")).index();
    const int fArv = lines.fieldByName(QStringLiteral("CDARVPROD")).index();
    const int fNome = lines.fieldByName(QStringLiteral("NMPRODUTO")).index();
    QList<NewPrice> plan;
    QSet<QString> asked;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString product = lines.valueAt(r, fProduto).toString();
        const QString key = productKey(product);
        if (key.isEmpty())
            continue;
        if (!price.contains(key) && !asked.contains(key)) {
            asked.insert(key);
            const QString tree = lines.valueAt(r, fArv).toString();
            const std::optional<double> found = side.priceOf(product.trimmed(), tree);
            if (found)
                price.insert(key, *found);
            // Without a price in the new base the line keeps its price, but
            // the user is told.
            if (!found || *found == 0)
                appendZero(side.zero, tree, lines.valueAt(r, fNome).toString());
        }
        if (price.contains(key))
            plan.append({r, price.value(key)});
    }

    if (!side.zero.isEmpty()) {
        // The list's address travels as an integer; the loader returns when
        // ORE00610 is done with it.
        const auto address = static_cast<qulonglong>(reinterpret_cast<quintptr>(&side.zero));
        eventos::client::ui().loadBPL(QStringLiteral("ORE00610"),
                                      {QVariant(address), S.msgPadrao.Msg(side.zeroMessage)});
    }

    {
        const int current = lines.recNo();
        const QuietWrites quiet(lines);
        writePrices(lines, side.linePrice, plan);
        if (current >= 0 && current < lines.recordCount())
            lines.moveTo(current);
    }
    side.rebuild();
}

} // namespace

void HeaderPart::repriceIfChanged(bool products, const QString& before) {
    const QString now = (products ? dbePrecoBase : dbePreBase)->text();
    // Emptying the base (allowed for products priced by their cost) is no
    // new base: every line would take the price 0.
    if (now == before || eventos::client::EmptyString(now) || S.cdsOrcaFesta.state() != State::Edit)
        return;
    if (products)
        repriceProducts();
    else
        repriceLabour();
}

void HeaderPart::repriceProducts() {
    const DataSet& header = S.cdsOrcaFesta;
    const QString base = dbePrecoBase->text();
    const double guests = fieldNumber(header, QStringLiteral("QTCONVORCEVE"));
    ItemsPart& items = S.items();
    reprice(S, {items.cdsItemOrca, QStringLiteral("VRITEMORCEVE"), cdsItemPrecoBase,
                QStringLiteral("VRITEPREBASE"), cdsPrecoZero, QStringLiteral("PRECO_ZERO"),
                [&] {
                    return S.server().GetPrecoBase(base, fieldText(header, "NRSEQORCAEVE"),
                                                   fieldText(header, "NRORCAEVENTO"),
                                                   unit().stFilial, QDate::currentDate(), guests);
                },
                [&](const QString& product, const QString& tree) -> std::optional<double> {
                    if (tree.trimmed().isEmpty())
                        return std::nullopt;
                    DataSet found(QStringLiteral("cdsPesqProd"), fields::pesqProd());
                    found.setData(packetAt(
                        S.server().GetProdPreco(QStringLiteral("P"), base, tree, guests), 0));
                    if (!found.locate(QStringLiteral("CDPRODUTO"), {product}))
                        return std::nullopt;
                    return found.fieldByName(QStringLiteral("VRITEPREBASE")).asFloat();
                },
                [&] {
                    items.cdsItemOrcaAfterPost();
                    items.VrTotalMaoObra();
                }});
}

void HeaderPart::repriceLabour() {
    const DataSet& header = S.cdsOrcaFesta;
    const QString base = dbePreBase->text();
    const double guests = fieldNumber(header, QStringLiteral("QTCONVORCEVE"));
    // The labour the new base offers, asked for once and only when a labour
    // line is not stored yet.
    std::optional<DataSet> offered;
    reprice(S, {S.labour().cdsMaoObra, QStringLiteral("VRCOBRMOBRA"), cdsMaoObraPrecoBase,
                QStringLiteral("VRCOBRMOBRA"), cdsMaoObraZero, QStringLiteral("M_OBRA_ZERO"),
                [&] {
                    return S.server().GetMaoObraPrecoBase(
                        unit().stFilial, fieldText(header, "NRORCAEVENTO"),
                        fieldText(header, "NRSEQORCAEVE"), base, QDate::currentDate());
                },
                [&](const QString& product, const QString&) -> std::optional<double> {
                    if (!offered) {
                        offered.emplace(QStringLiteral("cdsPesqProdMao"), fields::pesqProdMao());
                        offered->setData(
                            packetAt(S.server().GetProdMObra(base, QString(), guests), 0));
                    }
                    if (!offered->locate(QStringLiteral("CDPRODUTO"), {product}))
                        return std::nullopt;
                    return offered->fieldByName(QStringLiteral("VRITEPREBASE")).asFloat();
                },
                [&] {
                    S.labour().cdsMaoObraAfterPost();
                    S.items().VrTotalMaoObra();
                }});
}

} // namespace eventos::screen

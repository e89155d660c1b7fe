// The re-pricing of an existing budget when one of its price bases changes.
//
// The server prices the lines it holds (GetPrecoBase, GetMaoObraPrecoBase);
// lines added since the last confirmation are not stored yet, so their
// products are priced from the list the base offers (GetProdPreco,
// GetProdMObra), the list the line's own check reads, asked for once. Every
// line ends as its own check would leave it under the new base: the new
// price, and for a product with a discount percentage the discount of its
// quantity at that price; a product the new base does not price gets 0,
// stored or not, and is listed on ORE00610. Every price is known before the
// first line changes, and the lines are then written with their own handlers
// detached: a line's checks look its product up in the base, and a product
// the new base lacks would stop the walk halfway with prices half old and
// half new. The sums are rebuilt once at the end.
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
    std::optional<double> discount; // the line's discount at the new price, when it has one
};

bool same(const QVariant& old, double value) {
    return !old.isNull() && old.toDouble() == value;
}

// Writes every new price (and discount); when one cannot be written, those
// already written get their old values back, so the lines are as they were.
void writePrices(DataSet& lines, const QString& field, const QString& discountField,
                 const QList<NewPrice>& prices) {
    const int f = lines.fieldByName(field).index();
    const int d = discountField.isEmpty() ? -1 : lines.fieldByName(discountField).index();
    struct Old {
        int row;
        QVariant price, discount;
    };
    QList<Old> written;
    try {
        for (const NewPrice& p : prices) {
            const QVariant old = lines.valueAt(p.row, f);
            const QVariant oldDiscount = d >= 0 ? lines.valueAt(p.row, d) : QVariant();
            if (same(old, p.value) && (!p.discount || same(oldDiscount, *p.discount)))
                continue;
            lines.moveTo(p.row);
            lines.edit();
            lines.field(f).setAsFloat(p.value);
            if (p.discount && d >= 0)
                lines.field(d).setAsFloat(*p.discount);
            lines.post();
            written.append({p.row, old, oldDiscount});
        }
    } catch (...) {
        for (auto it = written.crbegin(); it != written.crend(); ++it) {
            try {
                if (lines.isEditing())
                    lines.cancel();
                lines.moveTo(it->row);
                lines.edit();
                lines.field(f).setValue(it->price);
                if (d >= 0)
                    lines.field(d).setValue(it->discount);
                lines.post();
            } catch (...) {
                if (lines.isEditing())
                    lines.cancel();
            }
        }
        throw;
    }
}

// What the new base offers of a product: its price and its discount percentage.
struct Offer {
    double price = 0;
    double percent = 0;
};
using Offers = QHash<QString, Offer>;

// One side of the re-pricing: products or labour.
struct Side {
    DataSet& lines;
    QString linePrice; // the line's price field
    DataSet& reply;    // the server's prices of the stored lines
    QString replyPrice;
    DataSet& zero; // what has no price, for ORE00610
    QString zeroMessage;
    std::function<QJsonValue()> fetch;
    // The products the new base offers (by productKey), asked for once.
    std::function<Offers()> offered;
    // The line's discount field, empty where lines have none (labour).
    QString discountField;
    // The sums and totals rebuilt once the prices are written.
    std::function<void()> rebuild;
};

// The offers of a product list, each product at its first row.
Offers offersOf(DataSet& list, const QString& priceField, const QString& percentField) {
    Offers out;
    for (list.first(); !list.eof(); list.next()) {
        const QString key = productKey(fieldText(list, "CDPRODUTO"));
        if (!out.contains(key))
            out.insert(key,
                       {list.fieldByName(priceField).asFloat(),
                        percentField.isEmpty() ? 0.0 : list.fieldByName(percentField).asFloat()});
    }
    return out;
}

void appendZero(DataSet& zero, const QString& tree, const QString& name) {
    zero.append();
    zero.fieldByName(QStringLiteral("CDARVPROD")).setAsString(tree);
    zero.fieldByName(QStringLiteral("NMPRODUTO")).setAsString(name);
    zero.post();
}

void reprice(TfrmLancPadrao& S, const Side& side) {
    DataSet& lines = side.lines;
    eventos::client::BusyScope busy(eventos::client::kBusyLoading);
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
    QSet<QString> listed;
    for (reply.first(); !reply.eof(); reply.next()) {
        const double value = reply.fieldByName(side.replyPrice).asFloat();
        const QString key = productKey(fieldText(reply, "CDPRODUTO"));
        if (!price.contains(key))
            price.insert(key, value);
        if (value == 0 && !listed.contains(key)) {
            listed.insert(key);
            appendZero(side.zero, fieldText(reply, "CDARVPROD"), fieldText(reply, "NMPRODUTO"));
        }
    }

    const int fProduto = lines.fieldByName(QStringLiteral("CDPRODUTO")).index();
    const int fArv = lines.fieldByName(QStringLiteral("CDARVPROD")).index();
    const int fNome = lines.fieldByName(QStringLiteral("NMPRODUTO")).index();
    const int fQt = side.discountField.isEmpty()
                        ? -1
                        : lines.fieldByName(QStringLiteral("QTITEMORCEVE")).index();
    std::optional<Offers> offers;
    QList<NewPrice> plan;
    for (int r = 0; r < lines.rowCount(); ++r) {
        const QString key = productKey(lines.valueAt(r, fProduto).toString());
        if (key.isEmpty())
            continue;
        // The list the line's check reads: lines the server does not hold
        // yet take their price there, and every product its percentage.
        const bool needOffer = !price.contains(key) || fQt >= 0;
        if (needOffer && !offers)
            offers = side.offered();
        const Offer offer = offers ? offers->value(key) : Offer{};
        if (!price.contains(key)) {
            // One rule for every line: without a price in the new base, 0,
            // and the user is told.
            price.insert(key, offers->contains(key) ? offer.price : 0.0);
            if (price.value(key) == 0 && !listed.contains(key)) {
                listed.insert(key);
                appendZero(side.zero, lines.valueAt(r, fArv).toString(),
                           lines.valueAt(r, fNome).toString());
            }
        }
        NewPrice p{r, price.value(key), std::nullopt};
        if (fQt >= 0 && offer.percent != 0) {
            const QVariant q = lines.valueAt(r, fQt);
            p.discount = DescontoProduto(offer.percent, q.isNull() ? 0.0 : q.toDouble(), p.value);
        }
        plan.append(p);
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
        writePrices(lines, side.linePrice, side.discountField, plan);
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
                [&] {
                    DataSet list(QStringLiteral("cdsPesqProd"), fields::pesqProd());
                    list.setData(packetAt(
                        S.server().GetProdPreco(QStringLiteral("P"), base, QString(), guests), 0));
                    return offersOf(list, QStringLiteral("VRITEPREBASE"),
                                    QStringLiteral("VRPEDESCPRODORC"));
                },
                QStringLiteral("VRDESCITOREV"),
                [&] {
                    items.cdsItemOrcaAfterPost();
                    items.VrTotalMaoObra();
                }});
}

void HeaderPart::repriceLabour() {
    const DataSet& header = S.cdsOrcaFesta;
    const QString base = dbePreBase->text();
    const double guests = fieldNumber(header, QStringLiteral("QTCONVORCEVE"));
    reprice(S, {S.labour().cdsMaoObra, QStringLiteral("VRCOBRMOBRA"), cdsMaoObraPrecoBase,
                QStringLiteral("VRCOBRMOBRA"), cdsMaoObraZero, QStringLiteral("M_OBRA_ZERO"),
                [&] {
                    return S.server().GetMaoObraPrecoBase(
                        unit().stFilial, fieldText(header, "NRORCAEVENTO"),
                        fieldText(header, "NRSEQORCAEVE"), base, QDate::currentDate());
                },
                [&] {
                    DataSet list(QStringLiteral("cdsPesqProdMao"), fields::pesqProdMao());
                    list.setData(packetAt(S.server().GetProdMObra(base, QString(), guests), 0));
                    return offersOf(list, QStringLiteral("VRITEPREBASE"), QString());
                },
                QString(),
                [&] {
                    S.labour().cdsMaoObraAfterPost();
                    S.items().VrTotalMaoObra();
                }});
}

} // namespace eventos::screen

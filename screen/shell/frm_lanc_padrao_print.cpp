// TfrmLancPadrao: printing the budget shown, and a new budget copied from it.
#include "platform/client/abort.h"
#include "platform/client/netconnection.h"
#include "platform/client/uiservices.h"
#include "platform/dataset/numbers.h"
#include "screen/report/print_preview.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QSet>

#include <utility>

namespace eventos::screen {

using eventos::client::packetAt;
using eventos::dataset::DataPacket;
using eventos::dataset::DataSet;

namespace {

// Every reaction of a set to a new or posted record off while copied records
// are written into it (they were checked when they were stored); back also
// when writing fails.
class RecordHooksOff {
  public:
    explicit RecordHooksOff(DataSet& set)
        : set_(set), hooks_{std::exchange(set.beforeInsert, nullptr),
                            std::exchange(set.afterInsert, nullptr),
                            std::exchange(set.onNewRecord, nullptr),
                            std::exchange(set.beforePost, nullptr),
                            std::exchange(set.afterPost, nullptr),
                            std::exchange(set.beforeScroll, nullptr),
                            std::exchange(set.afterScroll, nullptr)} {}
    ~RecordHooksOff() {
        set_.beforeInsert = std::move(hooks_[0]);
        set_.afterInsert = std::move(hooks_[1]);
        set_.onNewRecord = std::move(hooks_[2]);
        set_.beforePost = std::move(hooks_[3]);
        set_.afterPost = std::move(hooks_[4]);
        set_.beforeScroll = std::move(hooks_[5]);
        set_.afterScroll = std::move(hooks_[6]);
    }
    RecordHooksOff(const RecordHooksOff&) = delete;
    RecordHooksOff& operator=(const RecordHooksOff&) = delete;

  private:
    DataSet& set_;
    DataSet::Hook hooks_[7];
};

// The budget key a detail line of a new budget carries: the branch and the
// first sequence, the number left empty until the confirmation gives one.
void writeNewKey(DataSet& set, const QString& filial) {
    set.fieldByName(QStringLiteral("CDFILIAL")).setAsString(filial);
    set.fieldByName(QStringLiteral("NRSEQORCAEVE")).setAsString(QStringLiteral("00"));
    set.fieldByName(QStringLiteral("NRORCAEVENTO")).clear();
}

// Appends the packet's rows as new records of the set (each an insert in its
// change log), under the key of a new budget.
void appendCopies(DataSet& set, const DataPacket& rows, const QString& filial) {
    {
        const RecordHooksOff off(set);
        for (const auto& row : rows.rows) {
            set.append();
            for (int c = 0; c < rows.fields.size(); ++c)
                if (auto* f = set.findField(rows.fields[c].name))
                    f->setValue(row.value(c));
            writeNewKey(set, filial);
            set.post();
        }
        set.first();
    }
    // What follows a posted line (work copies, sums, totals panel) follows once.
    if (set.afterPost)
        set.afterPost(set);
}

// A hall value spread into a budget's unit prices is kept by the server for
// that budget alone. The copy's lines take their own prices back (a line's
// discount and surcharge were never touched by the spread) and leave the
// shares out; the caller puts the spread value back into the copy's hall value.
void withoutHallShares(DataPacket& lines) {
    const int price = lines.indexOf(QStringLiteral("VRITEMORCEVE"));
    const int share = lines.indexOf(QStringLiteral("VRSALAITOREV"));
    if (price < 0 || share < 0)
        return;
    for (auto& row : lines.rows) {
        const double s = row.value(share).toDouble();
        if (s != 0)
            row[price] = static_cast<double>(
                eventos::dataset::roundDecimal(row.value(price).toDouble() - s, 2));
        row[share] = QVariant();
    }
}

// What a new budget does not take over from the one it copies: its key, its
// stamps of creation, what its post writes and what the server keeps for it.
const QSet<QString> kHeaderNotCopied{
    QStringLiteral("CDFILIAL"),     QStringLiteral("NRORCAEVENTO"),
    QStringLiteral("NRSEQORCAEVE"), QStringLiteral("DTINCLORCEVE"),
    QStringLiteral("CDOPEINCOREV"), QStringLiteral("CDOPEJUSTORC"),
    QStringLiteral("CDALTEORCEVE"), QStringLiteral("IDTPORCAEVEN"),
    QStringLiteral("IDORCAPADRAO"), QStringLiteral("VRSALDIORCEVE")};

} // namespace

void TfrmLancPadrao::sbtImprimirClick() {
    // Ctrl+P reaches here also where the command is not offered.
    if (!computeEnabling(enablingInputs()).print)
        return;
    auto srv = server();
    report::BudgetReport budget = report::fetchBudgetReport(
        srv, unit().stFilial, fieldText(cdsOrcaFesta, QStringLiteral("NRORCAEVENTO")));
    auto* preview = new report::BudgetPrintPreview(std::move(budget), this);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
}

void TfrmLancPadrao::sbtCopiarNovoClick() {
    if (!computeEnabling(enablingInputs()).copyAsNew)
        return;
    const DataSet& header = cdsOrcaFesta;
    const QString filial = unit().stFilial;
    const QString numero = fieldText(header, QStringLiteral("NRORCAEVENTO"));
    const QString seq = fieldText(header, QStringLiteral("NRSEQORCAEVE"));
    const double spread = fieldNumber(header, QStringLiteral("VRSALDIORCEVE"));

    // The source as the server holds it, read before anything on screen changes.
    QList<std::pair<QString, QVariant>> values;
    for (const auto& f : header.packetFields())
        if (!kHeaderNotCopied.contains(f.name))
            values.append({f.name, header.fieldByName(f.name).value()});
    DataPacket itens, maoObra, salao, obs;
    {
        eventos::client::BusyScope busy(eventos::client::kBusyLoading);
        const QJsonValue reply = server().GetItemProd(filial, numero, seq);
        itens = packetAt(reply, 0);
        withoutHallShares(itens);
        maoObra = packetAt(reply, 3);
        salao = packetAt(reply, 5);
        obs = packetAt(server().GetGeral(filial, numero, seq), 3);
    }

    // A new budget, as Incluir starts one, then the copy written into it.
    TfrmPadrao::sbtIncluirClick();
    DataSet& novo = cdsOrcaFesta;
    // The code edits clear the names beside them when their code changes:
    // the names are written after every code.
    auto isName = [](const QString& name) {
        return name.startsWith(QLatin1String("NM")) || name.startsWith(QLatin1String("DS"));
    };
    for (bool names : {false, true})
        for (const auto& [name, value] : values)
            if (isName(name) == names)
                novo.fieldByName(name).setValue(value);
    // The hall value spread into the source's lines is the copy's hall value again.
    const QString hallValue = QStringLiteral("VRSALAORCEVE");
    if (spread != 0)
        novo.fieldByName(hallValue).setAsFloat(static_cast<double>(eventos::dataset::roundDecimal(
            static_cast<long double>(fieldNumber(novo, hallValue)) + spread, 2)));
    header_.showHeader();
    header_.copiedWithGuests(novo.fieldByName(QStringLiteral("QTCONVORCEVE")).value());

    appendCopies(items_.cdsItemOrca, itens, filial);
    appendCopies(labour_.cdsMaoObra, maoObra, filial);
    appendCopies(halls_.cdsSalao, salao, filial);
    items_.VrTotalMaoObra();

    // The observation stays in insert, as one being typed: a page change
    // keeps it, the confirmation posts and stores it.
    if (cdsObsExt.active())
        cdsObsExt.emptyDataSet();
    else
        cdsObsExt.createDataSet();
    const int text = obs.indexOf(QStringLiteral("TXOBSEXTOREV"));
    if (text >= 0 && !obs.rows.isEmpty() &&
        !obs.rows.first().value(text).toByteArray().trimmed().isEmpty()) {
        cdsObsExt.append();
        writeNewKey(cdsObsExt, filial);
        cdsObsExt.fieldByName(QStringLiteral("TXOBSEXTOREV"))
            .setAsBytes(obs.rows.first().value(text).toByteArray());
    }
    memObsExt->setDataSource(&dtsObsExt);

    SetActivePage(tshFormulario);
    header_.dbeTpEvento->setFocus(Qt::OtherFocusReason);
    HabilitaBotoes();
}

} // namespace eventos::screen

// The event duration of the header page.
#include "screen/header/duration.h"

#include "contracts/message_catalogue.h"
#include "platform/client/abort.h"
#include "platform/client/helpers.h"
#include "platform/client/messages.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <algorithm>
#include <cmath>

namespace eventos::screen {

using eventos::client::Ajusta;
using eventos::client::AllTrim;
using eventos::client::EmptyString;
using eventos::dataset::DataSet;

QString Ajusta_Hora(const QString& text) {
    if (EmptyString(text))
        return QString();
    QString hours = QStringLiteral("00");
    QString minutes = QStringLiteral("00");
    const QString h = Ajusta(text.mid(0, 2), 2);
    if (!EmptyString(h))
        hours = h;
    const QString m = Ajusta(text.mid(2, 2), 2);
    if (!EmptyString(m))
        minutes = m;
    return hours + minutes;
}

namespace {

// Whole non-negative numbers only: the mask lets nothing else in, and a sign
// or a decimal point would not be a time of day written as HH:MM.
bool toWhole(const QString& text, long long* value) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    bool ok = false;
    *value = text.toLongLong(&ok);
    return ok;
}

} // namespace

double StTimeToReal(const QString& text) {
    QString hours = AllTrim(text.mid(0, 2));
    QString minutes = Ajusta(AllTrim(text.mid(2, 2)), 2);
    if (hours.isEmpty())
        hours = QStringLiteral("0");
    if (minutes.isEmpty())
        minutes = QStringLiteral("0");
    long long h = 0, m = 0;
    if (!toWhole(hours, &h) || !toWhole(minutes, &m)) {
        static const eventos::client::TMessages messages(
            eventos::contracts::lancPadraoMessageLines());
        eventos::client::MensErro(messages.Msg(QStringLiteral("ValCons_Inv")), true);
    }
    return static_cast<double>(
        eventos::client::RoundDec(static_cast<long double>(h) + m / 60.0L, 8));
}

QString RealToStTime(const QVariant& hours) {
    const double value = hours.isNull() || !hours.isValid() ? 0.0 : hours.toDouble();
    if (!(value > 0.0))
        return QStringLiteral("0000");
    const long long total = std::llround(static_cast<long double>(value) * 60.0L);
    constexpr long long maxHoursMinutes = 99 * 60;
    long long h = total / 60;
    long long m = total % 60;
    if (h > 99) {
        h = 99;
        m = std::min<long long>(total - maxHoursMinutes, 99);
    }
    return QStringLiteral("%1%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

// --- the edit on the header page -------------------------------------------------

void HeaderPart::medDuracaoChange() {
    // Showing another budget writes the edit too; only the user's typing edits.
    if (!medDuracaoChangeAttached)
        return;
    DataSet& header = S.cdsOrcaFesta;
    if (header.active() && !header.isEditing())
        header.edit();
}

void HeaderPart::medDuracaoExit() {
    medDuracao->setValue(Ajusta_Hora(medDuracao->Text()));
    Vd_Duracao(/*check=*/false);
}

void HeaderPart::Vd_Duracao(bool check) {
    try {
        if (check && EmptyString(medDuracao->Text())) {
            S.SetActivePage(S.tshFormulario);
            medDuracao->setFocus(Qt::OtherFocusReason);
            // Typing replaces the blanks; the mask takes nothing past its end.
            medDuracao->selectAll();
            eventos::client::MensErro(S.msgPadrao.Msg(QStringLiteral("DUR_INF")), true);
        }
    } catch (...) {
        if (S.activePage() != S.tshFormulario)
            S.SetActivePage(S.tshFormulario);
        throw;
    }
}

} // namespace eventos::screen

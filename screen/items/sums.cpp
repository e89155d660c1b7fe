// The sums per totalisation group and per option, kept after every posted line.
#include "screen/items/sums.h"

#include "platform/client/helpers.h"
#include "screen/items/items_part.h"

#include <cmath>

namespace eventos::screen {

using eventos::dataset::DataSet;

namespace {

// Bound grids do not repaint while the summaries are being written, and come
// back also when writing fails.
class ControlsQuiet {
  public:
    explicit ControlsQuiet(DataSet& set) : set_(set) { set_.disableControls(); }
    ~ControlsQuiet() { set_.enableControls(); }
    ControlsQuiet(const ControlsQuiet&) = delete;
    ControlsQuiet& operator=(const ControlsQuiet&) = delete;

  private:
    DataSet& set_;
};

void writeRecord(DataSet& set, const QString& codeField, const QString& code, qint64 cents) {
    set.append();
    try {
        set.fieldByName(codeField).setAsString(code);
        set.fieldByName(QStringLiteral("VRTOTAL")).setAsFloat(static_cast<double>(cents) / 100.0);
        set.post();
    } catch (...) {
        if (set.isEditing())
            set.cancel();
        throw;
    }
}

} // namespace

LineSums::Columns::Columns(const DataSet& linhas)
    : valor(linhas.fieldByName(QStringLiteral("ValorTotal")).index()),
      grupo(linhas.fieldByName(QStringLiteral("CDGRTOTAPROD")).index()),
      opcao(linhas.fieldByName(QStringLiteral("NROPCAITOREV")).index()) {}

namespace {

// A code as the line holds it, without converting the value.
QString codeOf(const QVariant& v) {
    return v.metaType().id() == QMetaType::QString ? *static_cast<const QString*>(v.constData())
                                                   : v.toString();
}

} // namespace

LineSums::Line LineSums::lineAt(const DataSet& linhas, const Columns& c, int row) {
    Line l;
    // The line total as the set computed it with the line (loaded or posted).
    const QVariant& v = linhas.storedValueAt(row, c.valor);
    const double value = v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
    // Each line counts with its value in cents, as the totals panel counts it.
    l.cents = std::llround(eventos::client::RoundDec(value, 2) * 100.0L);
    l.group = codeOf(linhas.storedValueAt(row, c.grupo));
    l.option = codeOf(linhas.storedValueAt(row, c.opcao));
    return l;
}

qsizetype LineSums::find(const QList<Sum>& sums, const QString& code) {
    // A budget has a handful of groups and options: a look along them beats hashing.
    for (qsizetype i = 0; i < sums.size(); ++i)
        if (sums[i].code.compare(code, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool LineSums::change(QList<Sum>& sums, const QString& code, qint64 cents, int sign) {
    const qsizetype i = find(sums, code);
    if (i < 0) {
        if (sign < 0)
            return false;
        sums.append(Sum{code, cents, 1, false});
        return true;
    }
    Sum& s = sums[i];
    // Which spelling the record shows depends on the order of the lines.
    if (s.spelledApart || s.code != code)
        return false;
    s.cents += sign * cents;
    s.lines += sign;
    if (s.lines == 0)
        sums.removeAt(i);
    return true;
}

void LineSums::rebuild(const DataSet& linhas) {
    grupos_.clear();
    opcoes_.clear();
    comum_ = itens_ = 0;
    auto add = [](QList<Sum>& sums, const QString& code, qint64 cents) {
        const qsizetype i = find(sums, code);
        if (i < 0) {
            sums.append(Sum{code, cents, 1, false});
            return;
        }
        Sum& s = sums[i];
        if (s.code != code) {
            s.spelledApart = true;
            s.code = code;
        }
        s.cents += cents;
        ++s.lines;
    };
    const Columns c(linhas);
    for (int row = 0, n = linhas.rowCount(); row < n; ++row) {
        const Line l = lineAt(linhas, c, row);
        itens_ += l.cents;
        add(grupos_, l.group, l.cents);
        if (l.option.isEmpty())
            comum_ += l.cents;
        else
            add(opcoes_, l.option, l.cents);
    }
}

bool LineSums::add(const Line& line) {
    const LineSums before = *this;
    const bool ok = change(grupos_, line.group, line.cents, +1) &&
                    (line.option.isEmpty() || change(opcoes_, line.option, line.cents, +1));
    if (!ok) {
        *this = before;
        return false;
    }
    itens_ += line.cents;
    if (line.option.isEmpty())
        comum_ += line.cents;
    return true;
}

bool LineSums::remove(const Line& line) {
    const LineSums before = *this;
    const bool ok = change(grupos_, line.group, line.cents, -1) &&
                    (line.option.isEmpty() || change(opcoes_, line.option, line.cents, -1));
    if (!ok) {
        *this = before;
        return false;
    }
    itens_ -= line.cents;
    if (line.option.isEmpty())
        comum_ -= line.cents;
    return true;
}

void LineSums::write(DataSet& totalizacao, DataSet& opcao) const {
    const ControlsQuiet quietTot(totalizacao);
    const ControlsQuiet quietOpc(opcao);
    totalizacao.emptyDataSet();
    opcao.emptyDataSet();
    const QString cdGrTota = QStringLiteral("CDGRTOTAPROD");
    for (const Sum& s : grupos_)
        writeRecord(totalizacao, cdGrTota, s.code, s.cents);
    const QString nrOpca = QStringLiteral("NROPCAITOREV");
    for (const Sum& s : opcoes_)
        writeRecord(opcao, nrOpca, s.code, s.cents + comum_);
}

void SomaTotalizacaoEOpcao(const DataSet& linhas, DataSet& totalizacao, DataSet& opcao) {
    LineSums sums;
    sums.rebuild(linhas);
    sums.write(totalizacao, opcao);
}

void ItemsPart::RefazTotais() {
    refreshItemsWorkCopy();
    sums_.write(cdsTotalizacao, cdsOpcao);
}

void ItemsPart::cdsItemOrcaAfterPost() {
    RefazTotais();
}

} // namespace eventos::screen

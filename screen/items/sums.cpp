// The sums per totalisation group and per option, rebuilt after every posted line.
#include "screen/items/sums.h"

#include "screen/items/items_part.h"
#include "screen/items/totals.h"
#include "screen/shell/frm_lanc_padrao.h"

#include <QList>

namespace eventos::screen {

using eventos::dataset::DataSet;

namespace {

double number(const QVariant& v) {
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
}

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

// One summary line: the code as the last line spelled it and its running sum.
struct Sum {
    QString code;
    double total = 0;
};

class Sums {
  public:
    void add(const QString& code, double value) {
        Sum& s = sums_[indexOf(code)];
        s.code = code;
        // In the order the record would be edited: the line's value plus the sum so far.
        s.total = value + s.total;
    }
    const QList<Sum>& all() const { return sums_; }

  private:
    // A budget has a handful of groups and options: a look along the few
    // seen so far, starting with the last one, beats hashing every line.
    qsizetype indexOf(const QString& code) {
        if (last_ < sums_.size() && sums_[last_].code == code)
            return last_;
        for (qsizetype i = 0; i < sums_.size(); ++i)
            if (sums_[i].code.compare(code, Qt::CaseInsensitive) == 0)
                return last_ = i;
        sums_.append(Sum{});
        return last_ = sums_.size() - 1;
    }
    QList<Sum> sums_;
    qsizetype last_ = 0;
};

void write(DataSet& set, const QString& codeField, const QString& code, double total) {
    set.append();
    try {
        set.fieldByName(codeField).setAsString(code);
        set.fieldByName(QStringLiteral("VRTOTAL")).setAsFloat(total);
        set.post();
    } catch (...) {
        if (set.isEditing())
            set.cancel();
        throw;
    }
}

} // namespace

void SomaTotalizacaoEOpcao(const DataSet& linhas, DataSet& totalizacao, DataSet& opcao) {
    const ControlsQuiet quietTot(totalizacao);
    const ControlsQuiet quietOpc(opcao);
    totalizacao.emptyDataSet();
    opcao.emptyDataSet();

    Sums grupos, opcoes;
    long double comum = 0;
    const int valor = linhas.fieldByName(QStringLiteral("ValorTotal")).index();
    const int grupo = linhas.fieldByName(QStringLiteral("CDGRTOTAPROD")).index();
    const int opc = linhas.fieldByName(QStringLiteral("NROPCAITOREV")).index();
    for (int row = 0, n = linhas.rowCount(); row < n; ++row) {
        const double v = number(linhas.valueAt(row, valor));
        grupos.add(linhas.valueAt(row, grupo).toString(), v);
        const QString o = linhas.valueAt(row, opc).toString();
        if (o.isEmpty())
            comum += v;
        else
            opcoes.add(o, v);
    }

    const QString cdGrTota = QStringLiteral("CDGRTOTAPROD");
    for (const Sum& s : grupos.all())
        write(totalizacao, cdGrTota, s.code, s.total);
    const QString nrOpca = QStringLiteral("NROPCAITOREV");
    for (const Sum& s : opcoes.all())
        write(opcao, nrOpca, s.code, static_cast<double>(s.total + comum));
}

void ItemsPart::RefazTotais() {
    refreshWorkCopy(cdsItemOrcaAux, cdsItemOrca, filtroOrcamentoCorrente(S.cdsOrcaFesta));
    SomaTotalizacaoEOpcao(cdsItemOrcaAux, cdsTotalizacao, cdsOpcao);
}

void ItemsPart::cdsItemOrcaAfterPost() {
    // The totals panel under the grid keeps its own triggers (a load, a move
    // to another budget, a deleted line).
    RefazTotais();
}

} // namespace eventos::screen

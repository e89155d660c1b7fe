#pragma once
// The two summaries beside the item grid: the value of the budget per
// totalisation group and per option.
#include "platform/dataset/dataset.h"

#include <QList>
#include <QString>

namespace eventos::screen {

// The sums of a set of lines in whole cents, so that a line taken out and put
// back in leaves them exactly as a sum over all lines would: the two
// summaries and the items total. Every line counts in its totalisation group,
// whatever its option; a line without option belongs to every option, so each
// option holds its own lines plus all common lines, and with no line carrying
// an option there is no option record at all. Groups and options are told
// apart without regard to case, each shown as the last line spelled it.
class LineSums {
  public:
    struct Line {
        QString group, option;
        qint64 cents = 0;
    };
    struct Columns {
        explicit Columns(const dataset::DataSet& linhas);
        int valor, grupo, opcao;
    };
    // The line's group, option and ValorTotal rounded to cents.
    static Line lineAt(const dataset::DataSet& linhas, const Columns& columns, int row);

    // From every visible line of linhas (ValorTotal, CDGRTOTAPROD, NROPCAITOREV).
    void rebuild(const dataset::DataSet& linhas);
    // One line more or one less. False, with nothing changed, where the
    // result would depend on the order of the lines: a group or option
    // spelled in more than one way.
    bool add(const Line& line);
    bool remove(const Line& line);

    qint64 itensCents() const { return itens_; }
    // Empties both summary sets and writes them. Both sets' controls stay
    // quiet meanwhile and are refreshed at the end, also when a record fails
    // to post (the sets then keep what was written before the failure).
    void write(dataset::DataSet& totalizacao, dataset::DataSet& opcao) const;

  private:
    struct Sum {
        QString code; // as the last line spelled it
        qint64 cents = 0;
        int lines = 0;
        bool spelledApart = false; // lines spell the code in more than one way
    };
    static qsizetype find(const QList<Sum>& sums, const QString& code);
    static bool change(QList<Sum>& sums, const QString& code, qint64 cents, int sign);
    QList<Sum> grupos_, opcoes_;
    qint64 comum_ = 0; // the lines without option
    qint64 itens_ = 0;
};

// Empties both summary sets and fills them from the visible lines of linhas,
// as LineSums sums them.
void SomaTotalizacaoEOpcao(const dataset::DataSet& linhas, dataset::DataSet& totalizacao,
                           dataset::DataSet& opcao);

} // namespace eventos::screen

#pragma once
// The printed budget: what a customer receives. A budget is read through the
// server calls the screen uses (GetOrcamento for the header, GetItemProd for
// lines, sums, labour and halls, GetGeral for the observation), laid out as a
// Qt text document and painted page by page with the issue date and "página N
// de M" at the foot of every page, on a printer, the print preview or a PDF.
#include "contracts/server_interface.h"
#include "screen/items/totals.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class QPagedPaintDevice;
class QTextDocument;

namespace eventos::screen::report {

struct ReportLine {
    QString item;    // NRITEMORCEVE
    QString codigo;  // CDARVPROD as stored
    QString produto; // NMPRODUTO
    QString unidade;
    QString grupo; // totalisation group
    QString opcao; // "" for a line common to every option
    double quantidade = 0;
    double vrUnitario = 0;
    double desconto = 0;
    double acrescimo = 0;
    double total = 0; // as the screen works it out
};

struct ReportLabour {
    QString turno, dsTurno, codigo, nome;
    double quantidade = 0;
    double vrCobrado = 0;
    double total = 0;
};

struct ReportHall {
    QString codigo, nome;
    double valor = 0;
};

struct ReportSum {
    QString codigo;
    double total = 0;
};

struct BudgetReport {
    QString filial, numero, seq;
    // Names the server's replies do not carry, from the host's lookup
    // connection when there is one; empty otherwise (the codes stand alone).
    QString nmFilial;
    QMap<QString, QString> nmGrupos; // totalisation group code -> name
    QString titulo;
    QString cdTipoEvento, nmTipoEvento;
    QString cdTpServ, nmTpServ;
    QString cdTipoReceb, nmTipoReceb;
    QString cdPrecoBase, dsPrecoBase;
    double convidados = 0;
    QString duracao; // "HH:MM"
    QList<ReportLine> itens;
    QList<ReportSum> grupos; // per totalisation group, every line
    QList<ReportSum> opcoes; // per option, its lines plus the common ones
    QList<ReportLabour> maoObra;
    QList<ReportHall> saloes;
    QString observacao; // the observation as stored (rich text or plain)
    BudgetTotals totais;
};

// Reads the budget of the branch (number padded to 10 digits). An unknown
// budget is reported with "Orçamento FILIAL/NÚMERO não encontrado." and the
// silent abort, as a refused server call is.
BudgetReport fetchBudgetReport(eventos::contracts::LancPadraoServer& server, const QString& filial,
                               const QString& numero);

// The document of the budget, ready to paint.
std::unique_ptr<QTextDocument> buildBudgetDocument(const BudgetReport& budget);

// The text at the foot of every page, left of "página N de M".
QString footerText(const BudgetReport& budget, const QDateTime& issued);

// Paints the document over the device's pages, the foot of each page holding
// the footer text and "página N de M". Returns the number of pages, 0 when
// the device cannot be painted on.
int paintBudgetDocument(const QTextDocument& document, QPagedPaintDevice& device,
                        const QString& footer);

// Writes the budget as a PDF file (A4). false with a Portuguese text in
// *error when the file cannot be written.
bool writeBudgetPdf(const BudgetReport& budget, const QString& file, QString* error);

// The whole road without a window: reads the budget from the application
// server of the session (WebURL, WebPort) and writes its PDF. A failure
// (unknown budget, server out of reach, file not writable) is reported
// through the UI services and gives false.
bool exportBudgetPdf(const QString& file, const QString& filial, const QString& numero);

} // namespace eventos::screen::report

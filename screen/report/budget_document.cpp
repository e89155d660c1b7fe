// The printed budget's layout and its pages: a Qt text document (tables whose
// heading row Qt's paginated layout repeats on every page) painted page by
// page onto a printer, the print preview or Qt's PDF writer.
#include "platform/client/helpers.h"
#include "screen/report/budget_report.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace eventos::screen::report {

using eventos::client::formatNumber;

namespace {

// Both decimals are kept even for whole amounts, so a right-aligned column lines up at the decimal
// sign.
QString money(double v) {
    return formatNumber(v, QStringLiteral("#,##0.00"));
}

// Quantities with the decimals they have, up to three: "1.000", "1,5".
QString quantity(double v) {
    QString t = formatNumber(v, QStringLiteral("#,##0.000"));
    // Zeros are cut only until another character is met, so the decimal comma protects those of
    // the whole part: 1000 is "1.000,000", then "1.000,". This needs formatNumber to write a comma
    // before the decimals.
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    // With no decimals left the comma goes too: 0 passes from "0,000" through "0," to "0", while
    // 1.5 has stopped at "1,5" and keeps it.
    if (t.endsWith(QLatin1Char(',')))
        t.chop(1);
    return t;
}

// Budget texts pass through here before they enter the markup, where a name such as "A & B <C>"
// would be read as tags. td() and spanRow() insert what they are given, so escaping is the
// caller's part. It must happen once only, or the entities themselves show up in print.
QString esc(const QString& s) {
    return s.toHtmlEscaped();
}

// The result is already escaped and goes into a cell as it stands. When one part is empty the dash
// is dropped with it; when both are, the result is empty.
QString codeAndName(const QString& code, const QString& name) {
    if (name.isEmpty())
        return esc(code);
    if (code.isEmpty())
        return esc(name);
    return esc(code) + QStringLiteral(" – ") + esc(name);
}

// Only opens the table: each builder that uses it appends the closing tag itself.
const char* kTable = "<table width=\"100%\" border=\"0.5\" cellspacing=\"0\" cellpadding=\"3\" "
                     "style=\"border-collapse: collapse; border-color: #808080;\">";

// The headings are literals with accented letters in UTF-8, hence fromUtf8; read as Latin-1,
// "Código" would come out garbled.
QString th(const char* text, bool right = false) {
    return QStringLiteral("<th bgcolor=\"#e0e0e0\" align=\"%1\">%2</th>")
        .arg(right ? QStringLiteral("right") : QStringLiteral("left"), QString::fromUtf8(text));
}

// Joined with + rather than arg(), so a percent sign followed by a digit in a product name stays
// text.
QString td(const QString& text, bool right = false) {
    return right ? QStringLiteral("<td align=\"right\">") + text + QStringLiteral("</td>")
                 : QStringLiteral("<td>") + text + QStringLiteral("</td>");
}

// A row across the table (a group's heading or its subtotal).
QString spanRow(int columns, const QString& left, const QString& right, const char* colour) {
    // The label spans all columns but the last, which holds the amount: with 9 columns the colspan
    // is 8. left and right go in through one arg() call, so a "%4" inside the label is not taken
    // for the amount's place.
    return QStringLiteral("<tr bgcolor=\"%1\"><td colspan=\"%2\"><b>%3</b></td>"
                          "<td align=\"right\"><b>%4</b></td></tr>")
        .arg(QString::fromLatin1(colour))
        .arg(columns - 1)
        .arg(left, right);
}

QString headerBlock(const BudgetReport& b) {
    QString h;
    h += QStringLiteral("<h2>Orçamento %1/%2</h2>").arg(esc(b.filial), esc(b.numero));
    if (!b.titulo.isEmpty())
        h += QStringLiteral("<p style=\"font-size: large;\"><b>%1</b></p>").arg(esc(b.titulo));
    // Two label and value pairs per row, their widths adding up to 100%. The values must arrive
    // escaped; quantity() yields only a formatted number and goes in directly.
    auto row = [](const char* a, const QString& va, const char* bl, const QString& vb) {
        return QStringLiteral("<tr><td width=\"20%\"><b>%1</b></td><td width=\"30%\">%2</td>"
                              "<td width=\"20%\"><b>%3</b></td><td width=\"30%\">%4</td></tr>")
            .arg(QString::fromUtf8(a), va, QString::fromUtf8(bl), vb);
    };
    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    h += row("Filial", codeAndName(b.filial, b.nmFilial), "Orçamento", esc(b.numero));
    h += row("Tipo de evento", codeAndName(b.cdTipoEvento, b.nmTipoEvento), "Tipo de serviço",
             codeAndName(b.cdTpServ, b.nmTpServ));
    h += row("Convidados", quantity(b.convidados), "Duração", esc(b.duracao));
    h += row("Tipo de recebimento", codeAndName(b.cdTipoReceb, b.nmTipoReceb), "Base de preço",
             codeAndName(b.cdPrecoBase, b.dsPrecoBase));
    h += QStringLiteral("</table>");
    return h;
}

QString itemsTable(const BudgetReport& b) {
    // A budget without lines says so in words, whereas the labour and halls sections vanish when
    // empty. This return also skips the totals per option.
    if (b.itens.isEmpty())
        return QStringLiteral("<h3>Itens</h3><p>Nenhum item.</p>");
    constexpr int kColumns = 9;
    QString h = QStringLiteral("<h3>Itens</h3>") + QString::fromLatin1(kTable);
    h += QStringLiteral("<thead><tr>") + th("Opção") + th("Código") + th("Produto") +
         th("Qtde", true) + th("Un.") + th("Vr. Unitário", true) + th("Desconto", true) +
         th("Acréscimo", true) + th("Total", true) + QStringLiteral("</tr></thead>");
    // The subtotal is looked up in the report's group totals, ignoring case; it is not summed from
    // the lines printed. A group without an entry gets zero.
    auto groupTotal = [&b](const QString& code) {
        for (const ReportSum& s : b.grupos)
            if (s.codigo.compare(code, Qt::CaseInsensitive) == 0)
                return s.total;
        return 0.0;
    };
    // The outer loop has no step of its own: the inner one moves i past the group, and since the
    // first line always matches its own group, each round advances. For groups 01, 01, 02 the
    // outer loop runs at i = 0 and i = 2. Equal groups must be adjacent, as fetchBudgetReport()
    // sorts them; scattered lines would open a group again and repeat its full subtotal.
    for (qsizetype i = 0; i < b.itens.size();) {
        const QString group = b.itens[i].grupo;
        h += spanRow(kColumns,
                     QStringLiteral("Grupo de totalização ") +
                         codeAndName(group, b.nmGrupos.value(group)),
                     QString(), "#f0f0f0");
        for (; i < b.itens.size() && b.itens[i].grupo.compare(group, Qt::CaseInsensitive) == 0;
             ++i) {
            const ReportLine& l = b.itens[i];
            h += QStringLiteral("<tr>") +
                 td(l.opcao.isEmpty() ? QStringLiteral("–") : esc(l.opcao)) + td(esc(l.codigo)) +
                 td(esc(l.produto)) + td(quantity(l.quantidade), true) + td(esc(l.unidade)) +
                 td(money(l.vrUnitario), true) + td(money(l.desconto), true) +
                 td(money(l.acrescimo), true) + td(money(l.total), true) + QStringLiteral("</tr>");
        }
        h += spanRow(kColumns, QStringLiteral("Subtotal do grupo %1").arg(esc(group)),
                     money(groupTotal(group)), "#f8f8f8");
    }
    h += QStringLiteral("</table>");
    // As the caption says, common lines count in each option, so these totals overlap and are not
    // meant to be added up: common lines of 100 with options of 50 and 30 give 150 and 130.
    if (!b.opcoes.isEmpty()) {
        h += QStringLiteral("<p><b>Total por opção</b> (os itens de cada opção e os comuns a "
                            "todas)</p>") +
             QString::fromLatin1(kTable) + QStringLiteral("<thead><tr>") + th("Opção") +
             th("Total", true) + QStringLiteral("</tr></thead>");
        for (const ReportSum& s : b.opcoes)
            h += QStringLiteral("<tr>") + td(esc(s.codigo)) + td(money(s.total), true) +
                 QStringLiteral("</tr>");
        h += QStringLiteral("</table>");
    }
    return h;
}

QString labourTable(const BudgetReport& b) {
    if (b.maoObra.isEmpty())
        return {};
    constexpr int kColumns = 5;
    QString h = QStringLiteral("<h3>Mão de obra</h3>") + QString::fromLatin1(kTable);
    h += QStringLiteral("<thead><tr>") + th("Código") + th("Mão de obra") + th("Qtde", true) +
         th("Vr. Cobrado", true) + th("Total", true) + QStringLiteral("</tr></thead>");
    // Walks runs of equal shifts as itemsTable() walks groups, so it too relies on the order left
    // by fetchBudgetReport(). The comparison is exact, like that of the sort. The shift's
    // description comes from the first line of its run, and no subtotal closes it.
    for (qsizetype i = 0; i < b.maoObra.size();) {
        const QString shift = b.maoObra[i].turno;
        h += spanRow(kColumns,
                     QStringLiteral("Turno ") + codeAndName(shift, b.maoObra[i].dsTurno),
                     QString(), "#f0f0f0");
        for (; i < b.maoObra.size() && b.maoObra[i].turno == shift; ++i) {
            const ReportLabour& m = b.maoObra[i];
            h += QStringLiteral("<tr>") + td(esc(m.codigo)) + td(esc(m.nome)) +
                 td(quantity(m.quantidade), true) + td(money(m.vrCobrado), true) +
                 td(money(m.total), true) + QStringLiteral("</tr>");
        }
    }
    return h + QStringLiteral("</table>");
}

QString hallsTable(const BudgetReport& b) {
    // An empty result leaves out the heading as well as the table.
    if (b.saloes.isEmpty())
        return {};
    QString h = QStringLiteral("<h3>Salões</h3>") + QString::fromLatin1(kTable);
    h += QStringLiteral("<thead><tr>") + th("Código") + th("Salão") + th("Valor", true) +
         QStringLiteral("</tr></thead>");
    for (const ReportHall& s : b.saloes)
        h += QStringLiteral("<tr>") + td(esc(s.codigo)) + td(esc(s.nome)) +
             td(money(s.valor), true) + QStringLiteral("</tr>");
    return h + QStringLiteral("</table>");
}

QString totalsTable(const BudgetReport& b) {
    // Figures are printed as the report holds them. Nothing is added up here, so the net total has
    // to be worked out beforehand.
    auto row = [](const char* label, double v, bool strong = false) {
        const QString value = money(v);
        return QStringLiteral("<tr><td>%1</td><td align=\"right\">%2</td></tr>")
            .arg(strong ? QStringLiteral("<b>%1</b>").arg(QString::fromUtf8(label))
                        : QString::fromUtf8(label),
                 strong ? QStringLiteral("<b>%1</b>").arg(value) : value);
    };
    return QStringLiteral("<h3>Totais</h3><table width=\"50%\" align=\"right\" border=\"0.5\" "
                          "cellspacing=\"0\" cellpadding=\"3\" style=\"border-collapse: collapse; "
                          "border-color: #808080;\">") +
           row("Total Itens", b.totais.itens) + row("Mão de Obra", b.totais.maoObra) +
           row("Salão", b.totais.salao) + row("Total Líquido", b.totais.liquido, true) +
           QStringLiteral("</table>");
}

} // namespace

// The sections are joined into one HTML string and parsed at once; the observation is appended
// afterwards. The caller owns the document, which is not yet tied to a page size or resolution:
// paintBudgetDocument() supplies both, so one document can serve several devices.
std::unique_ptr<QTextDocument> buildBudgetDocument(const BudgetReport& budget) {
    auto doc = std::make_unique<QTextDocument>();
    QFont font(QStringLiteral("DejaVu Sans"));
    // Where the named family is not installed, the hint makes Qt look for another sans serif.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.5);
    doc->setDefaultFont(font);
    // The page margins come from the device; Qt's default document margin would be added to them.
    doc->setDocumentMargin(0);
    doc->setHtml(QStringLiteral("<html><body>") + headerBlock(budget) + itemsTable(budget) +
                 labourTable(budget) + hallsTable(budget) + totalsTable(budget) +
                 QStringLiteral("</body></html>"));
    // The observation keeps its own formatting: inserted as the editor stored it.
    if (!budget.observacao.trimmed().isEmpty()) {
        // The cursor starts a new block after the totals table. Stored rich text can be a whole
        // HTML document with its own head and body, which insertHtml() accepts but which could not
        // be nested in the string above.
        QTextCursor cursor(doc.get());
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock();
        cursor.insertHtml(QStringLiteral("<h3>Observação</h3>"));
        cursor.insertBlock();
        // Plain text must bypass the HTML parser, which would collapse its line breaks and read
        // "<" as the start of a tag.
        if (Qt::mightBeRichText(budget.observacao))
            cursor.insertHtml(budget.observacao);
        else
            cursor.insertText(budget.observacao);
    }
    return doc;
}

// Plain text for drawText(), so nothing is escaped here. In the date pattern MM is the month and
// mm the minutes.
QString footerText(const BudgetReport& budget, const QDateTime& issued) {
    return QStringLiteral("Orçamento %1/%2 – emitido em %3")
        .arg(budget.filial, budget.numero,
             issued.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
}

// Returns the number of pages painted; 0 means the painter could not start on the device, which
// writeBudgetPdf() reports as a failure.
int paintBudgetDocument(const QTextDocument& document, QPagedPaintDevice& device,
                        const QString& footer) {
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    // A copy laid out for the device: fonts in points come out the same size
    // on a 300 dpi PDF as on the preview.
    std::unique_ptr<QTextDocument> doc(document.clone());
    // Set before the page count is asked for, because line breaks depend on the device's
    // resolution. Working on the clone leaves the caller's document ready for another device.
    doc->documentLayout()->setPaintDevice(&device);
    const QSizeF area(device.width(), device.height());
    QFont footFont = document.defaultFont();
    footFont.setPointSizeF(7.5);
    const QFontMetricsF fm(footFont, &device);
    // The foot reserves 2.2 line heights, and the body is shortened by as much so that text never
    // runs into it. With a line height of 10 on a device 1000 high, the foot is 22 and the body
    // 978.
    const qreal footHeight = fm.height() * 2.2;
    const QSizeF body(area.width(), area.height() - footHeight);
    doc->setPageSize(body);
    // The layout is completed here, before anything is painted, since the first footer already
    // names the total.
    const int pages = doc->pageCount();
    for (int i = 0; i < pages; ++i) {
        // painter.begin() has opened the first page already; another newPage() would put a blank
        // sheet in front.
        if (i > 0)
            device.newPage();
        painter.save();
        // The laid-out document is one tall strip in which page i starts at i times the body
        // height. Moving the strip up brings that slice to the top of the device; the clip is set
        // after the move and so in the strip's coordinates. With a body of 978, the second page is
        // the slice from 978 to 1956, painted at 0 to 978.
        const QRectF clip(0, i * body.height(), body.width(), body.height());
        painter.translate(0, -clip.top());
        painter.setClipRect(clip);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = clip;
        // Without this, text with no colour of its own takes the application palette's, which is
        // pale under a dark theme.
        context.palette.setColor(QPalette::Text, Qt::black);
        doc->documentLayout()->draw(&painter, context);
        // Undoes the shift and the clip: the footer lies outside the body and is placed in device
        // coordinates.
        painter.restore();

        painter.setFont(footFont);
        // A pen of width 0 stays one device pixel wide at any resolution.
        painter.setPen(QPen(Qt::gray, 0));
        // In the example above the rule lies at 984 and the text box runs from 986 to 998, inside
        // the foot that begins at 978.
        const qreal top = area.height() - footHeight + fm.height() * 0.6;
        painter.drawLine(QPointF(0, top), QPointF(area.width(), top));
        painter.setPen(Qt::black);
        const QRectF line(0, top + fm.height() * 0.2, area.width(), fm.height() * 1.2);
        painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, footer);
        painter.drawText(line, Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("página %1 de %2").arg(i + 1).arg(pages));
    }
    painter.end();
    return pages;
}

// error may be null and is filled only when the result is false.
bool writeBudgetPdf(const BudgetReport& budget, const QString& file, QString* error) {
    {
        // QPdfWriter says nothing about a file it cannot open: ask first.
        QFile probe(file);
        // WriteOnly creates the file or empties an existing one, so the target is touched already
        // here. The enclosing block closes the probe before the writer opens the same name.
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("Não foi possível gravar o arquivo %1: verifique se a "
                                        "pasta existe e se você pode escrever nela.")
                             .arg(file);
            return false;
        }
    }
    QPdfWriter writer(file);
    // Resolution and page layout must be in place before painting, which takes its page size from
    // the device.
    writer.setResolution(300);
    writer.setTitle(QStringLiteral("Orçamento %1/%2").arg(budget.filial, budget.numero));
    writer.setCreator(QStringLiteral("Eventos"));
    // The margins run left, top, right, bottom: A4's 210 x 297 mm leaves 180 x 270 mm for body and
    // footer, about 2126 x 3189 pixels at 300 dpi.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
    const auto doc = buildBudgetDocument(budget);
    if (paintBudgetDocument(*doc, writer, footerText(budget, QDateTime::currentDateTime())) < 1) {
        if (error)
            *error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(file);
        return false;
    }
    return true;
}

} // namespace eventos::screen::report

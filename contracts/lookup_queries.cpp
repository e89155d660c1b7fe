/*
 * Holds the lookup queries as a table of definitions, each with a name, SQL lines, parameter names
 * and result fields, and builds query objects from it. A function in the lookup namespace passes
 * its own name to makeLookupQuery, which finds the definition through lookupQueryDef and creates a
 * new query. The table is built once and shared. The names are the only link between the functions
 * and the table, so a rename has to be made in both places.
 */
#include "contracts/lookup_queries.h"

#include "platform/client/abort.h"

namespace eventos::contracts {

using eventos::client::LookupField;

namespace {

// Makes a field with the two settings every entry needs; shownAs, hidden and required each take
// such a field, change one setting and return it, so they can be nested inside the table.
LookupField f(const QString& name, int width, const QString& label = {}) {
    LookupField field;
    field.name = name;
    field.width = width;
    field.label = label;
    return field;
}
// Changes only the display width: NMFILIAL keeps a width of 30 but is shown at 50.
LookupField shownAs(LookupField field, int displayWidth) {
    field.displayWidth = displayWidth;
    return field;
}
LookupField hidden(LookupField field) {
    field.hidden = true;
    return field;
}
LookupField required(LookupField field) {
    field.required = true;
    return field;
}

// A string field whose width the design leaves open takes the platform's 20.
constexpr int kDefaultWidth = 20;

// Several SQL lines end without a space, such as "FROM PRECOBASE" before "ORDER BY", so the lines
// must be joined with a separator. The names in the third list repeat the :P_ markers of the SQL
// without the colon; change both together.
QList<LookupQueryDef> buildDefs() {
    const QString codigo = QStringLiteral("Código");
    const QString nome = QStringLiteral("Nome");
    return {
        {"qryTpEvento",
         {"SELECT CDTIPOEVENTO, NMTIPOEVENTO ", "   FROM  TIPOEVENTO ", " ORDER BY CDTIPOEVENTO"},
         {},
         {f("CDTIPOEVENTO", 3, codigo), f("NMTIPOEVENTO", 30, nome)}},
        {"qryTpServ",
         {"SELECT ", "   CDTPSERVEVEN, NMTPSERVEVEN   ", "FROM ", "   TIPOSERVEVEN ",
          "ORDER BY CDTPSERVEVEN"},
         {},
         {f("CDTPSERVEVEN", 3, codigo), f("NMTPSERVEVEN", 40, nome)}},
        {"qryPrecoBase",
         {"SELECT CDPRECOBASE, DSPRECOBASE", "FROM PRECOBASE", "ORDER BY CDPRECOBASE, DSPRECOBASE",
          " "},
         {},
         {f("CDPRECOBASE", 2, codigo), f("DSPRECOBASE", kDefaultWidth, nome)}},
        {"qryPesqTota",
         {"SELECT ", "   CDGRTOTAPROD, ", "   NMGRTOTAPROD", "FROM ", "   GRUPTOTAPROD",
          "ORDER BY ", "   CDGRTOTAPROD"},
         {},
         {f("CDGRTOTAPROD", 10, codigo), f("NMGRTOTAPROD", 50, nome)}},
        {"qryTurno",
         {"SELECT ", "   NRTURNO, ", "   DSTURNO", "FROM", "   TURNO", "ORDER BY", "   NRTURNO, ",
          "   DSTURNO"},
         {},
         {f("NRTURNO", 3, codigo), f("DSTURNO", kDefaultWidth, nome)}},
        {"qryVd_TipoEvento",
         {"SELECT ", "   CDTIPOEVENTO,", "   NMTIPOEVENTO", "FROM ", "   TIPOEVENTO", "WHERE",
          "   CDTIPOEVENTO = :P_CDTIPOEVENTO"},
         {"P_CDTIPOEVENTO"},
         {f("CDTIPOEVENTO", 3), f("NMTIPOEVENTO", 30)}},
        {"qryVd_TipoServ",
         {"SELECT ", "   CDTPSERVEVEN,", "   NMTPSERVEVEN", "FROM ", "   TIPOSERVEVEN", "WHERE",
          "   CDTPSERVEVEN = :P_CDTPSERVEVEN"},
         {"P_CDTPSERVEVEN"},
         {f("CDTPSERVEVEN", 3), f("NMTPSERVEVEN", kDefaultWidth)}},
        {"qryVd_PrcBaseMO",
         {"SELECT ", "   CDPRECOBASE, ", "   DSPRECOBASE", "FROM ", "   PRECOBASE", "WHERE",
          "   CDPRECOBASE = :P_CDPRECOBASE"},
         {"P_CDPRECOBASE"},
         {f("CDPRECOBASE", 2), f("DSPRECOBASE", kDefaultWidth)}},
        {"qryPreBase",
         {"SELECT ", "   CDPRECOBASE, ", "   DSPRECOBASE", "FROM ", "   PRECOBASE", "WHERE",
          "   CDPRECOBASE = :P_CDPRECOBASE", "ORDER BY", "   CDPRECOBASE, ", "   DSPRECOBASE"},
         {"P_CDPRECOBASE"},
         {f("CDPRECOBASE", 2), f("DSPRECOBASE", 30)}},
        {"qryVd_PrcBase",
         {"SELECT ", "   CDPRECOBASE, ", "   DSPRECOBASE", "FROM ", "   PRECOBASE", "WHERE ",
          "   CDPRECOBASE = :P_CDPRECOBASE"},
         {"P_CDPRECOBASE"},
         {f("CDPRECOBASE", 2), f("DSPRECOBASE", 30)}},
        {"qrySubGrupProd",
         {"SELECT CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD", "FROM SUBGRUPPROD",
          "WHERE CDGRUPPROD = :P_CDGRUPPROD", "ORDER BY CDSUBGRPROD"},
         {"P_CDGRUPPROD"},
         {shownAs(f("CDSUBGRPROD", 10, codigo), 12), f("NMSUBGRPROD", 40, nome),
          hidden(f("CDGRUPPROD", 10))}},
        {"qryVdSubGrupo",
         {"SELECT CDGRUPPROD, CDSUBGRPROD, NMSUBGRPROD", "FROM SUBGRUPPROD",
          "WHERE CDGRUPPROD  = :P_CDGRUPPROD", "  AND CDSUBGRPROD = :P_CDSUBGRPROD"},
         {"P_CDGRUPPROD", "P_CDSUBGRPROD"},
         {f("CDGRUPPROD", 10), f("CDSUBGRPROD", 10), f("NMSUBGRPROD", 40)}},
        {"qryVdGrTotaProd",
         {"SELECT  CDGRTOTAPROD", "FROM   GRUPTOTAPROD", "WHERE  CDGRTOTAPROD = :P_CDGRTOTAPROD"},
         {"P_CDGRTOTAPROD"},
         {}},
        {"qryVd_Equipe",
         {"SELECT ", "   NRTURNO, ", "   DSTURNO", "FROM", "   TURNO", "WHERE",
          "   NRTURNO = :P_NRTURNO"},
         {"P_NRTURNO"},
         {f("NRTURNO", 2), f("DSTURNO", kDefaultWidth)}},
        {"qryFilial",
         {"SELECT", "   CDFILIAL, NMFILIAL", "FROM", "   FILIAL", "ORDER BY ", "   CDFILIAL"},
         {},
         {required(f("CDFILIAL", 4, codigo)), shownAs(f("NMFILIAL", 30, nome), 50)}},
        {"qryVd_Filial",
         {"SELECT", "   CDFILIAL, NMFILIAL", "FROM", "   FILIAL", "WHERE",
          "   CDFILIAL = :P_CDFILIAL", "ORDER BY ", "   CDFILIAL", " "},
         {"P_CDFILIAL"},
         {required(f("CDFILIAL", 4, codigo)), shownAs(f("NMFILIAL", 30, nome), 50)}},
        {"qryTipoEvento",
         {"SELECT ", "  CDTIPOEVENTO, NMTIPOEVENTO", "FROM ", "  TIPOEVENTO",
          "ORDER BY CDTIPOEVENTO"},
         {},
         {shownAs(f("CDTIPOEVENTO", 3, codigo), 3), f("NMTIPOEVENTO", 30, nome)}},
        {"qryTipoServico",
         {"SELECT ", "  CDTPSERVEVEN, NMTPSERVEVEN ", "FROM ", "  TIPOSERVEVEN",
          "ORDER BY CDTPSERVEVEN"},
         {},
         {f("CDTPSERVEVEN", 3, codigo), f("NMTPSERVEVEN", 30, nome)}},
    };
}

} // namespace

// The static local is built on the first call, and C++ guarantees that happens once even with
// several threads. It is never changed afterwards, so references into it stay valid.
const QList<LookupQueryDef>& lookupQueryDefs() {
    static const QList<LookupQueryDef> defs = buildDefs();
    return defs;
}

// Compares names exactly, including case, and returns the first match. An unknown name throws,
// since it means a mistake in the code rather than in the data.
const LookupQueryDef& lookupQueryDef(const QString& name) {
    for (const auto& def : lookupQueryDefs())
        if (def.name == name)
            return def;
    throw eventos::client::ProgrammingError(QStringLiteral("Consulta desconhecida: %1").arg(name));
}

// Every call creates a separate query that the caller owns, so two users of the same definition do
// not share an object.
std::unique_ptr<eventos::client::TADOIBQuery> makeLookupQuery(const QString& name) {
    const LookupQueryDef& def = lookupQueryDef(name);
    return std::make_unique<eventos::client::TADOIBQuery>(def.name, def.sqlLines, def.fields);
}

namespace lookup {
QueryPtr qryTpEvento() {
    return makeLookupQuery(QStringLiteral("qryTpEvento"));
}
// Reads the same table as qryTipoServico but gives the name a width of 40 instead of 30.
QueryPtr qryTpServ() {
    return makeLookupQuery(QStringLiteral("qryTpServ"));
}
QueryPtr qryPrecoBase() {
    return makeLookupQuery(QStringLiteral("qryPrecoBase"));
}
QueryPtr qryPesqTota() {
    return makeLookupQuery(QStringLiteral("qryPesqTota"));
}
QueryPtr qryTurno() {
    return makeLookupQuery(QStringLiteral("qryTurno"));
}
// Restricts TIPOEVENTO to the code in P_CDTIPOEVENTO, where qryTpEvento lists the whole table.
QueryPtr qryVd_TipoEvento() {
    return makeLookupQuery(QStringLiteral("qryVd_TipoEvento"));
}
QueryPtr qryVd_TipoServ() {
    return makeLookupQuery(QStringLiteral("qryVd_TipoServ"));
}
// Has the same SELECT and parameter as qryVd_PrcBase, but DSPRECOBASE takes the default width of
// 20 instead of 30.
QueryPtr qryVd_PrcBaseMO() {
    return makeLookupQuery(QStringLiteral("qryVd_PrcBaseMO"));
}
// Differs from qryVd_PrcBase only by its ORDER BY.
QueryPtr qryPreBase() {
    return makeLookupQuery(QStringLiteral("qryPreBase"));
}
QueryPtr qryVd_PrcBase() {
    return makeLookupQuery(QStringLiteral("qryVd_PrcBase"));
}
// Lists the subgroups of one group, so P_CDGRUPPROD is needed; that group code is also fetched, as
// a hidden field.
QueryPtr qrySubGrupProd() {
    return makeLookupQuery(QStringLiteral("qrySubGrupProd"));
}
// Needs both codes, because a subgroup is looked up within its group.
QueryPtr qryVdSubGrupo() {
    return makeLookupQuery(QStringLiteral("qryVdSubGrupo"));
}
// Its definition lists no fields, although the SQL returns CDGRTOTAPROD.
QueryPtr qryVdGrTotaProd() {
    return makeLookupQuery(QStringLiteral("qryVdGrTotaProd"));
}
// Reads the TURNO table by NRTURNO, here with a width of 2, while qryTurno gives the same column
// 3.
QueryPtr qryVd_Equipe() {
    return makeLookupQuery(QStringLiteral("qryVd_Equipe"));
}
QueryPtr qryFilial() {
    return makeLookupQuery(QStringLiteral("qryFilial"));
}
// Keeps the labels, the required code and the display width of qryFilial, and adds the filter on
// P_CDFILIAL.
QueryPtr qryVd_Filial() {
    return makeLookupQuery(QStringLiteral("qryVd_Filial"));
}
// Selects the same columns in the same order as qryTpEvento, but sets a display width of 3 for the
// code.
QueryPtr qryTipoEvento() {
    return makeLookupQuery(QStringLiteral("qryTipoEvento"));
}
QueryPtr qryTipoServico() {
    return makeLookupQuery(QStringLiteral("qryTipoServico"));
}
} // namespace lookup

} // namespace eventos::contracts

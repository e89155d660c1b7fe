#pragma once
// The read-only lookup queries of the standard-budget forms, on the host's
// lookup connection. Statement lines, parameters and result fields are part of
// the forms' design: other tools read these tables with the same texts, so the
// lines are kept exactly, blanks included.
#include "platform/client/lookupquery.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace eventos::contracts {

struct LookupQueryDef {
    QString name;
    QStringList sqlLines;
    QStringList params; // all set as text
    QList<eventos::client::LookupField> fields;
};

// Every query of TfrmLancPadrao, then those of TfrmFiltro, in design order.
const QList<LookupQueryDef>& lookupQueryDefs();
// The definition by query name; throws ProgrammingError for an unknown name.
const LookupQueryDef& lookupQueryDef(const QString& name);
// A fresh, closed query built from its definition.
std::unique_ptr<eventos::client::TADOIBQuery> makeLookupQuery(const QString& name);

namespace lookup {
using QueryPtr = std::unique_ptr<eventos::client::TADOIBQuery>;
// Entry screen.
QueryPtr qryTpEvento();      // search button btpTpEvento
QueryPtr qryTpServ();        // search button btpTpServ
QueryPtr qryPrecoBase();     // search buttons btnPrecoBase and sbtPreBase
QueryPtr qryPesqTota();      // totalisation-group search of the item and labour grids
QueryPtr qryTurno();         // shift search of the labour grid
QueryPtr qryVd_TipoEvento(); // P_CDTIPOEVENTO, padded to 3
QueryPtr qryVd_TipoServ();   // P_CDTPSERVEVEN, padded to 3
QueryPtr qryVd_PrcBaseMO();  // P_CDPRECOBASE, padded to 2
QueryPtr qryPreBase();       // P_CDPRECOBASE, the labour price-base text as shown
QueryPtr qryVd_PrcBase();    // P_CDPRECOBASE, padded to 2
QueryPtr qrySubGrupProd();   // P_CDGRUPPROD
QueryPtr qryVdSubGrupo();    // P_CDGRUPPROD, P_CDSUBGRPROD padded to 10
QueryPtr qryVdGrTotaProd();  // P_CDGRTOTAPROD padded to 3; existence only
QueryPtr qryVd_Equipe();     // P_NRTURNO padded to 2
QueryPtr qryFilial();        // search button btnPesqFilial
QueryPtr qryVd_Filial();     // P_CDFILIAL padded to 4
// Filter dialog; opened on first use and left open.
QueryPtr qryTipoEvento();
QueryPtr qryTipoServico();
} // namespace lookup

// Widths to which a typed code is padded (Ajusta) before it is looked up.
namespace lookup_width {
inline constexpr int tipoEvento = 3;
inline constexpr int tipoServico = 3;
inline constexpr int precoBase = 2;
inline constexpr int subGrupo = 10;
inline constexpr int grTotaProd = 3;
inline constexpr int turno = 2;
inline constexpr int filial = 4;
} // namespace lookup_width

} // namespace eventos::contracts

#pragma once
// Applying a change packet of one of the budget's record sets to its table.
//
// Rows are matched by key. An update also matches the original values of the
// fields it changes, so an edit made meanwhile by another user is never
// overwritten; a delete matches the key. No match is a conflict: the caller's
// transaction is rolled back by the RpcError thrown. Fields that the screen
// only shows (names joined from lookups, calculated values) are ignored;
// fields the table does not know are refused.
#include "platform/dataset/packet.h"
#include "server/storage/database.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace eventos::server {

using FieldValues = QHash<QString, QVariant>; // upper-case field name -> value

struct TableDef {
    QString table;
    QString description;                 // for messages: "item", "mão de obra", ...
    QList<dataset::PacketField> columns; // stored columns with type and size
    QStringList keys;                    // primary key, budget key first
    QStringList displayOnly;             // accepted in packets, never written
    bool isHeader = false;               // deleting it takes the budget's details along
    // Completes a record before it is written (e.g. the product code of a labour
    // line from its tree code). Sees display fields too.
    std::function<void(Db&, FieldValues&)> complete;
};

const TableDef& headerTable();      // ORCAEVENTO       <- cdsOrcaFesta
const TableDef& itemTable();        // ITEMORCAEVENTO   <- cdsItemOrca
const TableDef& labourTable();      // MAOOBRAORCAEVE   <- cdsMaoObra
const TableDef& hallTable();        // SALAOORCAEVE     <- cdsSalao
const TableDef& observationTable(); // OBSORCAEVENTO    <- cdsObsExt

struct ApplyCount {
    int inserted = 0;
    int updated = 0;
    int deleted = 0;
};

// Applies every change of the packet in order inside the caller's transaction.
// Throws RpcError (InvalidParams for a malformed packet or unknown field,
// Refused for an incomplete budget key or a missing budget, Conflict).
ApplyCount applyChanges(Db& db, const TableDef& def, const dataset::ChangePacket& packet);

// Removes the lines, labour, halls and observation of one budget.
void deleteBudgetDetails(Db& db, const QString& filial, const QString& nrOrcamento,
                         const QString& nrSeq);

} // namespace eventos::server

#pragma once
// Applying a change packet of one of the budget's record sets to its table.
//
// Rows are matched by key. An update also matches the original values of the
// fields it changes, so an edit made meanwhile by another user is never
// overwritten; a delete matches the original values of every field it
// carries, so a record someone else changed is not removed unseen. No match is
// a conflict: the caller's transaction is rolled back by the RpcError thrown.
// Fields that the screen only shows (names joined from lookups, calculated
// values) are ignored; fields the table does not know are refused.
//
// The database is reached a fixed number of times per table and kind of
// change, whatever the number of rows: many rows travel in one statement.
#include "platform/dataset/packet.h"
#include "server/storage/database.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace eventos::server {

using FieldValues = QHash<QString, QVariant>; // upper-case field name -> value

struct TableDef {
    QString table;
    QString description;                 // for messages: "item", "mão de obra", ...
    QList<dataset::PacketField> columns; // stored columns with type and size
    QStringList keys;                    // primary key, budget key first
    QStringList displayOnly;             // accepted in packets, never written
    bool isHeader = false;               // deleting it takes the budget's details along
    // A column the server keeps itself (the header's change counter): a
    // packet may carry it, its old value takes part in a delete's check, and
    // it is never written from a packet.
    QString serverKept;
    // How the record's product is found: a missing product code is taken from
    // the tree code (CDARVPROD, a display field); Required also refuses a
    // record whose product is not registered.
    enum class Product { None, FromTree, Required };
    Product product = Product::None;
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

// The same packet applied one statement per row, as the server once did.
// Kept only as the benchmarks' floor for the number of round trips; the
// server never calls it.
ApplyCount applyChangesRowByRow(Db& db, const TableDef& def, const dataset::ChangePacket& packet);

// One more change of each budget (branch, number, sequence) on its header's
// change counter; called by every method that writes a row of a budget.
void countBudgetChanges(Db& db, const QList<QVariantList>& budgets);

// Removes the lines, labour, halls and observation of one budget.
void deleteBudgetDetails(Db& db, const QString& filial, const QString& nrOrcamento,
                         const QString& nrSeq);

} // namespace eventos::server

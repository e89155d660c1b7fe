#pragma once
// Many rows of values in one statement: the rows reach it as a table
// v(c0, c1, ...) of bound parameters, so a packet of a thousand lines costs
// the database a fixed number of statements, not one per line.
//
// SQLite reads a VALUES list of up to 512 parameters, in chunks of a power of
// two rows, so a statement has a few texts that are each prepared once per
// connection. PostgreSQL reads one array per column (unnest): the text (and
// its prepared plan) is the same for any number of rows, and one round trip
// carries them all.
#include "platform/dataset/packet.h"
#include "server/storage/database.h"

#include <QList>
#include <QSqlQuery>

#include <functional>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace eventos::server {

// A run of rows that one statement reads as v(c0, c1, ...).
struct RowChunk {
    QString with; // "WITH v(c0, ...) AS (...)", to put before the statement
    QVariantList binds;
    qsizetype first = 0, count = 0;
};

// The rows of a batch, one chunk at a time: each row's values are asked for
// only as its chunk is made, so a large batch is never copied whole (a
// packet of ten thousand lines would be, twice, and every copy of a text
// touches its memory again).
class RowBatch {
  public:
    // Appends the values of one row, in the form of each column's type.
    using Fill = std::function<void(qsizetype row, QVariantList& out)>;
    RowBatch(const Db& db, const QList<dataset::FieldType>& types, qsizetype rows, Fill fill);
    // The next chunk, made in place (its binds keep their memory from one
    // chunk to the next); false when every row was given.
    bool next(RowChunk& chunk);

  private:
    QList<dataset::FieldType> types_;
    qsizetype rows_, perChunk_, next_ = 0;
    bool pg_;
    Fill fill_;
    QString head_;
    qsizetype withCount_ = -1; // the rows the last SQLite text was made for
    QString with_;
    QVariantList row_;
};

// The rows (each a value per column, in the form of its column's type) in as
// few chunks as the back end allows.
QList<RowChunk> rowChunks(const Db& db, const QList<dataset::FieldType>& types,
                          const QList<QVariantList>& rows);

// Runs "WITH v ... statement".
QSqlQuery runChunk(Db& db, const RowChunk& chunk, const QString& statement);

// "(A, B) IN (SELECT c0, c1 FROM v)" for the given columns (of table, when given).
QString keysIn(const QStringList& columns, const QString& table = {});

// Sets the columns of the rows found by key: each row holds its key values,
// then its new values. Returns the number of rows changed.
int updateByKey(Db& db, const QString& table, const QStringList& keys,
                const QList<dataset::FieldType>& keyTypes, const QStringList& columns,
                const QList<dataset::FieldType>& columnTypes, const QList<QVariantList>& rows);

} // namespace eventos::server

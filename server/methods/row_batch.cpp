#include "server/methods/row_batch.h"

#include "server/methods/packets.h"

#include <algorithm>

namespace eventos::server {

using dataset::FieldType;

namespace {

// SQLite takes up to 32,766 parameters a statement (3.32 and later), but Qt
// hands its "?" to SQLite as names (":0", ":1", ...), which SQLite looks up
// one by one while it prepares: preparing grows with the square of the
// parameters (4 ms for a thousand). So a statement takes at most this many,
// and a run of rows is cut into chunks of a power of two rows: a few texts
// per statement, each prepared once per connection and then reused. On
// SQLite a statement is no round trip.
constexpr int kSqliteMaxParameters = 512;

qsizetype powerOfTwoAtMost(qsizetype n) {
    qsizetype p = 1;
    while (p * 2 <= n)
        p *= 2;
    return p;
}
// PostgreSQL takes any number of rows in one array; this bound only keeps one
// statement's text (and the server's memory for it) moderate.
constexpr int kPgMaxRows = 20000;

QString pgElementType(FieldType type) {
    switch (type) {
    case FieldType::String:
    case FieldType::Fixed:
        return QStringLiteral("VARCHAR");
    case FieldType::Float:
        return QStringLiteral("DOUBLE PRECISION");
    case FieldType::DateTime:
        return QStringLiteral("TIMESTAMP(0)");
    case FieldType::Blob:
        return QStringLiteral("BYTEA");
    }
    return QStringLiteral("VARCHAR");
}

// PostgreSQL's text form of an array: every element quoted, with backslash
// escapes, NULL bare. The literal is data bound as one parameter, never part
// of the statement's text.
QString pgArray(const QList<QVariantList>& rows, int column, FieldType type) {
    QString out;
    out.reserve(int(rows.size()) * 12 + 2);
    out += QLatin1Char('{');
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += QLatin1Char(',');
        const QVariant& v = rows[r].at(column);
        if (v.isNull()) {
            out += QLatin1String("NULL");
            continue;
        }
        QString text;
        switch (type) {
        case FieldType::Float:
            text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
            break;
        case FieldType::Blob:
            text = QLatin1String("\\x") + QString::fromLatin1(v.toByteArray().toHex());
            break;
        default:
            text = Db::toStorage(v).toString();
        }
        out += QLatin1Char('"');
        for (const QChar c : std::as_const(text)) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    }
    out += QLatin1Char('}');
    return out;
}

} // namespace

QList<RowChunk> rowChunks(const Db& db, const QList<FieldType>& types,
                          const QList<QVariantList>& rows) {
    QList<RowChunk> chunks;
    const int width = int(types.size());
    QStringList names;
    for (int c = 0; c < width; ++c)
        names << QStringLiteral("c%1").arg(c);
    const QString head = QStringLiteral("WITH v(%1) AS (").arg(names.join(QStringLiteral(", ")));
    const bool pg = db.backend() == Backend::Postgres;
    const qsizetype perChunk =
        pg ? kPgMaxRows : powerOfTwoAtMost(std::max(1, kSqliteMaxParameters / width));
    for (qsizetype first = 0; first < rows.size();) {
        RowChunk chunk;
        chunk.first = first;
        chunk.count = std::min(perChunk, rows.size() - first);
        if (!pg)
            chunk.count = powerOfTwoAtMost(chunk.count);
        first += chunk.count;
        const QList<QVariantList> part = rows.mid(chunk.first, chunk.count);
        if (pg) {
            QStringList arrays;
            for (int c = 0; c < width; ++c) {
                arrays << QStringLiteral("CAST(? AS %1[])").arg(pgElementType(types[c]));
                chunk.binds << pgArray(part, c, types[c]);
            }
            chunk.with =
                head +
                QStringLiteral("SELECT * FROM unnest(%1))").arg(arrays.join(QStringLiteral(", ")));
        } else {
            const QString one = QLatin1Char('(') + placeholders(width) + QLatin1Char(')');
            QString values;
            values.reserve(int(chunk.count) * (one.size() + 2) + 8);
            values += QLatin1String("VALUES ");
            for (qsizetype r = 0; r < chunk.count; ++r) {
                if (r > 0)
                    values += QLatin1String(", ");
                values += one;
                chunk.binds.append(part[r]);
            }
            chunk.with = head + values + QLatin1Char(')');
        }
        chunks.append(std::move(chunk));
    }
    return chunks;
}

QSqlQuery runChunk(Db& db, const RowChunk& chunk, const QString& statement) {
    return db.exec(chunk.with + QLatin1Char(' ') + statement, chunk.binds);
}

// "(A, B) IN (SELECT c0, c1 FROM v)" for the given columns of the table.
QString keysIn(const QStringList& columns, const QString& table) {
    QStringList cols, cs;
    for (int i = 0; i < columns.size(); ++i) {
        cols << (table.isEmpty() ? columns[i] : table + QLatin1Char('.') + columns[i]);
        cs << QStringLiteral("c%1").arg(i);
    }
    return QStringLiteral("(%1) IN (SELECT %2 FROM v)")
        .arg(cols.join(QStringLiteral(", ")), cs.join(QStringLiteral(", ")));
}

int updateByKey(Db& db, const QString& table, const QStringList& keys,
                const QList<FieldType>& keyTypes, const QStringList& columns,
                const QList<FieldType>& columnTypes, const QList<QVariantList>& rows) {
    QStringList sets, where;
    for (int i = 0; i < keys.size(); ++i)
        where << QStringLiteral("%1.%2 = v.c%3").arg(table, keys[i]).arg(i);
    for (int i = 0; i < columns.size(); ++i)
        sets << QStringLiteral("%1 = v.c%2").arg(columns[i]).arg(keys.size() + i);
    const QString update =
        QStringLiteral("UPDATE %1 SET %2 FROM v WHERE %3")
            .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    int changed = 0;
    for (const RowChunk& chunk : rowChunks(db, keyTypes + columnTypes, rows)) {
        QSqlQuery q = runChunk(db, chunk, update);
        changed += q.numRowsAffected();
        q.finish();
    }
    return changed;
}

} // namespace eventos::server

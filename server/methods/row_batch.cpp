#include "server/methods/row_batch.h"

#include "server/methods/packets.h"

#include <algorithm>
#include <charconv>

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

// A text in double quotes, a backslash before each quote or backslash in it.
void appendQuoted(QString& out, QStringView text) {
    out += QLatin1Char('"');
    if (!text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\\'))) {
        out += text; // nearly every text: added whole, not character by character
    } else {
        for (const QChar c : text) {
            if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
    }
    out += QLatin1Char('"');
}

// One element of PostgreSQL's text form of an array: quoted, with backslash
// escapes, NULL bare. The literal is data bound as one parameter, never part
// of the statement's text.
void appendPgElement(QString& out, const QVariant& v, FieldType type) {
    if (out.size() > 1)
        out += QLatin1Char(',');
    if (v.isNull()) {
        out += QLatin1String("NULL");
        return;
    }
    switch (type) {
    case FieldType::Float: {
        // The shortest text that reads back as the same number, made without
        // a string of its own.
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, v.toDouble()).ptr;
        out += QLatin1Char('"');
        out += QLatin1String(digits, qsizetype(end - digits));
        out += QLatin1Char('"');
        return;
    }
    case FieldType::Blob:
        appendQuoted(out, QLatin1String("\\x") + QString::fromLatin1(v.toByteArray().toHex()));
        return;
    default:
        if (v.typeId() == QMetaType::QString) // read in place
            appendQuoted(out, *static_cast<const QString*>(v.constData()));
        else
            appendQuoted(out, Db::toStorage(v).toString());
    }
}

} // namespace

RowBatch::RowBatch(const Db& db, const QList<FieldType>& types, qsizetype rows, Fill fill)
    : types_(types), rows_(rows), pg_(db.backend() == Backend::Postgres), fill_(std::move(fill)) {
    const int width = int(types.size());
    QStringList names;
    for (int c = 0; c < width; ++c)
        names << QStringLiteral("c%1").arg(c);
    head_ = QStringLiteral("WITH v(%1) AS (").arg(names.join(QStringLiteral(", ")));
    perChunk_ = pg_ ? kPgMaxRows : powerOfTwoAtMost(std::max(1, kSqliteMaxParameters / width));
    row_.reserve(width);
}

bool RowBatch::next(RowChunk& chunk) {
    if (next_ >= rows_)
        return false;
    const int width = int(types_.size());
    chunk.first = next_;
    chunk.count = std::min(perChunk_, rows_ - next_);
    if (!pg_)
        chunk.count = powerOfTwoAtMost(chunk.count);
    next_ += chunk.count;
    chunk.binds.clear();
    if (pg_) {
        QList<QString> arrays(width, QStringLiteral("{"));
        for (QString& a : arrays)
            a.reserve(int(chunk.count) * 12 + 2);
        for (qsizetype r = chunk.first; r < chunk.first + chunk.count; ++r) {
            row_.clear();
            fill_(r, row_);
            for (int c = 0; c < width; ++c)
                appendPgElement(arrays[c], row_.at(c), types_[c]);
        }
        QStringList casts;
        for (int c = 0; c < width; ++c) {
            casts << QStringLiteral("CAST(? AS %1[])").arg(pgElementType(types_[c]));
            arrays[c] += QLatin1Char('}');
            chunk.binds << std::move(arrays[c]);
        }
        chunk.with =
            head_ +
            QStringLiteral("SELECT * FROM unnest(%1))").arg(casts.join(QStringLiteral(", ")));
        return true;
    }
    chunk.binds.reserve(chunk.count * width);
    for (qsizetype r = chunk.first; r < chunk.first + chunk.count; ++r)
        fill_(r, chunk.binds);
    // A batch's chunks nearly all have the same number of rows, so the same text.
    if (chunk.count != withCount_) {
        const QString one = QLatin1Char('(') + placeholders(width) + QLatin1Char(')');
        with_.clear();
        with_.reserve(int(chunk.count) * (one.size() + 2) + head_.size() + 8);
        with_ += head_;
        with_ += QLatin1String("VALUES ");
        for (qsizetype r = 0; r < chunk.count; ++r) {
            if (r > 0)
                with_ += QLatin1String(", ");
            with_ += one;
        }
        with_ += QLatin1Char(')');
        withCount_ = chunk.count;
    }
    chunk.with = with_;
    return true;
}

QList<RowChunk> rowChunks(const Db& db, const QList<FieldType>& types,
                          const QList<QVariantList>& rows) {
    RowBatch batch(db, types, rows.size(),
                   [&rows](qsizetype r, QVariantList& out) { out.append(rows[r]); });
    QList<RowChunk> chunks;
    for (RowChunk chunk; batch.next(chunk);)
        chunks.append(chunk);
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

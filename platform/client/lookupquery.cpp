/*
 * Runs a single SELECT with named parameters and hands its rows as text to a record set. The
 * constructor scans the statement, refuses other commands and collects the parameters; callers
 * then fill them through ParamByName and call Open, which binds, executes and copies the whole
 * result before the set is filled. Open does nothing on an active set, so new parameter values
 * take effect only after Close. Errors leave as exceptions: ProgrammingError for a refused
 * statement or unknown parameter name, runtime_error for the database.
 */
#include "platform/client/lookupquery.h"

#include "platform/client/abort.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

namespace eventos::client {

namespace {

constexpr const char* kOwnerProperty = "eventos_lookup_query";

bool isIdentStart(QChar c) {
    return c.isLetter() || c == QLatin1Char('_');
}
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// What a look at the statement outside quotes and comments finds: its words in
// order and the named parameters (":NAME", not the "::" of a cast).
struct Scan {
    QStringList words;
    QStringList spellings; // as written, in order of first appearance
    bool textAfterSemicolon = false;
};

// Works in a single pass that jumps over quotes and comments, so a ":X" or INTO inside them counts
// for nothing. For "SELECT A FROM T WHERE B = :Cd" it yields the words SELECT, A, FROM, T, WHERE,
// B and the spelling Cd.
Scan scanSql(const QString& sql) {
    Scan scan;
    bool semicolonSeen = false;
    const int n = static_cast<int>(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            if (semicolonSeen)
                scan.textAfterSemicolon = true;
            // A doubled quote inside stays inside (SQL's own escape).
            int j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        // A closing semicolon is accepted, and so are blanks, comments or more semicolons after
        // it; other text sets textAfterSemicolon.
        if (c == QLatin1Char(';')) {
            semicolonSeen = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (semicolonSeen)
            scan.textAfterSemicolon = true;
        if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                i += 2; // a type cast
                continue;
            }
            // A colon right after a name character starts no parameter: in "A[LO:HI]" HI is
            // scanned as a plain word.
            if (i + 1 < n && isIdentStart(sql[i + 1]) && (i == 0 || !isIdentChar(sql[i - 1]))) {
                int j = i + 1;
                while (j < n && isIdentChar(sql[j]))
                    ++j;
                const QString spelled = sql.mid(i + 1, j - i - 1);
                if (!scan.spellings.contains(spelled))
                    scan.spellings.append(spelled);
                i = j;
                continue;
            }
            ++i;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            scan.words.append(sql.mid(i, j - i).toUpper());
            i = j;
            continue;
        }
        ++i;
    }
    return scan;
}

QString dbError(const QString& queryName, const QSqlError& error) {
    const QString detail = error.text().trimmed();
    // Both texts go in with one arg call, so a %1 inside the driver's message is not replaced in
    // turn.
    return QStringLiteral("Erro ao consultar o banco de dados (%1)%2")
        .arg(queryName, detail.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + detail);
}

} // namespace

TADOIBQuery::TADOIBQuery(const QString& name, const QStringList& sqlLines,
                         const QList<LookupField>& fields)
    : name_(name), lines_(sqlLines), fields_(fields), set_(name) {
    const Scan scan = scanSql(sql());
    // Lookups only read: one SELECT, nothing after it, and no SELECT ... INTO,
    // which would create a table on PostgreSQL.
    if (scan.words.isEmpty() || scan.words.first() != QLatin1String("SELECT") ||
        scan.textAfterSemicolon || scan.words.contains(QLatin1String("INTO")))
        throw ProgrammingError(
            QStringLiteral("A consulta %1 não é um único comando SELECT.").arg(name_));
    for (const QString& spelled : scan.spellings) {
        // ":CdItem" and ":CDITEM" share the one parameter CDITEM; both spellings are kept because
        // Open binds by the name as written in the statement.
        params_.insert(spelled.toUpper(), Param{});
        spellings_[spelled.toUpper()].append(spelled);
    }
    // A raw address for of() to read back: it holds only while this query lives and stays at the
    // same place in memory.
    set_.setProperty(kOwnerProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
    if (!fields_.isEmpty()) {
        QList<eventos::dataset::FieldDef> defs;
        for (const LookupField& f : fields_) {
            auto def = eventos::dataset::FieldDef::string(f.name, f.width, f.label);
            def.displayWidth = f.displayWidth;
            def.hidden = f.hidden;
            def.required = f.required;
            defs.append(def);
        }
        set_.setFieldDefs(defs);
    }
}

QString TADOIBQuery::sql() const {
    return lines_.join(QLatin1Char('\n'));
}

QStringList TADOIBQuery::paramNames() const {
    return params_.keys();
}

// Matches without regard to case or outer blanks and returns the stored parameter itself, so what
// the caller assigns is what Open binds.
TADOIBQuery::Param& TADOIBQuery::ParamByName(const QString& name) {
    auto it = params_.find(name.trimmed().toUpper());
    if (it == params_.end())
        throw ProgrammingError(
            QStringLiteral("Parâmetro %1 inexistente na consulta %2.").arg(name, name_));
    return it.value();
}

void TADOIBQuery::Close() {
    set_.close();
}

void TADOIBQuery::Open() {
    if (set_.active())
        return;
    // QSqlDatabase::database tries to open a closed connection by itself, so one still closed
    // below means that opening failed, and lastError tells why.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(kLookupConnection));
    if (!db.isValid())
        throw std::runtime_error(
            QStringLiteral("A conexão com o banco de dados de consultas não está disponível.")
                .toStdString());
    if (!db.isOpen())
        throw std::runtime_error(dbError(name_, db.lastError()).toStdString());

    QSqlQuery query(db);
    // Must precede prepare and exec. The rows are read once, front to back, so the driver need not
    // keep them for going back.
    query.setForwardOnly(true);
    if (!query.prepare(sql()))
        throw std::runtime_error(dbError(name_, query.lastError()).toStdString());
    // Values travel as bound parameters, never as part of the statement text.
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        for (const QString& spelled : spellings_.value(it.key()))
            query.bindValue(QLatin1Char(':') + spelled, it.value().value());
    if (!query.exec())
        throw std::runtime_error(dbError(name_, query.lastError()).toStdString());

    const QSqlRecord record = query.record();
    eventos::dataset::DataPacket packet;
    QList<int> columns;
    if (!fields_.isEmpty()) {
        for (const LookupField& f : fields_) {
            // Found by name, so the order of columns in the SELECT may differ from that of
            // fields_.
            const int column = record.indexOf(f.name);
            if (column < 0)
                throw std::runtime_error(QStringLiteral("A consulta %1 não retornou o campo %2.")
                                             .arg(name_, f.name)
                                             .toStdString());
            columns.append(column);
            packet.fields.append({f.name, eventos::dataset::FieldType::String, f.width});
        }
    } else {
        for (int c = 0; c < record.count(); ++c) {
            columns.append(c);
            // 20 is only the starting width; a longer text below widens it, so a 35-character
            // value makes the column 35.
            packet.fields.append(
                {record.fieldName(c).toUpper(), eventos::dataset::FieldType::String, 20});
        }
    }
    while (query.next()) {
        eventos::dataset::Row row;
        row.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = query.value(columns[i]);
            if (v.isNull()) {
                row.append(QVariant());
                continue;
            }
            const QString text = v.toString();
            // Without a field list nothing says how wide a column is: make room.
            if (fields_.isEmpty() && text.size() > packet.fields[i].size)
                packet.fields[i].size = static_cast<int>(text.size());
            row.append(text);
        }
        packet.rows.append(row);
    }
    // next() also returns false on a failed fetch; without this check a broken read would pass for
    // a shorter list.
    if (query.lastError().isValid())
        throw std::runtime_error(dbError(name_, query.lastError()).toStdString());

    if (fields_.isEmpty()) {
        QList<eventos::dataset::FieldDef> defs;
        for (const auto& f : packet.fields)
            defs.append(eventos::dataset::FieldDef::string(f.name, f.size));
        // Definitions already in place stay when the names match in order and the new widths fit:
        // with 35 in place, a width of 30 keeps them and 40 replaces them.
        bool same = defs.size() == set_.fieldDefs().size();
        for (int i = 0; same && i < defs.size(); ++i)
            same = defs[i].name == set_.fieldDefs()[i].name &&
                   defs[i].size <= set_.fieldDefs()[i].size;
        if (!same)
            set_.setFieldDefs(defs);
    }
    // Filled last, so an error thrown above leaves the set without a partial result.
    set_.setData(packet);
}

bool TADOIBQuery::Active() const {
    return set_.active();
}

bool TADOIBQuery::IsEmpty() const {
    return !set_.active() || set_.isEmpty();
}

// Gives nullptr for a null set or one that carries no owner property, so callers can ask it about
// sets that no query filled.
TADOIBQuery* TADOIBQuery::of(const eventos::dataset::DataSet* set) {
    if (!set)
        return nullptr;
    const QVariant owner = set->property(kOwnerProperty);
    return owner.isValid() ? reinterpret_cast<TADOIBQuery*>(owner.value<quintptr>()) : nullptr;
}

} // namespace eventos::client

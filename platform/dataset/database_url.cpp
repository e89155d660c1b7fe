/*
 * Turns the text that names a database into a DatabaseUrl, and such a value back into text for
 * messages. parseDatabaseUrl picks the kind by the prefix, fills the struct while it checks the
 * parts, and leaves through fail at the first thing it cannot accept, so a caller gets either a
 * complete value or nothing plus a Portuguese message. The PostgreSQL messages quote single parts
 * rather than the URL, and the last one drops what stands before the final '@'.
 */
#include "platform/dataset/database_url.h"

#include <QUrl>
#include <QUrlQuery>

namespace eventos::dataset {

namespace {

const char kForms[] = "sqlite:CAMINHO ou postgresql://USUARIO@SERVIDOR:PORTA/BANCO";
const char kPostgresForm[] = "postgresql://USUARIO@SERVIDOR:PORTA/BANCO";

// Common way out for a refused text. error may be null; the caller then learns of the failure from
// the empty result alone.
std::optional<DatabaseUrl> fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return std::nullopt;
}

} // namespace

QString DatabaseUrl::display() const {
    if (kind == Kind::Sqlite)
        return QStringLiteral("sqlite:") + path;
    QString s = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        s += user + QLatin1Char('@');
    // The port is written even when the URL read had none, as 5432.
    s += host + QLatin1Char(':') + QString::number(port) + QLatin1Char('/') + database;
    if (!sslMode.isEmpty())
        s += QStringLiteral("?sslmode=") + sslMode;
    return s;
}

std::optional<DatabaseUrl> parseDatabaseUrl(const QString& text, QString* error,
                                            PasswordInUrl password) {
    // Cleared first, so that a message from an earlier call does not survive a successful one.
    if (error)
        error->clear();
    const QString t = text.trimmed();
    DatabaseUrl url;
    if (t.isEmpty())
        return fail(error,
                    QStringLiteral("Informe o banco de dados: %1.").arg(QLatin1String(kForms)));
    if (t.startsWith(QLatin1String("sqlite:"))) {
        url.kind = DatabaseUrl::Kind::Sqlite;
        url.path = t.mid(7);
        // After the seven characters of the prefix "///abs/path" is left and becomes "/abs/path";
        // a relative "dados.db" has no slashes and stays as it is.
        if (url.path.startsWith(QLatin1String("//"))) // sqlite:///abs/path
            url.path = url.path.mid(2);
        if (url.path.isEmpty())
            return fail(error,
                        QStringLiteral("Informe o arquivo do banco SQLite: sqlite:CAMINHO."));
        return url;
    }
    if (t.startsWith(QLatin1String("postgresql://")) ||
        t.startsWith(QLatin1String("postgres://"))) {
        const QUrl u(t, QUrl::StrictMode);
        // port(5432) answers 5432 when the URL names no port, so the last test refuses an explicit
        // port 0.
        if (!u.isValid() || u.host().isEmpty() || u.port(5432) < 1)
            return fail(error, QStringLiteral("URL do banco PostgreSQL inválida: use %1.")
                                   .arg(QLatin1String(kPostgresForm)));
        if (!u.password().isEmpty() && password == PasswordInUrl::Refused)
            return fail(error, QStringLiteral("A senha do banco não é aceita na linha de comando; "
                                              "use a variável EVENTOS_DB_PASSWORD ou PGPASSWORD, "
                                              "ou o arquivo ~/.pgpass."));
        url.kind = DatabaseUrl::Kind::Postgres;
        url.user = u.userName();
        url.password = u.password();
        url.host = u.host();
        url.port = u.port(5432);
        // The path comes with its slash: "/eventos" gives "eventos". A URL without a path gives an
        // empty name, refused below.
        url.database = u.path().mid(1);
        // A parameter left unread would give the user something else than was
        // asked: "?sslmode=require" ignored meant a clear-text connection.
        static const QStringList kSslModes = {"disable", "allow",     "prefer",
                                              "require", "verify-ca", "verify-full"};
        // When sslmode is given twice, the later value counts. Quoted input is cut to 40
        // characters to keep the message short.
        for (const auto& [key, value] : QUrlQuery(u).queryItems(QUrl::FullyDecoded)) {
            if (key != QLatin1String("sslmode"))
                return fail(error, QStringLiteral("Parâmetro desconhecido na URL do banco "
                                                  "PostgreSQL: \"%1\" (aceito: sslmode).")
                                       .arg(key.left(40)));
            if (!kSslModes.contains(value))
                return fail(error, QStringLiteral("sslmode inválido na URL do banco: \"%1\" "
                                                  "(use %2).")
                                       .arg(value.left(40), kSslModes.join(QStringLiteral(", "))));
            url.sslMode = value;
        }
        if (url.database.isEmpty())
            return fail(error, QStringLiteral("Informe o nome do banco PostgreSQL: %1.")
                                   .arg(QLatin1String(kPostgresForm)));
        if (url.database.contains(QLatin1Char('/')))
            return fail(error, QStringLiteral("O nome do banco PostgreSQL não pode conter \"/\": "
                                              "\"%1\".")
                                   .arg(url.database));
        return url;
    }
    // Whatever precedes an '@' may be a secret.
    return fail(error, QStringLiteral("URL do banco de dados não reconhecida: \"%1\". Use %2.")
                           .arg(t.section(QLatin1Char('@'), -1), QLatin1String(kForms)));
}

} // namespace eventos::dataset

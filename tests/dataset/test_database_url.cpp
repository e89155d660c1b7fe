// Database URLs as the server's --database and the host's settings and command
// line give them: one parser, so both accept the same texts and refuse the
// others with the same Portuguese messages.
#include "platform/dataset/database_url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using eventos::dataset::DatabaseUrl;
using eventos::dataset::parseDatabaseUrl;
using eventos::dataset::PasswordInUrl;

namespace {

struct Case {
    const char* text;
    PasswordInUrl password = PasswordInUrl::Refused;
    // On success:
    DatabaseUrl::Kind kind = DatabaseUrl::Kind::Sqlite;
    const char* path = "";
    const char* user = "";
    const char* host = "";
    int port = 5432;
    const char* database = "";
    const char* secret = "";  // the password taken from the URL
    const char* display = ""; // the URL as messages show it
    const char* sslMode = "";
    // On failure: a part of the message (nullptr: must succeed).
    const char* error = nullptr;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.text;
}

const Case kCases[] = {
    {.text = "sqlite:/var/lib/eventos/eventos.db",
     .path = "/var/lib/eventos/eventos.db",
     .display = "sqlite:/var/lib/eventos/eventos.db"},
    {.text = "sqlite:///abs/eventos.db",
     .path = "/abs/eventos.db",
     .display = "sqlite:/abs/eventos.db"},
    {.text = "sqlite:dados/eventos.db",
     .path = "dados/eventos.db",
     .display = "sqlite:dados/eventos.db"},
    {.text = "sqlite:/tmp/a b.db", .path = "/tmp/a b.db", .display = "sqlite:/tmp/a b.db"},
    // Blanks around the URL (a settings file, a pasted value) do not count.
    {.text = "  sqlite:/a.db\n", .path = "/a.db", .display = "sqlite:/a.db"},
    {.text = "\tpostgresql://ev@db.local:5433/eventos ",
     .kind = DatabaseUrl::Kind::Postgres,
     .user = "ev",
     .host = "db.local",
     .port = 5433,
     .database = "eventos",
     .display = "postgresql://ev@db.local:5433/eventos"},
    {.text = "postgres://db/eventos",
     .kind = DatabaseUrl::Kind::Postgres,
     .host = "db",
     .database = "eventos",
     .display = "postgresql://db:5432/eventos"},
    {.text = "postgresql://ev:secret@db.local:5433/eventos",
     .password = PasswordInUrl::Accepted,
     .kind = DatabaseUrl::Kind::Postgres,
     .user = "ev",
     .host = "db.local",
     .port = 5433,
     .database = "eventos",
     .secret = "secret",
     .display = "postgresql://ev@db.local:5433/eventos"},
    {.text = "postgresql://ev:secret@db.local:5433/eventos",
     .error = "A senha do banco não é aceita na linha de comando"},
    {.text = "", .error = "Informe o banco de dados: sqlite:CAMINHO ou postgresql://"},
    {.text = "   ", .error = "Informe o banco de dados"},
    {.text = "sqlite:", .error = "Informe o arquivo do banco SQLite: sqlite:CAMINHO."},
    {.text = "sqlite://", .error = "Informe o arquivo do banco SQLite"},
    {.text = "postgresql://ev@db:5432/", .error = "Informe o nome do banco PostgreSQL"},
    {.text = "postgresql://ev@db", .error = "Informe o nome do banco PostgreSQL"},
    {.text = "postgresql://ev@db/eventos/outro",
     .error = "O nome do banco PostgreSQL não pode conter \"/\": \"eventos/outro\""},
    {.text = "postgresql://ev@db/eventos%2Foutro", .error = "não pode conter \"/\""},
    {.text = "postgresql:///eventos",
     .error = "URL do banco PostgreSQL inválida: use postgresql://"},
    {.text = "postgresql://ev@db:porta/eventos", .error = "URL do banco PostgreSQL inválida"},
    {.text = "postgresql://ev@db:70000/eventos", .error = "URL do banco PostgreSQL inválida"},
    {.text = "postgresql://ev@db:0/eventos", .error = "URL do banco PostgreSQL inválida"},
    {.text = "mysql://x/y", .error = "URL do banco de dados não reconhecida: \"mysql://x/y\""},
    // What precedes an '@' may be a password: it is not repeated.
    {.text = "mysql://ev:secret@x/y", .error = "não reconhecida: \"x/y\""},
    {.text = "SQLite:/a.db", .error = "URL do banco de dados não reconhecida"},
    // libpq's sslmode is honoured, and shown; any other parameter is refused
    // rather than left unread.
    {.text = "postgresql://ev@db/eventos?sslmode=require",
     .kind = DatabaseUrl::Kind::Postgres,
     .user = "ev",
     .host = "db",
     .database = "eventos",
     .display = "postgresql://ev@db:5432/eventos?sslmode=require",
     .sslMode = "require"},
    {.text = "postgresql://ev@db/eventos?sslmode=verify-full",
     .kind = DatabaseUrl::Kind::Postgres,
     .user = "ev",
     .host = "db",
     .database = "eventos",
     .display = "postgresql://ev@db:5432/eventos?sslmode=verify-full",
     .sslMode = "verify-full"},
    {.text = "postgresql://ev@db/eventos?sslmode=sempre",
     .error = "sslmode inválido na URL do banco: \"sempre\""},
    {.text = "postgresql://ev@db/eventos?ssl=true",
     .error = "Parâmetro desconhecido na URL do banco PostgreSQL: \"ssl\""},
};

class DatabaseUrlTable : public ::testing::TestWithParam<Case> {};

TEST_P(DatabaseUrlTable, ParsesOrExplains) {
    const Case& c = GetParam();
    QString error = QStringLiteral("left over");
    const auto url = parseDatabaseUrl(QString::fromUtf8(c.text), &error, c.password);
    if (c.error) {
        ASSERT_FALSE(url.has_value()) << c.text;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << error.toStdString();
        EXPECT_FALSE(error.contains(QStringLiteral("secret"))) << error.toStdString();
        return;
    }
    ASSERT_TRUE(url.has_value()) << error.toStdString();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(c.kind, url->kind);
    EXPECT_EQ(QString::fromUtf8(c.path), url->path);
    EXPECT_EQ(QString::fromUtf8(c.user), url->user);
    EXPECT_EQ(QString::fromUtf8(c.host), url->host);
    EXPECT_EQ(c.port, url->port);
    EXPECT_EQ(QString::fromUtf8(c.database), url->database);
    EXPECT_EQ(QString::fromUtf8(c.secret), url->password);
    EXPECT_EQ(QString::fromUtf8(c.display), url->display());
    EXPECT_EQ(QString::fromUtf8(c.sslMode), url->sslMode);
}

INSTANTIATE_TEST_SUITE_P(Cases, DatabaseUrlTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(DatabaseUrl, ErrorPointerMayBeNull) {
    EXPECT_FALSE(parseDatabaseUrl(QStringLiteral("mysql://x"), nullptr).has_value());
    EXPECT_TRUE(parseDatabaseUrl(QStringLiteral("sqlite:/a.db"), nullptr).has_value());
}

} // namespace

#pragma once
// Where a database is: "sqlite:PATH" or "postgresql://USER@HOST:PORT/DB" (user
// and port optional, "?sslmode=require" and the other modes of libpq after it). The server's
// --database and the host's lookup connection read the same texts with this one parser and answer
// with the same messages. QtCore only.
#include <QString>

#include <optional>

namespace eventos::dataset {

struct DatabaseUrl {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    QString path; // SQLite file
    QString user, host, database;
    int port = 5432;
    // libpq's sslmode from "?sslmode=..." (disable, allow, prefer, require,
    // verify-ca, verify-full); empty: libpq's default.
    QString sslMode;
    // Only ever filled when the caller accepts a password inside the URL (the
    // host's settings file, which other users cannot read).
    QString password;

    // The URL again without any password, fit for messages.
    QString display() const;
};

// A command line is visible to every user of the machine (ps, /proc), so a
// URL read from one must not carry the password.
enum class PasswordInUrl { Refused, Accepted };

// Parses a database URL, blanks around it ignored. On failure returns nothing
// and sets *error to a Portuguese text that never repeats a password.
std::optional<DatabaseUrl> parseDatabaseUrl(const QString& text, QString* error,
                                            PasswordInUrl password = PasswordInUrl::Refused);

} // namespace eventos::dataset

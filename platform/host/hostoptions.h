#pragma once
// The host's configuration: the settings file (~/.config/eventos/eventos.ini),
// then the environment, then the command line, each overriding the one before.
// Secrets (database password, access token) are never taken from the command
// line, because it is visible to every user of the machine (ps, /proc).
#include "platform/client/session.h"
#include "platform/dataset/database_url.h"

#include <QProcessEnvironment>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace eventos::host {

struct HostOptions {
    QString serverHost = QStringLiteral("127.0.0.1");
    int serverPort = 8300; // the server's own default
    // Every server in order, the first being serverHost:serverPort; the calls
    // move to the next when one cannot be reached.
    QList<client::ServerAddress> servers;
    QString operatorCode; // defaults to the login name
    QString codeMask;     // product-tree code mask, DBPict(0)
    QString databaseUrl;  // dataset::parseDatabaseUrl; defaults to the embedded SQLite file
    QString databasePassword;
    QString accessToken;
    QStringList openCodes; // screens opened at start, in order
    QString screenshotFile;
    // --pdf FILE --budget BRANCH/NUMBER: the budget's PDF written without a window.
    QString pdfFile;
    QString pdfBranch;
    QString pdfNumber;
    bool showHelp = false;
    bool showVersion = false;
};

struct OptionsResult {
    HostOptions options;
    QString error; // Portuguese; empty when the options are usable
    QString helpText;
    bool ok() const { return error.isEmpty(); }
};

// The embedded database of `make run`: $XDG_DATA_HOME/eventos/eventos.db
// (~/.local/share when unset).
QString defaultDatabasePath(const QProcessEnvironment& env);

// Resolves the options. arguments[0] is the program name, as in argv.
// Environment: EVENTOS_TOKEN (access token), EVENTOS_DB_PASSWORD or PGPASSWORD
// (database password; libpq also reads ~/.pgpass when none is given).
OptionsResult resolveOptions(QSettings& settings, const QStringList& arguments,
                             const QProcessEnvironment& env);

// True when the settings file holds a password or a token and other users of
// the machine may read it (the host then warns; ssh and libpq's ~/.pgpass ask
// for the same).
bool settingsExposeSecrets(QSettings& settings);

// True for 127.0.0.0/8, ::1 and "localhost".
bool isLoopbackHost(const QString& host);

// Hands the server address, operator, code mask and token to the client library.
void applyToSession(const HostOptions& options);

} // namespace eventos::host

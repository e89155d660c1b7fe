/*
 * Settles the start-up options of the program from four sources, later ones usually winning:
 * built-in defaults, the settings file, environment variables and the command line. resolveOptions
 * does the merging and hands server lists and budget numbers to small parsers that fill their
 * outputs only on success. A failure travels as a Portuguese text in the result's error, beside
 * options that may be only partly filled, so the error must be looked at before the options are
 * used. applyToSession then copies the session's share of them into the client module.
 */
#include "platform/host/hostoptions.h"

#include "platform/client/session.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QHostAddress>

#include <pwd.h>
#include <unistd.h>

namespace eventos::host {

namespace {

// "HOST:PORT", "[::1]:PORT"; false with a Portuguese text when malformed.
bool parseServer(const QString& text, QString* host, int* port, QString* error) {
    // The last colon separates the port, so the colons inside a bracketed IPv6 address stay with
    // the host: "[::1]:8080" splits at index 5 into "[::1]" and "8080".
    const QString t = text.trimmed();
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    // Refuses a text with no colon (-1), with nothing before it (":80") and with nothing after it
    // ("app:").
    if (colon <= 0 || colon == t.size() - 1) {
        *error = QStringLiteral("Endereço do servidor inválido: \"%1\" (use HOST:PORTA).").arg(t);
        return false;
    }
    // The brackets only delimit the address in the text; the host is stored without them, as
    // "::1".
    QString h = t.left(colon);
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const int p = t.mid(colon + 1).toInt(&ok);
    if (!ok || p < 1 || p > 65535) {
        *error = QStringLiteral("Porta do servidor inválida: \"%1\".").arg(t.mid(colon + 1));
        return false;
    }
    if (h.isEmpty() || h.contains(QLatin1Char('/'))) {
        *error = QStringLiteral("Endereço do servidor inválido: \"%1\" (use HOST:PORTA).").arg(t);
        return false;
    }
    *host = h;
    *port = p;
    return true;
}

// "HOST:PORT,HOST:PORT,..." in order.
bool parseServerList(const QString& text, QList<client::ServerAddress>* servers, QString* error) {
    // Collected in a local list, so one bad entry leaves the caller's list as it was.
    QList<client::ServerAddress> list;
    // Empty parts are kept by the split and then refused by parseServer, so "app:80," and an empty
    // text are errors, not shorter lists.
    for (const QString& part : text.split(QLatin1Char(','))) {
        client::ServerAddress a;
        if (!parseServer(part, &a.host, &a.port, error))
            return false;
        list << a;
    }
    *servers = list;
    return true;
}

// "FILIAL/NUMERO": a branch code and a budget number, letters and digits only.
bool parseBudget(const QString& text, QString* branch, QString* number, QString* error) {
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    // isLetterOrNumber accepts accented letters and foreign digits too; the limit of 127 narrows
    // it to ASCII.
    auto plain = [](const QString& s) {
        if (s.isEmpty())
            return false;
        for (const QChar c : s)
            if (!c.isLetterOrNumber() || c.unicode() > 127)
                return false;
        return true;
    };
    // The size test comes first because parts[1] exists only when there is a slash. Blanks around
    // either part are tolerated, and nothing is zero-padded: "1/25" gives branch "1" and number
    // "25".
    if (parts.size() != 2 || !plain(parts[0].trimmed()) || !plain(parts[1].trimmed()) ||
        parts[0].trimmed().size() > 4 || parts[1].trimmed().size() > 10) {
        *error = text.trimmed().isEmpty()
                     ? QStringLiteral("--pdf pede o orçamento: --budget FILIAL/NUMERO.")
                     : QStringLiteral("Orçamento inválido: \"%1\" (use FILIAL/NUMERO, ex.: "
                                      "0001/0000000001).")
                           .arg(text.trimmed());
        return false;
    }
    *branch = parts[0].trimmed();
    *number = parts[1].trimmed();
    return true;
}

// Tries USER, then LOGNAME, then the system's account database, and falls back to the numeric id,
// so the result is not empty even without a login environment.
QString loginName(const QProcessEnvironment& env) {
    QString name = env.value(QStringLiteral("USER")).trimmed();
    if (name.isEmpty())
        name = env.value(QStringLiteral("LOGNAME")).trimmed();
    if (name.isEmpty()) {
        // Started without a login (a service, "env -i"): the account the
        // program runs as, and its number when the system has no name for it.
        const uid_t uid = geteuid();
        // getpwuid returns a pointer into storage that a later call may overwrite, so the name is
        // copied into a QString at once.
        if (const passwd* pw = getpwuid(uid); pw && pw->pw_name && *pw->pw_name)
            name = QString::fromLocal8Bit(pw->pw_name);
        else
            name = QString::number(uid);
    }
    // The operator code of a budget holds at most 12 characters.
    return name.left(12);
}

} // namespace

// With HOME=/home/ana and no XDG_DATA_HOME this gives /home/ana/.local/share/eventos/eventos.db.
// It only builds the path; no directory is created.
QString defaultDatabasePath(const QProcessEnvironment& env) {
    QString base = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (base.isEmpty())
        base =
            env.value(QStringLiteral("HOME"), QDir::homePath()) + QStringLiteral("/.local/share");
    return base + QStringLiteral("/eventos/eventos.db");
}

// True when the file holds a token or a database password and its group or other users may read
// it. Only those two keys are looked at.
bool settingsExposeSecrets(QSettings& settings) {
    const bool secrets = !settings.value(QStringLiteral("server/token")).toString().isEmpty() ||
                         !settings.value(QStringLiteral("database/password")).toString().isEmpty();
    if (!secrets)
        return false;
    // A file that does not exist has no permission bits set, which gives false.
    const QFileDevice::Permissions p = QFile::permissions(settings.fileName());
    return p & (QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

bool isLoopbackHost(const QString& host) {
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// The steps depend on their order, since each source overwrites or completes what the earlier ones
// left. The first error ends the work.
OptionsResult resolveOptions(QSettings& settings, const QStringList& arguments,
                             const QProcessEnvironment& env) {
    OptionsResult r;
    HostOptions& o = r.options;

    // 1. Defaults, then the settings file.
    o.operatorCode = loginName(env);
    o.databaseUrl = QStringLiteral("sqlite:") + defaultDatabasePath(env);
    if (settings.contains(QStringLiteral("server/host")))
        o.serverHost = settings.value(QStringLiteral("server/host")).toString().trimmed();
    // Tested with contains so that a missing key keeps the default port, while a present but
    // unreadable one is an error.
    if (settings.contains(QStringLiteral("server/port"))) {
        bool ok = false;
        const int p = settings.value(QStringLiteral("server/port")).toInt(&ok);
        if (!ok || p < 1 || p > 65535) {
            r.error =
                QStringLiteral("Porta do servidor inválida no arquivo de configuração: \"%1\".")
                    .arg(settings.value(QStringLiteral("server/port")).toString());
            return r;
        }
        o.serverPort = p;
    }
    if (settings.contains(QStringLiteral("server/servers"))) {
        // An unquoted list with commas reads as a list of texts.
        const QVariant v = settings.value(QStringLiteral("server/servers"));
        const QString text = v.typeId() == QMetaType::QStringList
                                 ? v.toStringList().join(QLatin1Char(','))
                                 : v.toString();
        // The parser's own message lands in r.error and is then wrapped, so the user learns that
        // the bad entry is in the settings file.
        if (!parseServerList(text, &o.servers, &r.error)) {
            r.error = QStringLiteral("Lista de servidores inválida no arquivo de configuração: %1")
                          .arg(r.error);
            return r;
        }
    }
    o.accessToken = settings.value(QStringLiteral("server/token")).toString();
    // The login name serves as the fallback for a missing key. A key present but blank still
    // yields an empty code, which is replaced after the command line is read.
    o.operatorCode =
        settings.value(QStringLiteral("session/operator"), o.operatorCode).toString().trimmed();
    o.codeMask = settings.value(QStringLiteral("session/code_mask"), o.codeMask).toString();
    o.databaseUrl = settings.value(QStringLiteral("database/url"), o.databaseUrl).toString();
    o.databasePassword = settings.value(QStringLiteral("database/password")).toString();

    // 2. The environment.
    if (env.contains(QStringLiteral("EVENTOS_TOKEN")))
        o.accessToken = env.value(QStringLiteral("EVENTOS_TOKEN"));
    // The same variables as the server's, so one environment serves both.
    if (o.databasePassword.isEmpty())
        o.databasePassword = env.value(QStringLiteral("EVENTOS_DB_PASSWORD"));
    // Passwords go the other way round from the token: the settings file wins, then
    // EVENTOS_DB_PASSWORD, then PostgreSQL's usual PGPASSWORD. EVENTOS_TOKEN, when set, replaces
    // the token from the file.
    if (o.databasePassword.isEmpty())
        o.databasePassword = env.value(QStringLiteral("PGPASSWORD"));

    // 3. The command line.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Eventos — Lançamento do Orçamento Padrão"));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Mostra esta ajuda."));
    const QCommandLineOption server(
        QStringLiteral("server"),
        QStringLiteral("Servidor de aplicação; vários separados por vírgula, usados na ordem "
                       "quando um não responde."),
        QStringLiteral("HOST:PORTA[,HOST:PORTA...]"));
    const QCommandLineOption oper(QStringLiteral("operator"), QStringLiteral("Código do operador."),
                                  QStringLiteral("CODIGO"));
    const QCommandLineOption mask(QStringLiteral("code-mask"),
                                  QStringLiteral("Máscara do código de produto."),
                                  QStringLiteral("MASCARA"));
    const QCommandLineOption db(
        QStringLiteral("database"),
        QStringLiteral("Banco das consultas: sqlite:CAMINHO ou "
                       "postgresql://USUARIO@SERVIDOR:PORTA/BANCO "
                       "(senha só por variável de ambiente ou configuração)."),
        QStringLiteral("URL"));
    const QCommandLineOption open(QStringLiteral("open"),
                                  QStringLiteral("Abre a tela ao iniciar (ex.: ORE03300)."),
                                  QStringLiteral("CODIGO"));
    const QCommandLineOption shot(QStringLiteral("screenshot"),
                                  QStringLiteral("Salva a imagem da janela principal e termina."),
                                  QStringLiteral("ARQUIVO"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Mostra a versão."));
    const QCommandLineOption pdf(
        QStringLiteral("pdf"),
        QStringLiteral("Grava o orçamento de --budget em PDF e termina, sem janela."),
        QStringLiteral("ARQUIVO"));
    const QCommandLineOption budget(QStringLiteral("budget"),
                                    QStringLiteral("O orçamento do --pdf (ex.: 0001/0000000001)."),
                                    QStringLiteral("FILIAL/NUMERO"));
    parser.addOptions({help, version, server, oper, mask, db, open, shot, pdf, budget});
    // The parser writes its own headings in English; the office reads Portuguese.
    r.helpText = parser.helpText();
    r.helpText.replace(QStringLiteral("Usage:"), QStringLiteral("Uso:"));
    r.helpText.replace(QStringLiteral(" [options]"), QStringLiteral(" [opções]"));
    // The line breaks around the word tie the replacement to the heading, so the same word inside
    // a description would stay.
    r.helpText.replace(QStringLiteral("\nOptions:\n"), QStringLiteral("\nOpções:\n"));
    // parse reports failure through its return value, where process would print a message and end
    // the program itself.
    if (!parser.parse(arguments)) {
        // With no unknown name to show, the failure is taken as an option given without its value.
        const QStringList unknown = parser.unknownOptionNames();
        r.error = unknown.isEmpty()
                      ? QStringLiteral("Falta o valor de uma opção (%1).").arg(parser.errorText())
                      : QStringLiteral("Opção não reconhecida: --%1. Use --help para ver as "
                                       "opções.")
                            .arg(unknown.constFirst());
        return r;
    }
    if (!parser.positionalArguments().isEmpty()) {
        r.error = QStringLiteral("Argumento não reconhecido: \"%1\".")
                      .arg(parser.positionalArguments().constFirst());
        return r;
    }
    // Help and version are only recorded; the remaining checks still run and the caller acts on
    // the flags.
    o.showHelp = parser.isSet(help);
    o.showVersion = parser.isSet(version);
    // A list given here replaces the one from the settings file; the two are not joined.
    if (parser.isSet(server) && !parseServerList(parser.value(server), &o.servers, &r.error))
        return r;
    // From here on the list has at least one entry: without any list, the single host and port
    // become it.
    if (o.servers.isEmpty())
        o.servers = {{o.serverHost, o.serverPort}};
    // The single host and port mirror the first server, so a list overrides server/host and
    // server/port.
    o.serverHost = o.servers.constFirst().host;
    o.serverPort = o.servers.constFirst().port;
    if (parser.isSet(oper))
        o.operatorCode = parser.value(oper).trimmed();
    // Every stored budget names its operator: an empty one is the login's.
    if (o.operatorCode.isEmpty())
        o.operatorCode = loginName(env);
    if (parser.isSet(mask))
        o.codeMask = parser.value(mask);
    if (parser.isSet(db)) {
        // Checked without PasswordInUrl::Accepted, unlike the final check, which also admits a URL
        // from the settings file.
        if (!dataset::parseDatabaseUrl(parser.value(db), &r.error))
            return r;
        o.databaseUrl = parser.value(db).trimmed();
    }
    // The option may be repeated; its values keep the order given.
    o.openCodes = parser.values(open);
    o.screenshotFile = parser.value(shot);
    // Either option leads here, so --budget alone is refused, and --pdf alone fails in
    // parseBudget, which receives an empty text.
    if (parser.isSet(pdf) || parser.isSet(budget)) {
        if (!parser.isSet(pdf) || parser.value(pdf).trimmed().isEmpty()) {
            r.error = QStringLiteral("--budget só vale com --pdf ARQUIVO.");
            return r;
        }
        if (!parseBudget(parser.value(budget), &o.pdfBranch, &o.pdfNumber, &r.error))
            return r;
        o.pdfFile = parser.value(pdf).trimmed();
    }

    // A blank server/host in the settings gets this far, since parseServer refuses empty hosts.
    if (o.serverHost.isEmpty()) {
        r.error = QStringLiteral("Endereço do servidor vazio.");
        return r;
    }
    // The settings file may hold a password in its URL: other users cannot read
    // it (settingsExposeSecrets warns when they can).
    dataset::parseDatabaseUrl(o.databaseUrl, &r.error, dataset::PasswordInUrl::Accepted);
    // Returned whatever the last check found: a bad database URL shows only in r.error.
    return r;
}

// Meant for options that resolved without error, as nothing is checked again here. The database,
// PDF and screenshot options are not passed on.
void applyToSession(const HostOptions& options) {
    client::setWebURL(options.serverHost);
    client::setWebPort(options.serverPort);
    // Options not built by resolveOptions may have no list; the session's servers are then left
    // alone.
    if (!options.servers.isEmpty())
        client::setWebServers(options.servers);
    client::setOperador(options.operatorCode);
    client::setDBPict(0, options.codeMask);
    client::setAccessToken(options.accessToken);
}

} // namespace eventos::host

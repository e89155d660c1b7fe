// The host's configuration: settings file < environment < command line, and
// the secrets that the command line must not carry.
#include "platform/client/session.h"
#include "platform/host/hostoptions.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

using eventos::host::HostOptions;
using eventos::host::resolveOptions;

namespace {

struct Env {
    QStringList vars; // "NAME=value"
    QProcessEnvironment get() const {
        QProcessEnvironment e;
        e.insert(QStringLiteral("HOME"), QStringLiteral("/home/ana"));
        e.insert(QStringLiteral("USER"), QStringLiteral("ana"));
        for (const QString& v : vars)
            e.insert(v.section(QLatin1Char('='), 0, 0), v.section(QLatin1Char('='), 1));
        return e;
    }
};

struct Case {
    const char* name;
    const char* ini = ""; // settings file text
    QStringList env{};
    QStringList args{}; // after the program name
    // Expected; nullptr (0 for the port) where the case does not care.
    const char* host = nullptr;
    int port = 0;
    const char* operatorCode = nullptr;
    const char* mask = nullptr;
    const char* database = nullptr;
    const char* token = nullptr;
    const char* password = nullptr;
    const char* servers = nullptr;       // the whole list, "host:port,host:port"
    const char* errorContains = nullptr; // nullptr: must succeed
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const Case kCases[] = {
    {.name = "defaults",
     .host = "127.0.0.1",
     .port = 8300,
     .operatorCode = "ana",
     .mask = "",
     .database = "sqlite:/home/ana/.local/share/eventos/eventos.db",
     .token = "",
     .password = ""},
    {.name = "xdg data home moves the embedded database",
     .env = {"XDG_DATA_HOME=/dados"},
     .database = "sqlite:/dados/eventos/eventos.db"},
    {.name = "settings file",
     .ini = "[server]\nhost=srv.local\nport=9100\ntoken=abc\n[session]\noperator=OP01\n"
            "code_mask=99.99.999\n[database]\nurl=postgresql://ev@db.local:5433/eventos\n"
            "password=pw1\n",
     .host = "srv.local",
     .port = 9100,
     .operatorCode = "OP01",
     .mask = "99.99.999",
     .database = "postgresql://ev@db.local:5433/eventos",
     .token = "abc",
     .password = "pw1",
     .servers = "srv.local:9100"},
    {.name = "settings URL may carry the password",
     .ini = "[database]\nurl=postgresql://ev:pw2@db.local/eventos\n",
     .database = "postgresql://ev:pw2@db.local/eventos"},
    {.name = "command line over settings",
     .ini = "[server]\nhost=srv.local\nport=9100\n[session]\noperator=OP01\ncode_mask=9.9\n"
            "[database]\nurl=sqlite:/a.db\n",
     .args = {"--server", "10.0.0.5:7000", "--operator", "OP02", "--code-mask", "99-99",
              "--database", "sqlite:/b.db"},
     .host = "10.0.0.5",
     .port = 7000,
     .operatorCode = "OP02",
     .mask = "99-99",
     .database = "sqlite:/b.db"},
    {.name = "server list on the command line",
     .args = {"--server", "app1.local:8300, app2.local:8301,[::1]:8302"},
     .host = "app1.local",
     .port = 8300,
     .servers = "app1.local:8300,app2.local:8301,[::1]:8302"},
    {.name = "server list in the settings, over host and port",
     .ini = "[server]\nhost=srv.local\nport=9100\nservers=app1.local:8300,app2.local:8300\n",
     .host = "app1.local",
     .port = 8300,
     .servers = "app1.local:8300,app2.local:8300"},
    {.name = "command line list over the settings list",
     .ini = "[server]\nservers=app1.local:8300,app2.local:8300\n",
     .args = {"--server", "app3.local:9000"},
     .host = "app3.local",
     .servers = "app3.local:9000"},
    {.name = "empty entry in a server list",
     .args = {"--server", "app1.local:8300,,app2.local:8300"},
     .errorContains = "Endereço do servidor inválido: \"\""},
    {.name = "bad port in a server list",
     .args = {"--server", "app1.local:8300,app2.local:0"},
     .errorContains = "Porta do servidor inválida: \"0\""},
    {.name = "bad server list in the settings",
     .ini = "[server]\nservers=app1.local:8300,app2.local\n",
     .errorContains = "Lista de servidores inválida no arquivo de configuração"},
    {.name = "environment token over settings token",
     .ini = "[server]\ntoken=from-file\n",
     .env = {"EVENTOS_TOKEN=from-env"},
     .token = "from-env"},
    {.name = "PGPASSWORD when the settings have none",
     .env = {"PGPASSWORD=pg-env"},
     .password = "pg-env"},
    {.name = "EVENTOS_DB_PASSWORD over PGPASSWORD",
     .env = {"PGPASSWORD=pg-env", "EVENTOS_DB_PASSWORD=ev-env"},
     .password = "ev-env"},
    {.name = "settings password over PGPASSWORD",
     .ini = "[database]\npassword=pw-file\n",
     .env = {"PGPASSWORD=pg-env"},
     .password = "pw-file"},
    {.name = "IPv6 server address",
     .args = {"--server", "[::1]:8443"},
     .host = "::1",
     .port = 8443},
    {.name = "password on the command line refused",
     .args = {"--database", "postgresql://ev:secret@db:5432/eventos"},
     .errorContains = "senha do banco não é aceita na linha de comando"},
    {.name = "no token option on the command line",
     .args = {"--token", "x"},
     .errorContains = "token"},
    {.name = "server without port",
     .args = {"--server", "srv"},
     .errorContains = "Endereço do servidor inválido"},
    {.name = "server port out of range",
     .args = {"--server", "srv:70000"},
     .errorContains = "Porta do servidor inválida"},
    {.name = "bad port in the settings",
     .ini = "[server]\nport=abc\n",
     .errorContains = "arquivo de configuração"},
    {.name = "unknown database kind",
     .args = {"--database", "mysql://x/y"},
     .errorContains = "URL do banco de dados não reconhecida"},
    {.name = "unknown database kind in the settings",
     .ini = "[database]\nurl=mysql://x/y\n",
     .errorContains = "URL do banco de dados não reconhecida"},
    {.name = "postgres URL without database",
     .args = {"--database", "postgresql://ev@db:5432/"},
     .errorContains = "Informe o nome do banco"},
    {.name = "stray argument", .args = {"ORE03300"}, .errorContains = "Argumento não reconhecido"},
};

class HostOptionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(HostOptionsTest, ResolvesInOrder) {
    const Case& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eventos.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
    }
    QSettings settings(path, QSettings::IniFormat);
    QStringList args{QStringLiteral("eventos")};
    args += c.args;
    const auto r = resolveOptions(settings, args, Env{c.env}.get());
    if (c.errorContains) {
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.errorContains))) << r.error.toStdString();
        // A refused secret is never echoed back.
        EXPECT_FALSE(r.error.contains(QStringLiteral("secret")));
        return;
    }
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    const HostOptions& o = r.options;
    if (c.host) {
        EXPECT_EQ(QString::fromUtf8(c.host), o.serverHost);
    }
    if (c.port) {
        EXPECT_EQ(c.port, o.serverPort);
    }
    if (c.operatorCode) {
        EXPECT_EQ(QString::fromUtf8(c.operatorCode), o.operatorCode);
    }
    if (c.mask) {
        EXPECT_EQ(QString::fromUtf8(c.mask), o.codeMask);
    }
    if (c.database) {
        EXPECT_EQ(QString::fromUtf8(c.database), o.databaseUrl);
    }
    if (c.token) {
        EXPECT_EQ(QString::fromUtf8(c.token), o.accessToken);
    }
    if (c.password) {
        EXPECT_EQ(QString::fromUtf8(c.password), o.databasePassword);
    }
    if (c.servers) {
        QStringList all;
        for (const auto& a : o.servers)
            all << a.text();
        EXPECT_EQ(QString::fromUtf8(c.servers), all.join(QLatin1Char(',')));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostOptionsTest, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(HostOptions, OpenAndScreenshotAreCollected) {
    QSettings settings(QTemporaryDir().filePath(QStringLiteral("none.ini")), QSettings::IniFormat);
    const auto r = resolveOptions(settings,
                                  {QStringLiteral("eventos"), QStringLiteral("--open"),
                                   QStringLiteral("ORE03300"), QStringLiteral("--open"),
                                   QStringLiteral("ORE03302"), QStringLiteral("--screenshot"),
                                   QStringLiteral("/tmp/x.png")},
                                  Env{}.get());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ((QStringList{QStringLiteral("ORE03300"), QStringLiteral("ORE03302")}),
              r.options.openCodes);
    EXPECT_EQ(QStringLiteral("/tmp/x.png"), r.options.screenshotFile);
}

TEST(HostOptions, PdfTakesABudgetAsBranchSlashNumber) {
    struct {
        QStringList args;
        const char* branch; // nullptr: refused
        const char* number;
        const char* error;
    } cases[] = {
        {{"--pdf", "o.pdf", "--budget", "0001/0000000001"}, "0001", "0000000001", ""},
        {{"--pdf=o.pdf", "--budget= 1/7 "}, "1", "7", ""},
        {{"--pdf", "o.pdf"}, nullptr, nullptr, "--pdf pede o orçamento"},
        {{"--budget", "1/1"}, nullptr, nullptr, "--budget só vale com --pdf"},
        {{"--pdf", "o.pdf", "--budget", "0001"}, nullptr, nullptr, "Orçamento inválido"},
        {{"--pdf", "o.pdf", "--budget", "1/2/3"}, nullptr, nullptr, "Orçamento inválido"},
        {{"--pdf", "o.pdf", "--budget", "1/../x"}, nullptr, nullptr, "Orçamento inválido"},
        {{"--pdf", "o.pdf", "--budget", "00001/1"}, nullptr, nullptr, "Orçamento inválido"},
    };
    for (const auto& c : cases) {
        QSettings settings(QTemporaryDir().filePath(QStringLiteral("none.ini")),
                           QSettings::IniFormat);
        const auto r =
            resolveOptions(settings, QStringList{QStringLiteral("eventos")} + c.args, Env{}.get());
        const std::string what = c.args.join(' ').toStdString();
        if (!c.branch) {
            EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << what << ": "
                                                                       << r.error.toStdString();
            continue;
        }
        ASSERT_TRUE(r.ok()) << what << ": " << r.error.toStdString();
        EXPECT_EQ(QStringLiteral("o.pdf"), r.options.pdfFile) << what;
        EXPECT_EQ(QString::fromLatin1(c.branch), r.options.pdfBranch) << what;
        EXPECT_EQ(QString::fromLatin1(c.number), r.options.pdfNumber) << what;
    }
}

TEST(HostOptions, OperatorDefaultsToTheLoginNameCutToTheCodeWidth) {
    QSettings settings(QTemporaryDir().filePath(QStringLiteral("none.ini")), QSettings::IniFormat);
    const auto r = resolveOptions(settings, {QStringLiteral("eventos")},
                                  Env{{QStringLiteral("USER=maria_aparecida_souza")}}.get());
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(QStringLiteral("maria_aparec"), r.options.operatorCode);
}

// Stored budgets carry the operator: without USER and LOGNAME (a service, a
// cron job, "env -i") it is the system account's name, never empty; so is an
// operator left empty in the settings or on the command line.
TEST(HostOptions, OperatorWithoutLoginVariablesIsTheSystemAccount) {
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    ASSERT_TRUE(id.waitForFinished(5000));
    const QString account = QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed().left(12);
    ASSERT_FALSE(account.isEmpty());
    struct {
        const char* name;
        const char* ini;
        QStringList args;
    } cases[] = {
        {"no variables", "", {}},
        {"empty in the settings", "[session]\noperator=\n", {}},
        {"empty on the command line", "", {QStringLiteral("--operator"), QStringLiteral(" ")}},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("eventos.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.ini);
        f.close();
        QSettings settings(ini, QSettings::IniFormat);
        QProcessEnvironment env;
        env.insert(QStringLiteral("HOME"), QStringLiteral("/home/ana"));
        const auto r =
            resolveOptions(settings, QStringList{QStringLiteral("eventos")} + c.args, env);
        ASSERT_TRUE(r.ok()) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(account, r.options.operatorCode) << c.name;
    }
}

TEST(HostOptions, AppliedToTheClientSession) {
    HostOptions o;
    o.serverHost = QStringLiteral("10.1.2.3");
    o.serverPort = 9001;
    o.operatorCode = QStringLiteral("OP7");
    o.codeMask = QStringLiteral("99.999");
    o.accessToken = QStringLiteral("tok");
    eventos::host::applyToSession(o);
    EXPECT_EQ(QStringLiteral("10.1.2.3"), eventos::client::WebURL());
    EXPECT_EQ(9001, eventos::client::WebPort());
    EXPECT_EQ(QStringLiteral("OP7"), eventos::client::Operador());
    EXPECT_EQ(QStringLiteral("99.999"), eventos::client::DBPict(0));
    EXPECT_EQ(QStringLiteral("tok"), eventos::client::AccessToken());
    const QList<eventos::client::ServerAddress> one{{QStringLiteral("10.1.2.3"), 9001}};
    EXPECT_EQ(one, eventos::client::WebServers());

    o.servers = {{QStringLiteral("10.1.2.3"), 9001}, {QStringLiteral("10.1.2.4"), 9002}};
    eventos::host::applyToSession(o);
    EXPECT_EQ(o.servers, eventos::client::WebServers());
    // Setting one address again leaves that one alone.
    eventos::client::setWebPort(9005);
    const QList<eventos::client::ServerAddress> single{{QStringLiteral("10.1.2.3"), 9005}};
    EXPECT_EQ(single, eventos::client::WebServers());
}

struct LoopbackCase {
    const char* host;
    bool loopback;
};

TEST(HostOptions, LoopbackHosts) {
    const LoopbackCase cases[] = {{"127.0.0.1", true}, {"127.1.2.3", true}, {"::1", true},
                                  {"localhost", true}, {"10.0.0.1", false}, {"srv.local", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.loopback, eventos::host::isLoopbackHost(QString::fromLatin1(c.host))) << c.host;
}

} // namespace

namespace {

struct ExposureCase {
    const char* ini;
    QFileDevice::Permissions permissions;
    bool exposed;
};

TEST(HostOptions, SettingsWithSecretsReadableByOthersAreFlagged) {
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const ExposureCase cases[] = {
        {"[server]\ntoken=t\n", owner, false},
        {"[server]\ntoken=t\n", owner | QFileDevice::ReadGroup, true},
        {"[database]\npassword=p\n", owner | QFileDevice::ReadOther, true},
        {"[server]\nhost=srv\n", owner | QFileDevice::ReadGroup | QFileDevice::ReadOther, false},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eventos.ini"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.ini);
        }
        ASSERT_TRUE(QFile::setPermissions(path, c.permissions));
        QSettings settings(path, QSettings::IniFormat);
        EXPECT_EQ(c.exposed, eventos::host::settingsExposeSecrets(settings)) << c.ini;
    }
}

} // namespace

// The server's command line, read by the built program: a bad value ends it at
// once with status 2 and a Portuguese reason on stderr, before it opens the
// database or a port; good values start it.
#include "tests/server/server_process.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <unistd.h>

using eventos::servertest::ServerProcess;

namespace {

// An exitCode of -1 means that no normal exit was seen. It can equal neither the 0 nor the 2 the
// tests expect, so a crash or a hang fails them.
struct Outcome {
    int exitCode = -1;
    QString out, err;
};

// Runs the server binary to its end and collects what it printed. It suits command lines that end
// by themselves: a server that starts serving holds the test for 30 s, is killed and comes back as
// exitCode -1 with "did not end". Tests that need a running server use ServerProcess or a QProcess
// of their own.
Outcome run(const QStringList& args) {
    eventos::servertest::ensureCoreApplication();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("EVENTOS_SERVER_TOKEN"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(EVENTOS_SERVER_BIN), args);
    Outcome o;
    // waitForFinished is also false when the program could not be started, so a wrong binary path
    // gives "did not end" too, at once and not after 30 s.
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits for the killed process to go, so that p is not destroyed while it still runs.
        p.waitForFinished(5000);
        o.err = QStringLiteral("did not end");
        return o;
    }
    // QProcess gives a meaningful exitCode() only after a normal exit; a crash is mapped to -1.
    o.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    o.out = QString::fromUtf8(p.readAllStandardOutput());
    o.err = QString::fromUtf8(p.readAllStandardError());
    return o;
}

// One refused command line. The message is UTF-8 and is compared with the start of stderr after
// "eventos-server: ", so it may stop early: "--threads deve ser" is enough where another case
// already checks the whole sentence.
struct BadCase {
    QStringList args; // after a usable --database
    const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadCase. A failing case then shows its arguments, such as "--threads abc", and not the bytes of
// the struct.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.args.join(QLatin1Char(' ')).toStdString();
}

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, EndsWithStatus2AndAPortugueseReason) {
    const BadCase& c = GetParam();
    QTemporaryDir dir;
    // The folder is new and empty, so if this file exists afterwards, the server under test
    // created it.
    const QString database = dir.filePath(QStringLiteral("nunca.db"));
    // The case's arguments come last so that a lone "--threads" really has nothing after it. With
    // --database behind it, that word could be taken as its value and "falta o valor" would not be
    // tested.
    const Outcome r = run(
        QStringList{QStringLiteral("--database"), QStringLiteral("sqlite:") + database} + c.args);
    EXPECT_EQ(2, r.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("eventos-server: ") + QString::fromUtf8(c.message)))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--help"))) << r.err.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("pronto"))) << r.out.toStdString();
    // Refused before anything was opened.
    EXPECT_FALSE(QFile::exists(database));
}

// Numeric cases sit just outside the accepted range where there is one: 0 and 1025 for 1 to 1024
// threads, 1023 for a minimum of 1024 bytes, 65536 for a port. The 23-digit number does not fit in
// 64 bits and must be refused, not wrapped or cut. "--threads=" has an empty value and gets the
// range message, while "--threads" has none and gets "falta o valor".
const BadCase kBadCases[] = {
    {{"--threads", "abc"}, "--threads deve ser um número inteiro de 1 a 1024, não \"abc\""},
    {{"--threads", "0"}, "--threads deve ser um número inteiro de 1 a 1024, não \"0\""},
    {{"--threads", "1025"}, "--threads deve ser"},
    {{"--threads", "-3"}, "--threads deve ser"},
    {{"--threads", "4x"}, "--threads deve ser"},
    {{"--threads="}, "--threads deve ser"},
    {{"--threads"}, "falta o valor de --threads"},
    {{"--listen", "localhost"}, "endereço inválido em --listen: \"localhost\""},
    {{"--listen", ":8300"}, "endereço inválido em --listen"},
    {{"--listen", "127.0.0.1:"}, "endereço inválido em --listen"},
    {{"--listen", "127.0.0.1:porta"}, "endereço inválido em --listen"},
    {{"--listen", "127.0.0.1:65536"}, "endereço inválido em --listen"},
    {{"--listen", "127.0.0.1:-1"}, "endereço inválido em --listen"},
    {{"--max-body-bytes", "1023"},
     "--max-body-bytes deve ser um número inteiro de pelo menos 1024, não \"1023\""},
    {{"--max-body-bytes", "-2048"}, "--max-body-bytes deve ser"},
    {{"--max-body-bytes", "16M"}, "--max-body-bytes deve ser"},
    {{"--max-body-bytes", "99999999999999999999999"}, "--max-body-bytes deve ser"},
    {{"--max-connections", "0"},
     "--max-connections deve ser um número inteiro de 1 a 100000, não \"0\""},
    {{"--max-connections", "muitas"}, "--max-connections deve ser"},
    {{"--log-level", "verbose"}, "--log-level deve ser quiet, info ou debug, não \"verbose\""},
    {{"--slow-call-ms", "-1"}, "--slow-call-ms deve ser um número inteiro de milissegundos"},
    {{"--slow-call-ms", "1s"}, "--slow-call-ms deve ser"},
    {{"--porta", "8300"}, "opção desconhecida: --porta"},
    {{"-p"}, "opção desconhecida: -p"},
    {{"ORE03300"}, "argumento não reconhecido: ORE03300"},
};

// Test names may hold only letters, digits and underscores, which the arguments do not, so the
// index is used: "--threads -3" is case 3. A case inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, BadCommandLine, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(CommandLine, DatabaseIsRequiredAndItsUrlCheckedWithoutEchoingAPassword) {
    const struct {
        QStringList args;
        const char* message;
    } cases[] = {
        {{}, "informe o banco de dados com --database"},
        {{"--database", "mysql://ev@db/eventos"}, "URL do banco de dados não reconhecida"},
        {{"--database", "postgresql://ev:s3nh4@db/eventos"},
         "A senha do banco não é aceita na linha de comando"},
    };
    for (const auto& c : cases) {
        // No usable --database is added here, unlike in BadCommandLine, because the database
        // option itself is under test.
        const Outcome r = run(c.args);
        EXPECT_EQ(2, r.exitCode) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // Only the last case carries this password, and its refusal must not repeat it, since
        // stderr often ends up in logs.
        EXPECT_FALSE(r.err.contains(QStringLiteral("s3nh4"))) << r.err.toStdString();
    }
}

// The address is taken before the database is opened: a listen that is
// refused leaves no database file behind (and loads no demonstration data).
TEST(CommandLine, ARefusedListenLeavesTheDatabaseUntouched) {
    QTemporaryDir dir;
    ServerProcess holder; // takes a port, so a second server cannot
    holder.start(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("outro.db")),
                 /*demo=*/false);
    // The first case relies on run() removing the token from the environment. The second message
    // stops before the port, which differs from run to run.
    const struct {
        const char* what;
        QString listen;
        const char* message;
    } cases[] = {
        {"not loopback, no token", QStringLiteral("0.0.0.0:0"), "sem chave de acesso"},
        {"port taken", QStringLiteral("127.0.0.1:%1").arg(holder.port()),
         "não foi possível escutar em 127.0.0.1:"},
    };
    for (const auto& c : cases) {
        // Both cases use the same path, which works only because neither may create the file: one
        // left by the first would fail the second as well.
        const QString database = dir.filePath(QStringLiteral("nunca.db"));
        const Outcome r = run({QStringLiteral("--listen"), c.listen, QStringLiteral("--database"),
                               QStringLiteral("sqlite:") + database, QStringLiteral("--demo")});
        EXPECT_EQ(2, r.exitCode) << c.what;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(database)) << c.what;
    }
    // The holder has to run until the loop is over, or its port would be free and the second case
    // would start a server.
    holder.stop();
}

// A database file the server may read but not write is said at start, with
// the reason, instead of a server that fails every confirmation later. As
// root, permissions do not bind, so the server then runs as "nobody".
TEST(CommandLine, AnSqliteFileItCannotWriteIsReportedAtStart) {
    // Qt's permission digits stand for owner, user, group and other, so 0x7777 is rwx and 0x6666
    // is rw for everyone. Access for others matters because the server may run as another user.
    // Each case takes away one thing only: writing the file, or creating files beside it, which
    // SQLite needs for its journal.
    const struct {
        const char* what;
        QFileDevice::Permissions file, folder;
        const char* message;
    } cases[] = {
        {"read-only file in a writable folder",
         QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther,
         QFileDevice::Permissions(0x7777), "não pode ser gravado: sem permissão de escrita"},
        {"writable file in a read-only folder", QFileDevice::Permissions(0x6666),
         QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
             QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther,
         "não permite criar arquivos"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("eventos.db"));
        {
            // The maker must have stopped before the permissions change, so that it no longer uses
            // the file when the second server opens it.
            ServerProcess maker; // a database with its schema and data
            maker.start(QStringLiteral("sqlite:") + path);
            maker.stop();
        }
        ASSERT_TRUE(QFile::setPermissions(path, c.file)) << c.what;
        ASSERT_TRUE(QFile::setPermissions(dir.path(), c.folder)) << c.what;
        QStringList command{QStringLiteral(EVENTOS_SERVER_BIN), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--database"),
                            QStringLiteral("sqlite:") + path};
        // setpriv changes the user and then becomes the given command, so the exit status read
        // below is the server's own. The "--" ends setpriv's options; without it, --listen and the
        // rest could be read as its own.
        if (::geteuid() == 0)
            command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                                  QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                                  QStringLiteral("--")} +
                      command;
        QProcess p;
        // The list is passed by reference, so start() sees it after takeFirst() has removed the
        // program name, whichever argument is evaluated first.
        p.start(command.takeFirst(), command);
        ASSERT_TRUE(p.waitForFinished(30000)) << c.what;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(2, p.exitCode()) << c.what << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << err.toStdString();
        EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains("pronto")) << c.what;
        // Gives the owner write access to the folder again; without it QTemporaryDir could not
        // delete the file inside.
        QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7700));
    }
}

// The token's file readable by other users is said at start, not refused.
TEST(CommandLine, WarnsWhenTheFileWithTheTokenIsReadableByOthers) {
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("servidor.ini"));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[servidor]\ntoken=chave-secreta-do-arquivo\n");
    // Closing flushes the text to disk before a server reads it.
    f.close();
    // Reading by the group alone is enough for the warning. The last case is mode 600, just what
    // the warning's "chmod 600" advises, and must stay silent.
    const struct {
        QFileDevice::Permissions permissions;
        bool warned;
    } cases[] = {
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
             QFileDevice::ReadOther,
         true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup, true},
        {QFileDevice::ReadOwner | QFileDevice::WriteOwner, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(QFile::setPermissions(ini, c.permissions));
        ServerProcess server;
        server.start(QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("eventos.db")),
                     /*demo=*/false, {QStringLiteral("--config"), ini});
        server.stop();
        // Read after the stop, so the absence of the warning is judged on the output of the whole
        // run.
        const QString out = server.output();
        EXPECT_EQ(c.warned, out.contains(QStringLiteral("pode ser lido por outros usuários")))
            << out.toStdString();
        EXPECT_EQ(c.warned, out.contains(QStringLiteral("chmod 600"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("chave-secreta"))) << out.toStdString();
    }
}

TEST(CommandLine, HelpListsTheOptionsInPortuguese) {
    // No --database is given: help must work without the option that is otherwise required. The
    // same holds for --version below.
    const Outcome r = run({QStringLiteral("--help")});
    EXPECT_EQ(0, r.exitCode) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Uso: "))) << r.out.toStdString();
    for (const char* option :
         {"--listen <MAQUINA:PORTA>", "--database <URL>", "--demo", "--config <ARQUIVO.ini>",
          "--threads <N>", "--max-body-bytes <N>", "--max-connections <N>"})
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(option))) << option;
    // An English heading would show that part of the help was left untranslated.
    EXPECT_FALSE(r.out.contains(QStringLiteral("Options"))) << r.out.toStdString();
}

TEST(CommandLine, VersionIsPrinted) {
    const Outcome r = run({QStringLiteral("--version")});
    EXPECT_EQ(0, r.exitCode);
    // The literals around EVENTOS_VERSION are joined at compile time. Equality also rules out
    // further output on stdout.
    EXPECT_EQ(QStringLiteral("eventos-server " EVENTOS_VERSION "\n"), r.out);
}

// The settings file alone starts the server, as the service unit does; a bad
// value in it is named with the file.
TEST(CommandLine, TheSettingsFileGivesEveryOption) {
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("eventos.db"));
    const QString ini = dir.filePath(QStringLiteral("server.ini"));
    // Rewrites the whole file each time: Truncate drops the earlier text, so "threads=2" replaces
    // "threads=muitas" and does not follow it. The file is closed, and so flushed, when the lambda
    // returns.
    const auto write = [&](const QByteArray& extra) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[servidor]\nlisten=127.0.0.1:0\ndatabase=sqlite:" + database.toUtf8() +
                "\ndemo=true\nlog_level=debug\n" + extra);
    };
    write("threads=muitas\n");
    const Outcome bad = run({QStringLiteral("--config"), ini});
    EXPECT_EQ(2, bad.exitCode);
    // A bad value from the file is named by its key and the file's path, not as the option
    // "--threads".
    EXPECT_TRUE(bad.err.contains(QStringLiteral("threads em %1 deve ser").arg(ini)))
        << bad.err.toStdString();
    EXPECT_FALSE(QFile::exists(database));

    write("threads=2\n");
    eventos::servertest::ensureCoreApplication();
    // Started directly because run() waits for the end, and this server is meant to keep running.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(EVENTOS_SERVER_BIN), {QStringLiteral("--config"), ini});
    QByteArray seen;
    // Waits at most 100 times 200 ms, about 20 s. The output is gathered in seen because the text
    // may arrive split over several reads.
    for (int i = 0; i < 100 && !seen.contains("pronto em"); ++i) {
        p.waitForReadyRead(200);
        seen += p.readAll();
    }
    EXPECT_TRUE(seen.contains("dados de demonstração carregados")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("pronto em http://127.0.0.1:")) << seen.toStdString();
    EXPECT_TRUE(QFile::exists(database));
    // On Unix this sends SIGTERM, which the server must answer with an orderly end and status 0.
    p.terminate();
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(0, p.exitCode());

    // The command line wins over the file.
    const Outcome level = run(
        {QStringLiteral("--config"), ini, QStringLiteral("--log-level"), QStringLiteral("alto")});
    // The file still holds the valid log_level=debug, so this error can come only from the "alto"
    // of the command line.
    EXPECT_TRUE(level.err.contains(QStringLiteral("--log-level deve ser")))
        << level.err.toStdString();
    // A settings file that was named but cannot be read ends the server; it does not go on with
    // defaults.
    const Outcome missing =
        run({QStringLiteral("--config"), dir.filePath(QStringLiteral("nao.ini"))});
    EXPECT_EQ(2, missing.exitCode);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("não foi possível ler")))
        << missing.err.toStdString();
}

TEST(CommandLine, GoodValuesStartTheServer) {
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("eventos.db"));
    // Both ends of the thread range, 1 and 1024, are accepted, as are the smallest body limit and
    // one of 64 MiB. The second list also covers the "--option=value" form.
    for (const QStringList& extra : {QStringList{"--threads", "1", "--max-body-bytes", "1024"},
                                     QStringList{"--threads=1024", "--max-body-bytes=67108864"}}) {
        ServerProcess server;
        ASSERT_NO_THROW(server.start(url, /*demo=*/false, extra)) << extra.join(' ').toStdString();
        EXPECT_GT(server.port(), 0);
        server.stop();
        EXPECT_EQ(0, server.exitCode());
    }
}

} // namespace

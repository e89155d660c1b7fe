// The eventos program as a user (or `make run`) starts it: options, the
// lookup database and the --screenshot picture.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    // Stays -1 when the process crashes or does not finish in time, which keeps those cases apart
    // from the program's own codes such as 0 and 2.
    int exitCode = -1;
    QString err;
    QString out;
};

// Starts the built program as a child process and judges it by exit code, output and files. Each
// test gets a new fixture, and so a new temporary folder with its own database, which is deleted
// with the folder.
class EventosProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        db = dir.filePath(QStringLiteral("eventos.db"));
        const QString name = QStringLiteral("fixture");
        {
            // The connection handle and the query must be gone before removeDatabase, as Qt warns
            // about a connection still in use. The inner block ends their life in time.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            c.setDatabaseName(db);
            ASSERT_TRUE(c.open());
            // One table without rows is enough for these tests: the program finds a real database
            // file to open.
            QSqlQuery(c).exec(QStringLiteral("CREATE TABLE FILIAL (CDFILIAL VARCHAR(4))"));
            c.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    Outcome run(const QStringList& args, bool display = true) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        if (display) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            // With these variables gone the child has no display to connect to, so only work that
            // needs no window can succeed.
            for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(v));
        }
        // Own settings and data folders: nothing of the user's is read.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(EVENTOS_BINARY_DIR "/bin/eventos"), args);
        Outcome r;
        // Allows ten seconds to start and a minute to finish. After kill, the second wait lets the
        // child end before the QProcess is destroyed. The result keeps exit code -1, so a caller's
        // check for 0 or 2 fails too.
        if (!p.waitForStarted(10000) || !p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "eventos did not finish";
            return r;
        }
        // After a crash QProcess::exitCode has no meaning, so it is read only for a normal exit.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return r;
    }

    QTemporaryDir dir;
    QString db;
};

// A picture that is a window, not a blank: more than a handful of colours.
int distinctColours(const QImage& image) {
    // Looks at every fourth pixel in both directions, a sixteenth of the picture: 640 by 400 gives
    // 160 by 100 samples. Colours found only between the samples are not counted.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}

TEST_F(EventosProgram, ScreenshotSavesThePictureAndExits) {
    const QString png = dir.filePath(QStringLiteral("shot.png"));
    const Outcome r = run({QStringLiteral("--database"), QStringLiteral("sqlite:") + db,
                           QStringLiteral("--screenshot"), png});
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The eight-byte PNG signature is read raw, because QImage goes by content and would also load
    // another format saved under this name.
    EXPECT_EQ(QByteArray("\x89PNG\r\n\x1a\n"), f.read(8));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 640);
    EXPECT_GE(image.height(), 400);
    EXPECT_GT(distinctColours(image), 2);
}

TEST_F(EventosProgram, ScreenshotShowsAModalScreenOpenedAtStart) {
    const QString plain = dir.filePath(QStringLiteral("plain.png"));
    const QString withDialog = dir.filePath(QStringLiteral("dialog.png"));
    // The picture without the dialog comes first, as the baseline for the comparison at the end.
    ASSERT_EQ(0, run({QStringLiteral("--database"), QStringLiteral("sqlite:") + db,
                      QStringLiteral("--screenshot"), plain})
                     .exitCode);
    const Outcome r =
        run({QStringLiteral("--database"), QStringLiteral("sqlite:") + db, QStringLiteral("--open"),
             QStringLiteral("ORE03302"), QStringLiteral("--screenshot"), withDialog});
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();
    // The program prints the titles of its open windows after "janelas:", so this proves the
    // dialog was up, and the comparison below that it was also painted.
    EXPECT_TRUE(r.out.contains(QStringLiteral("janelas: Parâmetros do Orçamento Padrão")))
        << r.out.toStdString();
    const QImage a(plain), b(withDialog);
    ASSERT_FALSE(b.isNull());
    // Equal size with different pixels means the dialog was drawn into a picture of the same
    // extent, not saved alone in its own size.
    EXPECT_EQ(a.size(), b.size());
    EXPECT_NE(a, b) << "the dialog is not in the picture";
}

TEST_F(EventosProgram, MissingDatabaseIsReportedButTheWindowStillOpens) {
    const QString png = dir.filePath(QStringLiteral("shot.png"));
    const QString missing = dir.filePath(QStringLiteral("nenhum.db"));
    const Outcome r = run({QStringLiteral("--database"), QStringLiteral("sqlite:") + missing,
                           QStringLiteral("--screenshot"), png});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Banco de dados não encontrado: ") + missing))
        << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(png));
    // SQLite creates a missing file when it opens one for writing, so this checks that a mistyped
    // path does not leave an empty database behind.
    EXPECT_FALSE(QFile::exists(missing));
}

struct BadCase {
    QStringList args;
    const char* message;
};

// Help has to be answered before anything needs a window, hence the second pass without a display.
// The last two checks catch English headings left among the Portuguese ones.
TEST_F(EventosProgram, HelpIsShownInPortugueseAlsoWithoutADisplay) {
    for (bool display : {true, false}) {
        const Outcome r = run({QStringLiteral("--help")}, display);
        EXPECT_EQ(0, r.exitCode) << display << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("Uso: "))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral(" [opções]"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("\nOpções:\n"))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QStringLiteral("--open <CODIGO>"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Usage"))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Options"))) << r.out.toStdString();
    }
}

TEST_F(EventosProgram, VersionIsPrintedAlsoWithoutADisplay) {
    for (bool display : {true, false}) {
        const Outcome r = run({QStringLiteral("--version")}, display);
        EXPECT_EQ(0, r.exitCode) << display << r.err.toStdString();
        // The whole output is compared, so any further line on standard output fails the test.
        EXPECT_EQ(QStringLiteral("eventos " EVENTOS_VERSION "\n"), r.out) << display;
    }
}

TEST_F(EventosProgram, BadOptionsEndWithAPortugueseMessage) {
    const BadCase cases[] = {
        {{QStringLiteral("--server"), QStringLiteral("srv")}, "Endereço do servidor inválido"},
        {{QStringLiteral("--server"), QStringLiteral("srv:0")}, "Porta do servidor inválida"},
        {{QStringLiteral("--database"), QStringLiteral("postgresql://ev:s3nh4@db:5432/eventos")},
         "senha do banco não é aceita na linha de comando"},
        {{QStringLiteral("--password"), QStringLiteral("s3nh4")}, "Opção não reconhecida"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(2, r.exitCode) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        // Two of the cases carry a password, one inside a database address and one as an option
        // value. The refusal must not repeat it.
        EXPECT_FALSE(r.err.contains(QStringLiteral("s3nh4"))) << r.err.toStdString();
    }
}

} // namespace

// scripts/run.sh, the script behind `make run`.
class RunScript : public ::testing::Test {
  protected:
    // Waits up to two minutes by default. Standard output goes into the member out, not into the
    // Outcome, whose own out stays empty; each run overwrites it, so a test must look at it before
    // running again.
    Outcome run(const QProcessEnvironment& env, int timeoutMs = 120000) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("bash"), {QStringLiteral(EVENTOS_SOURCE_DIR "/scripts/run.sh"),
                                         QStringLiteral(EVENTOS_BINARY_DIR)});
        Outcome r;
        if (!p.waitForStarted(10000) || !p.waitForFinished(timeoutMs)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "run.sh did not finish";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        out = QString::fromLocal8Bit(p.readAllStandardOutput());
        return r;
    }
    // Removes the display variables and EVENTOS_ARGS so that the shell running the tests cannot
    // change the result. A test that needs a display or arguments adds them back to its copy.
    QProcessEnvironment baseEnv() const {
        auto env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("EVENTOS_ARGS"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        return env;
    }
    QTemporaryDir dir;
    QString out;
};

// The script has to stop with a reason and two ways out, a virtual display or a saved picture, and
// must do so before it creates the database.
TEST_F(RunScript, WithoutADisplayExplainsHowToRunHeadless) {
    const Outcome r = run(baseEnv());
    EXPECT_NE(0, r.exitCode);
    EXPECT_TRUE(r.err.contains(QStringLiteral("não há tela gráfica"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("xvfb-run -a make run"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--screenshot"))) << r.err.toStdString();
    // Nothing was started or created.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("data/eventos/eventos.db"))));
}

#ifdef EVENTOS_HAVE_SERVER
// Runs the script twice on the same folders: the first run has no database and creates one, the
// second has to find and keep it.
TEST_F(RunScript, FirstRunCreatesTheDemoDatabaseOpensTheScreenAndStopsTheServer) {
    auto env = baseEnv();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString png = dir.filePath(QStringLiteral("tela.png"));
    env.insert(QStringLiteral("EVENTOS_ARGS"), QStringLiteral("--screenshot ") + png);
    const QString db = dir.filePath(QStringLiteral("data/eventos/eventos.db"));

    Outcome r = run(env);
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString() << out.toStdString();
    EXPECT_TRUE(QFile::exists(db));
    EXPECT_FALSE(QImage(png).isNull());
    // The screen itself is up, not an error box in its place.
    EXPECT_TRUE(out.contains(QStringLiteral("janelas: Lançamento do Orçamento Padrão")))
        << out.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Erro"))) << out.toStdString();
    // Takes the text after the first loopback address and its colon, then cuts at the first space,
    // so an address followed by "40123 ..." yields "40123".
    const QString port =
        out.section(QStringLiteral("127.0.0.1:"), 1).section(QLatin1Char(' '), 0, 0);
    // Without a port the probe below would fail to connect for the wrong reason and look like a
    // stopped server.
    ASSERT_FALSE(port.isEmpty()) << out.toStdString();
    // The server is gone with the host.
    QProcess probe;
    // Opening bash's /dev/tcp path tries a TCP connection. When nothing listens, exec fails and
    // bash ends with a non-zero code, which is the result wanted here.
    probe.start(QStringLiteral("bash"),
                {QStringLiteral("-c"), QStringLiteral("exec 3<>/dev/tcp/127.0.0.1/") + port});
    probe.waitForFinished(5000);
    EXPECT_NE(0, probe.exitCode()) << "something still listens on " << port.toStdString();

    // The second run uses the database as it is.
    QFile::remove(png);
    r = run(env);
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();
    EXPECT_FALSE(out.contains(QStringLiteral("Criando o banco")));
    // The first picture was removed above, so this one comes from the second run.
    EXPECT_TRUE(QFile::exists(png));
}
#endif

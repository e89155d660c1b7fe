/*
 * Benchmark support that starts a throw-away PostgreSQL cluster or a temporary SQLite file, runs
 * the server on it, and times RPC calls against the same work done straight through QtSql. The
 * cluster is started lazily by the first request for its port, and one process-wide state object
 * remembers the outcome. Stopping it goes through a single function shared by signals, normal exit
 * and the explicit stop call, so the process setup must run before any cluster exists. Errors
 * travel as exceptions carrying the text to show. At the end the reporter pairs floor and server
 * runs by benchmark name and turns their rates into ratios checked against goals.
 */
#include "bench/server/bench_server_support.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace eventos::serverbench {

namespace {

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

const QString kClusterScript = QStringLiteral(EVENTOS_SOURCE_DIR "/tests/server/pg_cluster.sh");

// --- The throw-away cluster -------------------------------------------------

struct Cluster {
    // Held for the whole of a start or a stop, so concurrent callers wait for one cluster instead
    // of starting several. The signal handler does not take it and reads only the prepared strings
    // and the flag below.
    std::mutex lock;
    bool started = false;
    // Sticky: after a failed start, later calls rethrow the stored error at once instead of
    // waiting for another start attempt.
    bool failed = false;
    QString error;
    int port = 0;
    QString stateFile;
};
Cluster cluster;

// The stop command, prepared before any signal can arrive: a signal handler
// may only fork and exec.
std::string stopScript, stopState;
// Set from just before the start script runs until a stop begins. The type is one that a signal
// handler may read and write.
volatile sig_atomic_t clusterRunning = 0;

void runStopScript() {
    if (!clusterRunning)
        return;
    // Cleared before the fork, so a signal that arrives while the script runs, or the exit handler
    // afterwards, does not stop the cluster a second time.
    clusterRunning = 0;
    const pid_t pid = fork();
    if (pid == 0) {
        char* argv[] = {const_cast<char*>("bash"), const_cast<char*>(stopScript.c_str()),
                        const_cast<char*>("stop"), const_cast<char*>(stopState.c_str()), nullptr};
        execv("/bin/bash", argv);
        // Reached only if the exec failed. Plain exit() would run the inherited atexit handlers in
        // the child.
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        // Waits for the script to end, so the process does not go away while the cluster is still
        // being taken down.
        waitpid(pid, &status, 0);
    }
}

void onSignal(int sig) {
    if (sig == SIGALRM) {
        static const char text[] = "bench_server: tempo limite excedido; encerrando\n";
        // Uses write() because stdio is not async-signal-safe; the size minus one leaves out the
        // terminating zero.
        [[maybe_unused]] auto n = write(2, text, sizeof(text) - 1);
    }
    // The servers follow (they get SIGTERM when this process dies).
    runStopScript();
    // With the default action restored, raising the signal again ends the process with the status
    // its parent expects. A timeout is raised as SIGTERM instead, which enters this handler once
    // more; the stop is then a no-op and the second raise terminates.
    signal(sig, SIG_DFL);
    raise(sig == SIGALRM ? SIGTERM : sig);
}

void stopAtExit() {
    runStopScript();
}

} // namespace

const char* backendName(Backend b) {
    return b == Backend::Postgres ? "postgresql" : "sqlite";
}

// Call once at the start of the process, before the first use of the cluster. The time limit
// covers the whole run, and zero means no limit because alarm(0) schedules nothing.
void initProcess(int timeLimitSeconds) {
    servertest::ensureCoreApplication();
    std::atexit(stopAtExit);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGALRM})
        std::signal(sig, onSignal);
    // A write to a connection the peer has closed then returns an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    alarm(unsigned(timeLimitSeconds));
}

// Returns the cluster's port, starting the cluster on the first call and blocking for up to three
// minutes while the script runs. Throws if the start fails.
int pgClusterPort() {
    std::lock_guard<std::mutex> guard(cluster.lock);
    if (cluster.failed)
        fail(cluster.error);
    if (cluster.started)
        return cluster.port;
    cluster.stateFile = QStringLiteral("/tmp/eventos-bench-pg-%1.state").arg(getpid());
    // Both strings must be filled before the flag is raised, since the handler uses them as soon
    // as it sees the flag set.
    stopScript = kClusterScript.toStdString();
    stopState = cluster.stateFile.toStdString();
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    clusterRunning = 1; // a signal during the start removes what it made
    p.start(QStringLiteral("bash"), {kClusterScript, QStringLiteral("start"), cluster.stateFile});
    const bool finished = p.waitForFinished(180000);
    const QString out = QString::fromUtf8(p.readAll()).trimmed();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (!finished)
            p.kill();
        // A start that failed or timed out may have left things behind, so the stop script runs
        // here too.
        runStopScript();
        cluster.failed = true;
        cluster.error = QStringLiteral("PostgreSQL de benchmark não iniciou: ") + out;
        fail(cluster.error);
    }
    QFile f(cluster.stateFile);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("estado do PostgreSQL de benchmark ausente"));
    // The state file must hold exactly two fields separated by white space, the second being the
    // port: "abc 5433" gives 5433.
    const QStringList parts = QString::fromUtf8(f.readAll()).simplified().split(QLatin1Char(' '));
    if (parts.size() != 2)
        fail(QStringLiteral("estado do PostgreSQL de benchmark ilegível"));
    cluster.port = parts[1].toInt();
    cluster.started = true;
    std::fprintf(stderr, "%s\n", qPrintable(out));
    return cluster.port;
}

void stopPgCluster() {
    std::lock_guard<std::mutex> guard(cluster.lock);
    runStopScript();
    // The next request for the port starts a new cluster.
    cluster.started = false;
}

// --- Databases ----------------------------------------------------------------

namespace {

// Connects to the maintenance database "postgres", which exists in a new cluster, so that other
// databases can be created from there.
QSqlDatabase adminConnection(const QString& name) {
    QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    admin.setHostName(QStringLiteral("127.0.0.1"));
    admin.setPort(pgClusterPort());
    admin.setUserName(QStringLiteral("postgres"));
    admin.setDatabaseName(QStringLiteral("postgres"));
    if (!admin.open())
        fail(QStringLiteral("PostgreSQL de benchmark inacessível: ") + admin.lastError().text());
    return admin;
}

} // namespace

BenchDatabase::BenchDatabase(Backend backend, const QString& tag) : backend_(backend) {
    if (backend == Backend::Sqlite) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            fail(QStringLiteral("sem diretório temporário"));
        path_ = dir_->filePath(tag + QStringLiteral(".db"));
        url_ = QStringLiteral("sqlite:") + path_;
        return;
    }
    // PostgreSQL folds unquoted names to lower case, so the tag is lowered here to keep the name
    // in the URL equal to the created one: "Lanc" gives bench_lanc. Repeating a tag on the same
    // cluster makes the CREATE fail and throws.
    name_ = QStringLiteral("bench_%1").arg(tag.toLower());
    const QString conn = QStringLiteral("bench-admin-") + name_;
    {
        // The inner scope destroys the connection handle and the query before removeDatabase,
        // which needs every copy to be gone.
        QSqlDatabase admin = adminConnection(conn);
        QSqlQuery q(admin);
        // The name is made here from a fixed tag, never from input.
        if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name_)))
            fail(QStringLiteral("CREATE DATABASE falhou: ") + q.lastError().text());
        admin.close();
    }
    QSqlDatabase::removeDatabase(conn);
    url_ = QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2").arg(pgClusterPort()).arg(name_);
}

// Addresses the same database through another port, for instance one that forwards to the cluster.
// SQLite has no port, so its URL comes back unchanged.
QString BenchDatabase::urlViaPort(int port) const {
    if (backend_ == Backend::Sqlite)
        return url_;
    return QStringLiteral("postgresql://postgres@127.0.0.1:%1/%2").arg(port).arg(name_);
}

BenchDatabase::~BenchDatabase() = default; // the directory or the cluster goes with it

// Opens a direct connection under the given name, which must be unique among open ones. Release it
// with closeConnection using the same name.
QSqlDatabase BenchDatabase::openConnection(const QString& name) const {
    QSqlDatabase db;
    if (backend_ == Backend::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path_);
        // In milliseconds: a statement that meets a lock waits up to 30 seconds before it fails as
        // busy.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(pgClusterPort());
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(name_);
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    }
    if (!db.open())
        fail(QStringLiteral("conexão direta: ") + db.lastError().text());
    QSqlQuery q(db);
    if (backend_ == Backend::Sqlite) {
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // In WAL mode FULL syncs the log at each commit, so direct writes pay the cost of
        // durability. The setting belongs to the connection and must be repeated for each one.
        q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    } else {
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
    }
    return db;
}

// The caller's own copies of the connection and its queries must already be destroyed. The false
// argument fetches the handle without opening a closed connection.
void BenchDatabase::closeConnection(const QString& name) {
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// --- Server and client -----------------------------------------------------------

namespace {
// Without the line per call on stderr: nothing reads the pipe while the
// benchmarks run, and a full pipe would stop the server mid-call.
const QStringList kQuiet{QStringLiteral("--log-level"), QStringLiteral("quiet")};
} // namespace

BenchServer::BenchServer(const BenchDatabase& db) {
    process_.start(db.url(), /*demo=*/true, kQuiet);
}

BenchServer::BenchServer(const QString& databaseUrl) {
    process_.start(databaseUrl, /*demo=*/true, kQuiet);
}

BenchServer::~BenchServer() {
    // An exception leaving a destructor would terminate the process, so a failed stop is only
    // reported.
    try {
        process_.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server: %s\n", e.what());
    }
}

RpcConnection::RpcConnection(int port, bool acceptGzip)
    : client_(std::make_unique<httplib::Client>("127.0.0.1", port)), acceptGzip_(acceptGzip) {
    // Calls reuse one TCP connection, so the timings do not include a handshake per call;
    // disabling Nagle's delay keeps small requests from being held back.
    client_->set_keep_alive(true);
    client_->set_tcp_nodelay(true);
    client_->set_connection_timeout(10, 0);
    client_->set_read_timeout(60, 0);
    client_->set_write_timeout(60, 0);
}

RpcConnection::~RpcConnection() = default;

QByteArray RpcConnection::request(const QString& method, const QJsonArray& params) {
    return QJsonDocument(
               QJsonObject{{"jsonrpc", "2.0"}, {"id", 1}, {"method", method}, {"params", params}})
        .toJson(QJsonDocument::Compact);
}

// Returns a reference to the stored body, which the next call on this connection overwrites.
// Transport errors, statuses other than 200 and RPC error replies all throw.
const std::string& RpcConnection::post(const QByteArray& body) {
    httplib::Headers headers;
    if (acceptGzip_)
        headers.emplace("Accept-Encoding", "gzip");
    auto res = client_->Post("/rpc/ORE03300.rdmLancPadrao", headers, body.constData(),
                             size_t(body.size()), "application/json");
    if (!res)
        fail(QStringLiteral("sem resposta do servidor: ") +
             QString::fromStdString(httplib::to_string(res.error())));
    if (res->status != 200)
        fail(QStringLiteral("HTTP %1 do servidor").arg(res->status));
    body_ = std::move(res->body);
    // Keys come out sorted, so an error reply starts with its "error" member.
    if (body_.compare(0, 9, "{\"error\":") == 0)
        fail(QStringLiteral("o servidor recusou a chamada: ") +
             QString::fromStdString(body_.substr(0, 400)));
    return body_;
}

// Parses the whole reply, unlike post, which leaves the JSON unread. A reply without "result"
// yields an undefined value.
QJsonValue RpcConnection::result(const QString& method, const QJsonArray& params) {
    const std::string& body = post(request(method, params));
    return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object().value("result");
}

// --- Direct statements --------------------------------------------------------------

void execOrThrow(QSqlQuery& q, const QString& what) {
    if (!q.exec())
        fail(what + QStringLiteral(": ") + q.lastError().text());
}

QSqlQuery prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    // Rows can be read only once and in order, which lets the driver avoid caching those already
    // passed.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        fail(QStringLiteral("prepare: ") + q.lastError().text() + QStringLiteral(" — ") + sql);
    return q;
}

// Runs a prepared query and returns the number of rows read, or zero for a statement that yields
// none. Values bind by position, and the same query can be run again with new ones.
int runQuery(QSqlQuery& q, const QVariantList& binds) {
    // Releases the previous result before new values are bound to the statement.
    q.finish();
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    execOrThrow(q, QStringLiteral("consulta direta"));
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        // Every column is fetched so the cost of converting values is counted, and DoNotOptimize
        // keeps the compiler from dropping the unused results.
        for (int i = 0; i < columns; ++i)
            benchmark::DoNotOptimize(q.value(i));
        ++rows;
    }
    q.finish();
    return rows;
}

// --- Reporting ----------------------------------------------------------------------

namespace {

// Splits at the last slash: "a/b/floor" gives "a/b" and "floor". Without a slash the side is empty
// and the reporter leaves the run out of the pairs.
void splitName(const std::string& name, std::string* pair, std::string* side) {
    const auto slash = name.rfind('/');
    *pair = slash == std::string::npos ? name : name.substr(0, slash);
    *side = slash == std::string::npos ? std::string() : name.substr(slash + 1);
}

double rateOf(const benchmark::BenchmarkReporter::Run& r) {
    const auto it = r.counters.find("items_per_second");
    return it == r.counters.end() ? 0.0 : double(it->second);
}

} // namespace

// Works on a copy because the runs arrive const and the ratio is added as an extra counter before
// printing. A server run is matched with the latest floor run of its pair, so the floor has to be
// reported first.
void FloorRatioReporter::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> shown = runs;
    for (Run& r : shown) {
        std::string pair, side;
        splitName(r.run_name.function_name, &pair, &side);
        if (side != "floor" && side != "server")
            continue;
        // Registered before the error check, so a pair whose runs all failed still appears in the
        // summary, in first-seen order.
        if (!pairs_.count(pair))
            order_.push_back(pair);
        Pair& p = pairs_[pair];
        // Aggregate rows such as means are skipped; counting them would add rounds that were not
        // measured.
        if (r.error_occurred || r.run_type != Run::RT_Iteration)
            continue;
        const double rate = rateOf(r);
        if (side == "floor") {
            p.floorRates.push_back(rate);
            p.lastFloorRate = rate;
            // Every row carries the same counters, so the table keeps one header.
            r.counters["ratio_vs_floor"] = benchmark::Counter(1.0);
        } else {
            p.serverRates.push_back(rate);
            if (p.lastFloorRate > 0 && rate > 0) {
                // Tells how many times slower the server is: a floor of 1000/s and a server at
                // 400/s give 2.5.
                const double ratio = p.lastFloorRate / rate;
                p.ratios.push_back(ratio);
                r.counters["ratio_vs_floor"] = benchmark::Counter(ratio);
            }
            // Consumes the floor rate, so a further server run without a new floor adds its rate
            // but no ratio.
            p.lastFloorRate = 0;
        }
    }
    ConsoleReporter::ReportRuns(shown);
}

namespace {

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 3 and 10 give 2.5.
// Empty input gives zero.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

// Prints one line per pair and returns false if a pair has no ratio or misses its goal. Pairs
// without a goal are printed but do not affect the result once they have a ratio.
bool FloorRatioReporter::summarise() const {
    bool allMet = true;
    std::printf("\nServidor comparado ao piso do banco (mesmas instruções por QtSql direto; "
                "medianas das rodadas):\n");
    for (const std::string& name : order_) {
        const Pair& p = pairs_.at(name);
        if (p.ratios.empty()) {
            std::printf("  %-36s sem resultado\n", name.c_str());
            allMet = false;
            continue;
        }
        // The median of the per-round ratios, which can differ from the quotient of the two median
        // rates printed beside it.
        const double ratio = median(p.ratios);
        std::printf("  %-36s servidor %9.1f/s  piso %9.1f/s  ratio_vs_floor %5.2f (%zu rodadas)",
                    name.c_str(), median(p.serverRates), median(p.floorRates), ratio,
                    p.ratios.size());
        const auto goal = goals_.find(name);
        if (goal != goals_.end()) {
            // The goal is an upper limit and inclusive: a ratio of 2.5 meets a goal of 2.5.
            const bool met = ratio <= goal->second;
            allMet = allMet && met;
            std::printf("  meta <= %.2f: %s", goal->second, met ? "atingida" : "NÃO atingida");
        }
        std::printf("\n");
    }
    return allMet;
}

} // namespace eventos::serverbench

#include "tests/server/server_fixture.h"

#include <httplib.h>

#include <QFile>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace eventos::servertest {

namespace {

void ensureApp() {
    ensureCoreApplication();
}

std::atomic<int> counter{0};

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

} // namespace

Backend testBackend() {
#if defined(EVENTOS_TEST_BACKEND_POSTGRES)
    return Backend::Postgres;
#else
    return Backend::Sqlite;
#endif
}

const char* backendName() {
    return testBackend() == Backend::Postgres ? "postgresql" : "sqlite";
}

PgCluster pgCluster() {
    QFile f(QStringLiteral(EVENTOS_PG_STATE));
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("O PostgreSQL de teste não está rodando (sem %1): rode pelo ctest, que "
                            "inicia o fixture server_pg.")
                 .arg(f.fileName()));
    const QStringList parts = QString::fromUtf8(f.readAll()).simplified().split(QLatin1Char(' '));
    if (parts.size() != 2)
        fail(QStringLiteral("Estado do PostgreSQL de teste ilegível"));
    PgCluster c;
    c.port = parts[1].toInt();
    return c;
}

TestDatabase::TestDatabase(Backend backend) : backend_(backend) {
    ensureApp();
    const int n = counter.fetch_add(1);
    connection_ = QStringLiteral("servertest-%1-%2").arg(getpid()).arg(n);
    if (backend_ == Backend::Sqlite) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            fail(QStringLiteral("sem diretório temporário"));
        url_ = QStringLiteral("sqlite:") + dir_->filePath(QStringLiteral("eventos.db"));
        return;
    }
    const PgCluster c = pgCluster();
    name_ = QStringLiteral("evt_%1_%2").arg(getpid()).arg(n);
    {
        QSqlDatabase admin =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_ + "-admin");
        admin.setHostName(c.host);
        admin.setPort(c.port);
        admin.setUserName(QStringLiteral("postgres"));
        admin.setDatabaseName(QStringLiteral("postgres"));
        if (!admin.open())
            fail(QStringLiteral("PostgreSQL de teste inacessível: ") + admin.lastError().text());
        QSqlQuery q(admin);
        if (!q.exec(QStringLiteral("CREATE DATABASE %1").arg(name_)))
            fail(QStringLiteral("CREATE DATABASE falhou: ") + q.lastError().text());
        admin.close();
    }
    QSqlDatabase::removeDatabase(connection_ + "-admin");
    url_ = QStringLiteral("postgresql://postgres@%1:%2/%3").arg(c.host).arg(c.port).arg(name_);
}

TestDatabase::~TestDatabase() {
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
    if (name_.isEmpty())
        return;
    try {
        const PgCluster c = pgCluster();
        {
            QSqlDatabase admin =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_ + "-drop");
            admin.setHostName(c.host);
            admin.setPort(c.port);
            admin.setUserName(QStringLiteral("postgres"));
            admin.setDatabaseName(QStringLiteral("postgres"));
            if (admin.open()) {
                QSqlQuery q(admin);
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
                admin.close();
            }
        }
        QSqlDatabase::removeDatabase(connection_ + "-drop");
    } catch (...) {
    }
}

QSqlDatabase TestDatabase::sql() {
    if (QSqlDatabase::contains(connection_))
        return QSqlDatabase::database(connection_);
    QSqlDatabase db;
    if (backend_ == Backend::Sqlite) {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
        db.setDatabaseName(url_.mid(7));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=30000"));
    } else {
        const PgCluster c = pgCluster();
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
        db.setHostName(c.host);
        db.setPort(c.port);
        db.setUserName(QStringLiteral("postgres"));
        db.setDatabaseName(name_);
    }
    if (!db.open())
        fail(QStringLiteral("conexão de teste: ") + db.lastError().text());
    return db;
}

HttpResult RpcClient::post(const QByteArray& body, const std::string& path,
                           const std::string& contentType) const {
    httplib::Client cli("127.0.0.1", port_);
    cli.set_read_timeout(120, 0);
    cli.set_write_timeout(120, 0);
    httplib::Headers headers;
    if (!token_.empty())
        headers.emplace("Authorization", "Bearer " + token_);
    HttpResult r;
    auto res = cli.Post(path, headers, body.constData(), size_t(body.size()), contentType);
    if (!res) {
        r.body = QByteArray::fromStdString(httplib::to_string(res.error()));
        return r;
    }
    r.status = res->status;
    r.body = QByteArray::fromStdString(res->body);
    r.json = QJsonDocument::fromJson(r.body).object();
    return r;
}

QJsonObject RpcClient::call(const QString& method, const QJsonArray& params) const {
    static std::atomic<int> id{1};
    const QJsonObject req{
        {"jsonrpc", "2.0"}, {"id", id.fetch_add(1)}, {"method", method}, {"params", params}};
    const HttpResult r = post(QJsonDocument(req).toJson(QJsonDocument::Compact));
    if (r.status == 0)
        fail(QStringLiteral("sem resposta do servidor para %1: %2")
                 .arg(method, QString::fromUtf8(r.body)));
    return r.json;
}

QJsonValue RpcClient::result(const QString& method, const QJsonArray& params) const {
    const QJsonObject reply = call(method, params);
    if (reply.contains(QLatin1String("error")))
        fail(QStringLiteral("%1 falhou: %2")
                 .arg(method,
                      QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact))));
    return reply.value(QLatin1String("result"));
}

QJsonObject RpcClient::error(const QString& method, const QJsonArray& params) const {
    const QJsonObject reply = call(method, params);
    if (!reply.contains(QLatin1String("error")))
        fail(QStringLiteral("%1 deveria falhar").arg(method));
    return reply.value(QLatin1String("error")).toObject();
}

dataset::DataPacket packetAt(const QJsonValue& result, int position) {
    return dataset::decodeDataPacket(position < 0 ? result : result.toArray().at(position));
}

QVariant value(const dataset::DataPacket& p, int row, const QString& field) {
    const int i = p.indexOf(field);
    if (i < 0)
        fail(QStringLiteral("campo %1 ausente").arg(field));
    return p.rows.at(row).at(i);
}

int findRow(const dataset::DataPacket& p, const QString& field, const QString& text) {
    const int i = p.indexOf(field);
    for (int r = 0; r < p.rows.size(); ++r)
        if (p.rows[r].at(i).toString().trimmed() == text)
            return r;
    return -1;
}

dataset::ChangePacket changesFor(const dataset::DataPacket& layout) {
    dataset::ChangePacket c;
    c.fields = layout.fields;
    return c;
}

dataset::Row rowWith(const dataset::DataPacket& p, int row,
                     const std::map<QString, QVariant>& changes) {
    dataset::Row r = row >= 0 ? p.rows.at(row) : dataset::Row(p.fields.size());
    for (const auto& [name, v] : changes) {
        const int i = p.indexOf(name);
        if (i < 0)
            fail(QStringLiteral("campo %1 ausente").arg(name));
        r[i] = v;
    }
    return r;
}

QJsonValue toJson(const dataset::ChangePacket& p) {
    return dataset::encodeChangePacket(p);
}

void ServerTest::SetUp() {
    db_ = std::make_unique<TestDatabase>();
    server_.start(db_->url());
    client_ = std::make_unique<RpcClient>(server_.port());
}

void ServerTest::TearDown() {
    server_.stop();
    db_.reset();
}

} // namespace eventos::servertest

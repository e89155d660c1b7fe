/*
 * Holds the connection settings in one static object behind free getters and setters. The server
 * address has two forms, a single host and port and an ordered list: a non-empty list copies its
 * first entry into the pair, while setting either half of the pair drops the list. Call
 * setWebServers last, or the list is lost.
 */
#include "platform/client/session.h"

#include <QHash>

namespace eventos::client {

namespace {

// One set of values per process: the host writes them at start-up, every
// module reads them (this library is shared, so all see the same copy).
struct Session {
    QString webUrl = QStringLiteral("127.0.0.1");
    int webPort = 0;
    QList<ServerAddress> servers; // empty: webUrl:webPort alone
    QString operador;
    QHash<int, QString> pictures;
    QString accessToken;
};

// Built on first use, so a call made during static initialisation already finds it.
Session& session() {
    static Session s;
    return s;
}

} // namespace

QString ServerAddress::text() const {
    // An IPv6 host needs brackets, or ::1 with port 80 would read ::1:80.
    const QString h = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(h).arg(port);
}

QList<ServerAddress> WebServers() {
    const Session& s = session();
    return s.servers.isEmpty() ? QList<ServerAddress>{{s.webUrl, s.webPort}} : s.servers;
}

QString WebURL() {
    return session().webUrl;
}
int WebPort() {
    return session().webPort;
}
QString Operador() {
    return session().operador;
}
// A kind that was never set gives an empty mask.
QString DBPict(int kind) {
    return session().pictures.value(kind);
}
QString AccessToken() {
    return session().accessToken;
}

void setWebURL(const QString& host) {
    session().webUrl = host.trimmed();
    session().servers.clear();
}
void setWebPort(int port) {
    session().webPort = port;
    session().servers.clear();
}
void setWebServers(const QList<ServerAddress>& servers) {
    Session& s = session();
    s.servers = servers;
    // An empty list leaves the pair as it was, and WebServers() falls back to it.
    if (!servers.isEmpty()) {
        s.webUrl = servers.constFirst().host.trimmed();
        s.webPort = servers.constFirst().port;
    }
}
void setOperador(const QString& code) {
    session().operador = code;
}
void setDBPict(int kind, const QString& mask) {
    session().pictures.insert(kind, mask);
}
void setAccessToken(const QString& token) {
    session().accessToken = token;
}

} // namespace eventos::client

#pragma once
// Values of the user's connection, set by the host from its settings and command
// line: server address, operator code and the product-tree code mask.
#include <QList>
#include <QString>

namespace eventos::client {

// One application server: host and port.
struct ServerAddress {
    QString host;
    int port = 0;
    bool operator==(const ServerAddress&) const = default;
    QString text() const; // "host:port" ("[::1]:port" for an IPv6 address)
};

QString WebURL();
int WebPort();
QString Operador();
// Edit mask of the given picture kind; kind 0 is the product-tree code mask.
QString DBPict(int kind);
// Access token sent as a bearer token when the server asks for one ("" for none).
QString AccessToken();
// The application servers to use, in order (the host's server list); at
// least WebURL():WebPort().
QList<ServerAddress> WebServers();

// Each of these two leaves WebURL():WebPort() as the only server.
void setWebURL(const QString& host);
void setWebPort(int port);
// The whole list; its first entry becomes WebURL() and WebPort().
void setWebServers(const QList<ServerAddress>& servers);
void setOperador(const QString& code);
void setDBPict(int kind, const QString& mask);
void setAccessToken(const QString& token);

} // namespace eventos::client

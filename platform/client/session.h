#pragma once
// Values of the user's connection, set by the host from its settings and command
// line: server address, operator code and the product-tree code mask.
#include <QString>

namespace eventos::client {

QString WebURL();
int WebPort();
QString Operador();
// Edit mask of the given picture kind; kind 0 is the product-tree code mask.
QString DBPict(int kind);
// Access token sent as a bearer token when the server asks for one ("" for none).
QString AccessToken();

void setWebURL(const QString& host);
void setWebPort(int port);
void setOperador(const QString& code);
void setDBPict(int kind, const QString& mask);
void setAccessToken(const QString& token);

} // namespace eventos::client

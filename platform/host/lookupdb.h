#pragma once
// The lookup connection dtmDBGeral: the screens read their reference tables
// through it (TADOIBQuery), so it is opened read-only on the very database the
// application server uses — a lookup can never change data behind the server.
#include "platform/dataset/database_url.h"

#include <QSqlDatabase>

namespace eventos::host {

// Opens the connection named client::kLookupConnection ("dtmDBGeral"),
// replacing any earlier one. SQLite: the file must exist and is opened with
// QSQLITE_OPEN_READONLY. PostgreSQL: every transaction of the session is read
// only. Throws std::runtime_error with a Portuguese text that never carries
// the password.
QSqlDatabase openLookupConnection(const dataset::DatabaseUrl& url);
void closeLookupConnection();

} // namespace eventos::host

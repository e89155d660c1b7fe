#pragma once
// The server's tables and their migrations, one list for both back ends.
#include "server/storage/database.h"

namespace eventos::server {

// Number of the newest migration this program knows.
int latestSchemaVersion();
// Schema version stored in the database; 0 when the schema was never created.
int currentSchemaVersion(Db& db);
// Applies every pending migration, each in its own transaction. Safe when two
// servers start at once on one PostgreSQL database (advisory lock) or on one
// SQLite file (write lock). Throws DbError.
void migrate(Db& db);

} // namespace eventos::server

#pragma once
// What the fuzz targets share: the Qt application object QtSql needs, and the
// server's schema with its demonstration data in an in-memory SQLite database
// of the calling thread.
#include "server/storage/database.h"

namespace eventos::fuzz {

void initQt();

// The in-memory database of this thread, created with the demo data on first
// use. reset() drops it, so the next use starts from the demo data again.
server::DatabaseConfig memoryDatabase();
server::Db& demoDatabase();
void resetDemoDatabase();
// Rows changed on this thread's connection since it was opened.
long long changesSoFar();

} // namespace eventos::fuzz

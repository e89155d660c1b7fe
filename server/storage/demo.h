#pragma once
// Demonstration data in Portuguese: two branches (one pricing by cost, one by
// price base), event and service types, price bases with validity dates and
// guest tiers, products, shifts with labour, halls, receipt types and a set of
// standard budgets. The same statements run on SQLite and PostgreSQL.
#include "server/storage/database.h"

namespace eventos::server {

// True when no branch and no budget is stored yet.
bool isDatabaseEmpty(Db& db);
// Loads everything in one transaction. Throws DbError.
void loadDemoData(Db& db);

} // namespace eventos::server

/*
 * Sets up what a fuzz target needs before its first input: one Qt application object and an
 * in-memory database that is migrated and filled on first use. A flag records that the data is
 * loaded, and resetting clears it so that the next access builds everything again.
 */
#include "fuzz/fuzz_support.h"

#include "server/storage/demo.h"
#include "server/storage/schema.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace eventos::fuzz {

void initQt() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "eventos-fuzz";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    (void)app;
}

server::DatabaseConfig memoryDatabase() {
    QString error;
    server::DatabaseConfig c =
        server::DatabaseConfig::parse(QStringLiteral("sqlite::memory:"), &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::abort();
    }
    return c;
}

namespace {
bool loaded = false;
}

server::Db& demoDatabase() {
    server::Db& db = server::Db::forThread(memoryDatabase());
    if (!loaded) {
        server::migrate(db);
        server::loadDemoData(db);
        loaded = true;
    }
    return db;
}

void resetDemoDatabase() {
    // Closing comes first: an in-memory SQLite database disappears with its connection, and the
    // cleared flag then makes demoDatabase() migrate and load the new one.
    server::Db::closeForThread();
    loaded = false;
    demoDatabase();
}

long long changesSoFar() {
    // The count includes the rows written by the demo load and never goes down, so only the
    // difference between two calls tells whether an input changed anything.
    QSqlQuery q = demoDatabase().exec(QStringLiteral("SELECT total_changes()"));
    const long long n = q.next() ? q.value(0).toLongLong() : 0;
    q.finish();
    return n;
}

} // namespace eventos::fuzz

#include "server/storage/demo.h"

namespace eventos::server {
bool isDatabaseEmpty(Db& db) {
    QSqlQuery q = db.exec(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM FILIAL) + (SELECT COUNT(*) FROM ORCAEVENTO)"));
    return q.next() && q.value(0).toLongLong() == 0;
}
void loadDemoData(Db&) {}
} // namespace eventos::server

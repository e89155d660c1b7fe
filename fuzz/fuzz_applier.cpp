// The change-packet applier on the demo data in an in-memory SQLite database.
// The first byte picks the table (header, lines, labour, observation, halls),
// the rest is the packet's JSON. Applying either succeeds or throws one of the
// applier's errors; it never crashes. Each input runs in a transaction that is
// rolled back, so every input meets the same database.
#include "fuzz/fuzz_support.h"

#include "platform/dataset/packet.h"
#include "server/methods/changes.h"
#include "server/rpc/error.h"

#include <QJsonDocument>

using namespace eventos::server;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eventos::fuzz::initQt();
    eventos::fuzz::demoDatabase();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const TableDef* tables[] = {&headerTable(), &itemTable(), &labourTable(), &observationTable(),
                                &hallTable()};
    const TableDef& table = *tables[data[0] % 5];
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1)));
    eventos::dataset::ChangePacket packet;
    try {
        packet = eventos::dataset::decodeChangePacket(doc.object());
    } catch (const eventos::dataset::PacketError&) {
        return 0;
    }
    Db& db = eventos::fuzz::demoDatabase();
    try {
        Transaction tx(db, /*write=*/true);
        applyChanges(db, table, packet);
    } catch (const RpcError&) {
    } catch (const DbError&) {
    } catch (const eventos::dataset::PacketError&) {
    }
    return 0;
}

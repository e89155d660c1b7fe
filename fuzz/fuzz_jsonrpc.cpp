// A request body as the HTTP layer hands it to the JSON-RPC service: any
// bytes, any envelope, batch, method and arguments, on the demo data in an
// in-memory SQLite database. Every reply must be a JSON-RPC 2.0 reply (or
// none, for notifications); no input may crash the server. A call that
// changed the data is followed by fresh demo data, so every input meets the
// same database.
#include "fuzz/fuzz_support.h"

#include "server/rpc/jsonrpc.h"
#include "server/rpc/registry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>

using namespace eventos::server;

namespace {

const MethodRegistry& methods() {
    static const MethodRegistry r = [] {
        MethodRegistry m;
        registerAllMethods(m);
        return m;
    }();
    return r;
}

bool isReplyObject(const QJsonValue& v) {
    const QJsonObject o = v.toObject();
    return v.isObject() && o.value(QLatin1String("jsonrpc")).toString() == QLatin1String("2.0") &&
           (o.contains(QLatin1String("result")) != o.contains(QLatin1String("error"))) &&
           o.contains(QLatin1String("id"));
}

long long changes = 0;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eventos::fuzz::initQt();
    eventos::fuzz::demoDatabase();
    changes = eventos::fuzz::changesSoFar();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const RpcService service(methods(), eventos::fuzz::memoryDatabase());
    const RpcReply reply =
        service.handle(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!reply.body.isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(reply.body);
        bool ok = doc.isObject() ? isReplyObject(doc.object()) : doc.isArray();
        for (const QJsonValue& r : doc.array())
            ok = ok && isReplyObject(r);
        if (!ok) {
            std::fprintf(stderr, "resposta que não é JSON-RPC 2.0: %s\n",
                         reply.body.left(500).constData());
            std::abort();
        }
    }
    const long long now = eventos::fuzz::changesSoFar();
    if (now != changes) {
        eventos::fuzz::resetDemoDatabase();
        changes = eventos::fuzz::changesSoFar();
    }
    return 0;
}

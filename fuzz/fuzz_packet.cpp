// The data- and change-packet codec on arbitrary JSON text: decoding either
// refuses with a PacketError or gives a packet that encodes and decodes back
// to itself.
#include "fuzz/fuzz_support.h"

#include "platform/dataset/packet.h"

#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>

using namespace eventos::dataset;

namespace {

// Equal means the same number of rows with equal values in the same order; the change check below
// also uses it on a pair of value rows.
bool sameRows(const QList<Row>& a, const QList<Row>& b) {
    return a == b;
}

// Aborting makes the fuzzer keep the input as a failure. Since this never returns, code after a
// failed check may rely on what was checked.
[[noreturn]] void mismatch(const char* what) {
    std::fprintf(stderr, "pacote %s não volta igual depois de codificado\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eventos::fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // Text that does not parse gives a document that is neither object nor array, so both decoders
    // then get a null value and have to cope with it.
    const QJsonValue json = doc.isObject()  ? QJsonValue(doc.object())
                            : doc.isArray() ? QJsonValue(doc.array())
                                            : QJsonValue();
    try {
        const DataPacket p = decodeDataPacket(json);
        const DataPacket again = decodeDataPacket(encodeDataPacket(p));
        if (again.fields != p.fields || !sameRows(again.rows, p.rows))
            mismatch("de dados");
    } catch (const PacketError&) {
    }
    // A separate try block, so JSON refused as a data packet is still offered to the change-packet
    // decoder.
    try {
        const ChangePacket p = decodeChangePacket(json);
        const ChangePacket again = decodeChangePacket(encodeChangePacket(p));
        if (again.fields != p.fields || again.changes.size() != p.changes.size())
            mismatch("de alterações");
        // The sizes were found equal above, so one index is valid in both lists. Old and new
        // values are wrapped as a two-row list to compare them in one call.
        for (qsizetype i = 0; i < p.changes.size(); ++i)
            if (again.changes[i].op != p.changes[i].op ||
                !sameRows({again.changes[i].oldValues, again.changes[i].newValues},
                          {p.changes[i].oldValues, p.changes[i].newValues}))
                mismatch("de alterações");
    } catch (const PacketError&) {
    }
    return 0;
}

// The transport's request reader on arbitrary bytes, as one connection would
// receive them. The first bytes of the input choose the token, the limits and
// how the rest is cut into reads; the rest is delivered once whole and once in
// those pieces, and both must end alike: the same requests handed on, the same
// refusal, the same bytes left over. Every request handed on is within the
// limits and, with a token set, carried it.
#include "fuzz/fuzz_support.h"

#include "server/rpc/http_request.h"
#include "server/rpc/http_server.h"
#include "server/rpc/ops.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace eventos::server;
using http::RequestReader;
using Step = RequestReader::Step;

namespace {

// What one connection made of its bytes, written out so two runs compare.
struct Outcome {
    std::string text;
    std::vector<http::Request> requests;
};

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_http: %s\n%s\n", what, detail.c_str());
    std::abort();
}

void describe(std::string& out, const http::Request& r, bool keepAlive) {
    out += "request " + r.method + ' ' + r.path + (r.http11 ? " 1.1" : " 1.0") +
           (keepAlive ? " keep" : " close") + '\n';
    for (const auto& [k, v] : r.headers)
        out += "  " + k + ": " + v + '\n';
    out += "  body " + std::to_string(r.body.size()) + ": " + r.body + '\n';
}

// Follows the transport: a header, then its body, then (kept alive) the next
// request from what is left; a refusal or a closing request ends the reading.
Outcome run(const std::vector<std::string_view>& reads, const http::Limits& limits) {
    Outcome o;
    RequestReader r;
    enum { Idle, Head, Body, Ended } phase = Idle;
    for (std::string_view piece : reads) {
        r.in.append(piece);
        while (phase != Ended) {
            if (phase == Idle) {
                if (r.in.empty())
                    break;
                phase = Head;
            }
            if (phase == Head) {
                const Step s = r.readHead(limits);
                if (s == Step::More)
                    break;
                if (s == Step::Refused) {
                    o.text += "refused " + std::to_string(r.refusal().status) + ' ' +
                              r.refusal().body + '\n';
                    phase = Ended;
                    break;
                }
                o.text += r.wantsContinue() ? "continue\n" : "";
                phase = Body;
            }
            const Step s = r.readBody(limits);
            if (s == Step::More)
                break;
            if (s == Step::Refused) {
                o.text += "refused " + std::to_string(r.refusal().status) + ' ' +
                          r.refusal().body + '\n';
                phase = Ended;
                break;
            }
            describe(o.text, r.request, r.keepAlive);
            o.requests.push_back(r.request);
            if (!r.keepAlive) {
                phase = Ended;
                break;
            }
            r.next();
            phase = Idle;
        }
        if (phase == Ended)
            break;
    }
    if (phase != Ended)
        o.text += "waiting in " + std::to_string(int(phase)) + " with " + r.in + '\n';
    return o;
}

std::uint64_t mix(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    eventos::fuzz::initQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Byte 0: token or none, and small or real limits; bytes 1-4: the cuts.
    if (size < 5)
        return 0;
    const std::uint8_t choice = data[0];
    std::uint64_t state = std::uint64_t(data[1]) | std::uint64_t(data[2]) << 8 |
                          std::uint64_t(data[3]) << 16 | std::uint64_t(data[4]) << 24;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 5, size - 5);

    http::Limits limits;
    limits.token = (choice & 1) ? "segredo" : "";
    if (choice & 2) {
        // Small limits, so that every bound is within reach of a short input.
        limits.maxBodyBytes = 64;
        limits.maxHeadBytes = 256;
        limits.maxChunkLineBytes = 16;
    } else {
        limits.maxBodyBytes = 16 * 1024;
    }

    std::vector<std::string_view> cuts;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::uint64_t r = mix(state);
        const std::size_t len = 1 + (r >> 8) % (std::size_t(1) << (r % 12));
        cuts.push_back(bytes.substr(at, len));
        at += cuts.back().size();
    }

    const Outcome whole = run({bytes}, limits);
    const Outcome pieces = run(cuts, limits);
    if (whole.text != pieces.text)
        fail("the same bytes in other reads end otherwise",
             "whole:\n" + whole.text + "in pieces:\n" + pieces.text);

    for (const http::Request& r : whole.requests) {
        if (r.body.size() > limits.maxBodyBytes)
            fail("a body past the limit was handed on", r.body);
        const bool opsRoute = r.method == "GET" && Ops::routes(r.path);
        if (!opsRoute && (r.method != "POST" || r.path != kRpcPath))
            fail("a request for an unknown route was handed on", r.method + ' ' + r.path);
        if (!opsRoute && !http::authorized(r, limits.token))
            fail("a request without the token was handed on");
    }
    return 0;
}

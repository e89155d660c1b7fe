/*
 * Turns the bytes gathered in `in` into a whole HTTP request, or into a ready refusal, without
 * touching a socket. readHead waits for the blank line, parses the head and lets refuseFromHead
 * judge it, then records how the body is framed; readBody depends on that framing and appends to
 * the same request. Both take what they use from the front of `in`, so each may be called again as
 * more bytes arrive, and bytes past the body stay for the next request. A refusal is kept in the
 * reader while the step returned tells the caller to fetch it.
 */
#include "server/rpc/http_request.h"

#include "server/rpc/error.h"
#include "server/rpc/http_server.h"
#include "server/rpc/jsonrpc.h"
#include "server/rpc/ops.h"

#include <algorithm>
#include <cctype>

namespace eventos::server::http {

namespace {

// Compares without an early exit, so the time taken says nothing about how
// much of a guessed token was right.
bool sameToken(const std::string& a, const std::string& b) {
    // A length difference has to be recorded up front: missing bytes read as 0 below, so "a" and
    // "a" followed by a zero byte would otherwise compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, and a plain char above 127 may
    // be negative, hence the cast to unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    // For an empty or all-blank string, substr from npos would throw, so it is answered here.
    if (b == std::string::npos)
        return {};
    const auto e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Whether a comma-separated header value (Connection) names the token.
bool hasToken(const std::string& value, const char* token) {
    std::size_t start = 0;
    // Only the value is lowered, so the token must be passed in lower case. "Keep-Alive, Close" is
    // compared as "keep-alive" and then "close".
    const std::string v = lower(value);
    while (start <= v.size()) {
        std::size_t end = v.find(',', start);
        if (end == std::string::npos)
            end = v.size();
        if (trim(v.substr(start, end - start)) == token)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// The name must be in lower case, as readHead stores it. The reference points into `headers`, or
// to a shared empty string, so it must not outlive a change to the request. An absent field and an
// empty one look alike here; has() tells them apart.
const std::string& Request::header(const char* name) const {
    static const std::string none;
    for (const auto& [k, v] : headers)
        if (k == name)
            return v;
    return none;
}

bool Request::has(const char* name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [name](const auto& h) { return h.first == name; });
}

Response jsonError(int status, int code, const QString& message) {
    Response r;
    r.status = status;
    r.body = RpcService::errorBody(code, message).toStdString();
    r.close = true;
    return r;
}

bool authorized(const Request& req, const std::string& token) {
    if (token.empty())
        return true;
    const std::string& auth = req.header("authorization");
    const std::string prefix = "Bearer ";
    // A header shorter than the seven characters of the prefix already fails compare, so substr is
    // never asked to start past its end.
    return auth.compare(0, prefix.size(), prefix) == 0 &&
           sameToken(auth.substr(prefix.size()), token);
}

RequestReader::Step RequestReader::refuse(Response res) {
    refused_ = std::move(res);
    return Step::Refused;
}

void RequestReader::next() {
    // Only the request is reset. keepAlive must survive, because the server reads it when it
    // starts writing the reply, after dispatch has called this; the framing fields are set again
    // by the next successful readHead.
    request = Request{};
}

// Meaningful only once readHead gave Done, which sets both framing fields. With a declared length
// of zero there is no body for the client to hold back.
bool RequestReader::wantsContinue() const {
    return hasToken(request.header("expect"), "100-continue") &&
           (chunked_ || contentLength_ > 0);
}

RequestReader::Step RequestReader::readHead(const Limits& limits) {
    // Empty lines before a request line are tolerated (RFC 9112, 2.2).
    while (in.size() >= 2 && in.compare(0, 2, "\r\n") == 0)
        in.erase(0, 2);
    const std::size_t end = in.find("\r\n\r\n");
    // With the default bound of 65536, 65539 bytes may still end in the first three bytes of a
    // terminator that starts at 65536; with 65540 it could start no earlier than 65537.
    if (end == std::string::npos) {
        // Refused only once no end of header can still come within the bound
        // (the last three bytes may be the start of it): the same bytes in
        // other reads must get the same answer.
        if (in.size() > limits.maxHeadBytes + 3)
            return refuse(jsonError(431, rpc_code::InvalidRequest,
                                    QStringLiteral("O cabeçalho da requisição é grande demais.")));
        return Step::More;
    }
    // A head that arrives whole in one read skips the check above, so the bound is applied to it
    // here as well.
    if (end > limits.maxHeadBytes)
        return refuse(jsonError(431, rpc_code::InvalidRequest,
                                QStringLiteral("O cabeçalho da requisição é grande demais.")));
    const std::string head = in.substr(0, end);
    // The four bytes of the terminator go too, which leaves the first body byte at the front of
    // `in` for readBody.
    in.erase(0, end + 4);
    Request& r = request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const auto sp1 = line.find(' ');
    const auto sp2 = sp1 == std::string::npos ? sp1 : line.find(' ', sp1 + 1);
    const auto bad = [&] {
        return refuse(jsonError(400, rpc_code::InvalidRequest,
                                QStringLiteral("Requisição HTTP inválida (400).")));
    };
    // Exactly two spaces are accepted. "GET /x HTTP/1.1" has them at 3 and 6, giving "GET", "/x"
    // and "HTTP/1.1".
    if (sp2 == std::string::npos || line.find(' ', sp2 + 1) != std::string::npos)
        return bad();
    r.method = line.substr(0, sp1);
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string version = line.substr(sp2 + 1);
    if (version == "HTTP/1.1")
        r.http11 = true;
    else if (version == "HTTP/1.0")
        r.http11 = false;
    else if (version.rfind("HTTP/", 0) == 0)
        return refuse(jsonError(505, rpc_code::InvalidRequest,
                                QStringLiteral("Versão de HTTP não suportada; use HTTP/1.1.")));
    else
        return bad();
    // Two adjacent spaces pass the count above but leave the target empty.
    if (r.method.empty() || target.empty())
        return bad();
    r.path = target.substr(0, target.find('?'));
    // lineEnd is npos when the head is a request line alone, and again after the last field, which
    // ends the loop.
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string field =
            head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const auto colon = field.find(':');
        // No name, or blanks before the colon (RFC 9112, 5.1), or a folded line.
        if (colon == std::string::npos || colon == 0 || field.find_first_of(" \t") < colon)
            return bad();
        // The split is at the first colon, so "Host: a:80" is stored as "host" and "a:80".
        r.headers.emplace_back(lower(field.substr(0, colon)), trim(field.substr(colon + 1)));
    }
    const std::string& connection = r.header("connection");
    keepAlive = r.http11 ? !hasToken(connection, "close") : hasToken(connection, "keep-alive");

    // Decided before any body byte is used, and before the framing below is recorded.
    if (auto refused = refuseFromHead(limits))
        return refuse(std::move(*refused));
    chunked_ = r.has("transfer-encoding");
    // The leading "0" makes an absent Content-Length parse as zero instead of throwing;
    // refuseFromHead has already ensured that a present one is all digits.
    contentLength_ = chunked_ ? 0 : std::stoull("0" + r.header("content-length"));
    chunk_ = Chunk::Size;
    chunkLeft_ = 0;
    trailerBytes_ = 0;
    return Step::Done;
}

std::optional<Response> RequestReader::refuseFromHead(const Limits& limits) const {
    const Request& r = request;
    // A path of the operators' routes counts only with GET; with another method it gets the 404
    // below unless it is also the RPC path.
    const bool opsRoute = r.method == "GET" && Ops::routes(r.path);
    if (r.path != kRpcPath && !opsRoute)
        return jsonError(
            404, rpc_code::InvalidRequest,
            QStringLiteral("Endereço desconhecido: use POST %1.").arg(QLatin1String(kRpcPath)));
    if (!opsRoute && r.method != "POST") {
        Response res =
            jsonError(405, rpc_code::InvalidRequest, QStringLiteral("Use o método HTTP POST."));
        res.headers.emplace_back("Allow", "POST");
        return res;
    }
    // The operators' routes check the token themselves (/health needs none).
    if (!opsRoute && !authorized(r, limits.token)) {
        Response res = jsonError(401, rpc_code::Unauthorized,
                                 QStringLiteral("Acesso negado: chave de acesso ao servidor "
                                                "ausente ou inválida."));
        res.headers.emplace_back("WWW-Authenticate", "Bearer");
        return res;
    }
    // A compressed body would inflate far past the size limit; the client
    // never sends one.
    const std::string coding = lower(r.header("content-encoding"));
    if (!coding.empty() && coding != "identity")
        return jsonError(415, rpc_code::InvalidRequest,
                         QStringLiteral("O servidor não aceita requisições compactadas; envie o "
                                        "corpo sem Content-Encoding."));
    const bool hasLength = r.has("content-length");
    // Both framings together answer 400, a coding other than plain "chunked" answers 501. Accepted
    // chunked bodies have no size to check yet, so readBody enforces the limit.
    if (r.has("transfer-encoding")) {
        // Both framings at once is how requests are smuggled (RFC 9112, 6.1).
        if (lower(r.header("transfer-encoding")) != "chunked" || hasLength)
            return jsonError(hasLength ? 400 : 501, rpc_code::InvalidRequest,
                             QStringLiteral("Transfer-Encoding não suportado: envie o corpo com "
                                            "Content-Length ou chunked."));
        return std::nullopt;
    }
    if (hasLength) {
        const std::string& v = r.header("content-length");
        // Nineteen digits reach at most 9999999999999999999, which fits in 64 bits, so the
        // conversions here and in readHead cannot overflow.
        if (v.empty() || v.size() > 19 || v.find_first_not_of("0123456789") != std::string::npos)
            return jsonError(400, rpc_code::InvalidRequest,
                             QStringLiteral("Content-Length inválido."));
        if (std::stoull(v) > limits.maxBodyBytes)
            return jsonError(413, rpc_code::TooLarge,
                             QStringLiteral("A requisição excede o tamanho máximo aceito pelo "
                                            "servidor."));
    }
    return std::nullopt;
}

RequestReader::Step RequestReader::readBody(const Limits& limits) {
    Request& r = request;
    const auto tooLarge = [&] {
        return refuse(jsonError(413, rpc_code::TooLarge,
                                QStringLiteral("A requisição excede o tamanho máximo aceito pelo "
                                               "servidor.")));
    };
    if (!chunked_) {
        // Takes no more than the declared length, so the subtraction cannot wrap and a following
        // request stays in `in`. A length of zero is Done on the first call.
        const std::size_t take = std::min(in.size(), contentLength_ - r.body.size());
        r.body.append(in, 0, take);
        in.erase(0, take);
        return r.body.size() == contentLength_ ? Step::Done : Step::More;
    }
    // Chunked (RFC 9112, 7.1), decoded as it comes and held to the limit.
    std::size_t pos = 0;
    const auto bad = [&] {
        return refuse(
            jsonError(400, rpc_code::InvalidRequest, QStringLiteral("Corpo chunked inválido.")));
    };
    // A chunk-size or trailer line, whole (eol found) or not yet, is held to
    // its bound alike; an unfinished one only once its end can no longer
    // come within it (its last byte may be the "\r").
    const auto lineWithinBound = [&](std::size_t eol, std::size_t from) {
        return eol != std::string::npos ? eol - from <= limits.maxChunkLineBytes
                                        : in.size() - from <= limits.maxChunkLineBytes + 1;
    };
    // Each pass moves to another state, uses up a trailer line, or leaves the loop for want of
    // bytes. The state lives in members, so the next call resumes where this one stopped.
    while (true) {
        if (chunk_ == Chunk::Size) {
            const std::size_t eol = in.find("\r\n", pos);
            if (!lineWithinBound(eol, pos))
                return bad();
            if (eol == std::string::npos)
                break;
            const std::string line = in.substr(pos, eol - pos);
            // Anything after ";" is ignored: "1a;x=y" gives "1a", a chunk of 26 bytes.
            const std::string digits = trim(line.substr(0, line.find(';')));
            if (digits.empty() || digits.size() > 16 ||
                digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                return bad();
            const std::size_t size = std::stoull(digits, nullptr, 16);
            // The size is tested alone first because the sum could wrap: 10 bytes held plus
            // ffffffffffffffff would come to 9 and pass. Refusing here precedes storing any of the
            // chunk.
            if (size > limits.maxBodyBytes || r.body.size() + size > limits.maxBodyBytes)
                return tooLarge();
            pos = eol + 2;
            chunkLeft_ = size;
            chunk_ = size == 0 ? Chunk::Trailer : Chunk::Data;
        } else if (chunk_ == Chunk::Data) {
            const std::size_t take = std::min(chunkLeft_, in.size() - pos);
            r.body.append(in, pos, take);
            pos += take;
            chunkLeft_ -= take;
            if (chunkLeft_ > 0)
                break;
            chunk_ = Chunk::DataEnd;
        } else if (chunk_ == Chunk::DataEnd) {
            // The line end after the data may be split between two reads, so both bytes are
            // awaited before judging them.
            if (in.size() - pos < 2)
                break;
            if (in.compare(pos, 2, "\r\n") != 0)
                return bad();
            pos += 2;
            chunk_ = Chunk::Size;
        } else { // trailer fields, dropped, up to an empty line
            const std::size_t eol = in.find("\r\n", pos);
            if (!lineWithinBound(eol, pos))
                return bad();
            if (eol == std::string::npos)
                break;
            // Counted in a member because used lines are erased between calls; without the total,
            // endless short trailer lines would each pass the line bound.
            trailerBytes_ += eol - pos + 2;
            if (trailerBytes_ > limits.maxHeadBytes)
                return bad();
            const bool last = eol == pos;
            pos = eol + 2;
            if (last) {
                // This return bypasses the erase after the loop, so the used bytes are dropped
                // here, leaving the start of any next request.
                in.erase(0, pos);
                return Step::Done;
            }
        }
    }
    // One erase for everything used in this call, rather than shifting the buffer after each
    // chunk. An incomplete line stays at the front and is searched again next time.
    in.erase(0, pos);
    return Step::More;
}

} // namespace eventos::server::http

#pragma once
// gzip for replies (RFC 9110, 8.4 and 12.5.3): a reply is compressed only for
// a client that asks for it in Accept-Encoding, and only when it is large
// enough to gain from it, so any HTTP client still reads plain JSON.
#include <QByteArray>

#include <string>

namespace eventos::server {

// Replies below this size go out as they are: the header and the work of
// compressing would cost more than the bytes saved.
constexpr qsizetype kCompressFromBytes = 1024;

// True when an Accept-Encoding header value accepts gzip: "gzip" or "x-gzip"
// (or "*" when gzip is not named) with a quality above zero.
bool acceptsGzip(const std::string& acceptEncoding);

// The bytes as one gzip member (RFC 1952); empty when zlib fails.
std::string gzip(const QByteArray& bytes);

} // namespace eventos::server

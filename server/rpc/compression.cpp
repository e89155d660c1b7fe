#include "server/rpc/compression.h"

#include <QList>

#include <algorithm>

#include <zlib.h>

namespace eventos::server {

namespace {

// The quality of one coding: "q=0" refuses it, a missing q is 1 (RFC 9110,
// 12.4.2). A malformed value counts as a refusal.
double quality(const QByteArray& params) {
    for (const QByteArray& param : params.split(';')) {
        const QByteArray p = param.trimmed();
        if (p.size() < 2 || (p[0] != 'q' && p[0] != 'Q') || p[1] != '=')
            continue;
        bool ok = false;
        const double q = p.mid(2).trimmed().toDouble(&ok);
        return ok ? q : 0;
    }
    return 1;
}

} // namespace

bool acceptsGzip(const std::string& acceptEncoding) {
    const QByteArray header = QByteArray::fromStdString(acceptEncoding);
    double gzipQuality = -1, anyQuality = -1;
    for (const QByteArray& item : header.split(',')) {
        const qsizetype semicolon = item.indexOf(';');
        const QByteArray coding = (semicolon < 0 ? item : item.left(semicolon)).trimmed().toLower();
        const double q = quality(semicolon < 0 ? QByteArray() : item.mid(semicolon + 1));
        if (coding == "gzip" || coding == "x-gzip")
            gzipQuality = std::max(gzipQuality, q);
        else if (coding == "*")
            anyQuality = std::max(anyQuality, q);
    }
    return gzipQuality >= 0 ? gzipQuality > 0 : anyQuality > 0;
}

std::string gzip(const QByteArray& bytes) {
    z_stream z{};
    // 15 window bits plus 16: a gzip header and trailer instead of zlib's.
    // The fastest level: JSON of repeated field values shrinks nearly as much
    // with it, at a fraction of the time of the default level.
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out;
    out.resize(deflateBound(&z, uLong(bytes.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.constData()));
    z.avail_in = uInt(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::string();
}

} // namespace eventos::server

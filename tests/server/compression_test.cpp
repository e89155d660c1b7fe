// gzip of replies on its own: which Accept-Encoding values ask for it, and
// that what is written inflates back to the same bytes.
#include "server/rpc/compression.h"

#include <gtest/gtest.h>

#include <zlib.h>

using namespace eventos::server;

namespace {

// Inflates one gzip member; empty when the bytes are no gzip.
QByteArray gunzip(const std::string& packed) {
    z_stream z{};
    // 15 is zlib's largest window and the added 16 accepts only the gzip wrapper, so zlib or raw
    // deflate data fails here.
    if (inflateInit2(&z, 15 + 16) != Z_OK)
        return {};
    QByteArray out;
    char buf[16384];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    z.avail_in = uInt(packed.size());
    int rc = Z_OK;
    // Each pass drains up to one buffer. Truncated input ends the loop too: inflate can make no
    // progress and returns Z_BUF_ERROR, which gives the empty result.
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof(buf);
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, qsizetype(sizeof(buf) - z.avail_out));
    }
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

TEST(Compression, AcceptEncodingIsReadAsRfc9110Says) {
    struct {
        const char* header;
        bool gzip;
    } cases[] = {
        {"", false},
        {"gzip", true},
        {"GZIP", true},
        {"x-gzip", true},
        {"gzip, deflate, br", true},
        {"br;q=1.0, gzip;q=0.5", true},
        {"gzip;q=0", false},
        {"gzip; q=0.000", false},
        {"gzip;q=abc", false},
        {"deflate, br", false},
        {"identity", false},
        {"*", true},
        {"*;q=0", false},
        {"gzip;q=0, *", false},
        {"gzipped", false},
        {" , ,gzip ,", true},
    };
    // A zero weight refuses the coding, and an explicit gzip entry outweighs "*": "gzip;q=0, *" is
    // false though "*" alone is true. Names match whole, so "gzipped" does not count, and empty
    // list elements are skipped.
    for (const auto& c : cases)
        EXPECT_EQ(c.gzip, acceptsGzip(c.header)) << '"' << c.header << '"';
}

TEST(Compression, GzipInflatesBackToTheSameBytes) {
    QByteArray json = "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":[";
    for (int i = 0; i < 2000; ++i)
        json += "[\"0001\",\"" + QByteArray::number(i) + "\",\"Coxinha de frango\",12.5],";
    json += "[]]}";
    // The length is given because the first byte is NUL, where a plain C string would end.
    const QByteArray binary("\x00\xff\x1f\x8b rest", 9);
    for (const QByteArray& bytes : {json, binary, QByteArray()}) {
        const std::string packed = gzip(bytes);
        // A gzip member has a 10-byte header and an 8-byte trailer, so even the empty input
        // reaches 18 bytes.
        ASSERT_GE(packed.size(), 18u); // header and trailer
        EXPECT_EQ('\x1f', packed[0]);
        EXPECT_EQ('\x8b', packed[1]);
        EXPECT_EQ(bytes, gunzip(packed));
    }
    EXPECT_LT(gzip(json).size(), std::size_t(json.size()) / 4) << "repeated JSON shrinks";
}

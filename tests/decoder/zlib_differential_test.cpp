// The zlib chunk decoder takes a faster inflater when it can; whichever runs,
// it must accept exactly the streams stock zlib accepts and give the same
// bytes. Checked on valid, truncated and bit-flipped streams.
#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>

#include "zuv/pattern_decoders.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

// Stock zlib, one stream, trailing bytes ignored; nullopt if it fails.
std::optional<Bytes> stock_inflate(const Bytes& payload) {
    z_stream strm{};
    if (inflateInit(&strm) != Z_OK) {
        return std::nullopt;
    }
    Bytes out(1 << 20);
    strm.next_in = const_cast<Bytef*>(payload.data());
    strm.avail_in = static_cast<uInt>(payload.size());
    strm.next_out = out.data();
    strm.avail_out = static_cast<uInt>(out.size());
    const int ret = inflate(&strm, Z_FINISH);
    out.resize(strm.total_out);
    inflateEnd(&strm);
    return ret == Z_STREAM_END ? std::optional<Bytes>(out) : std::nullopt;
}

std::optional<Bytes> chunk_inflate(const Bytes& payload) {
    try {
        OutputBuffer out;
        decode_pattern3_zlib(payload, out);
        return Bytes(out.view().begin(), out.view().end());
    } catch (const Error&) {
        return std::nullopt;
    }
}

TEST(ZlibDifferential, AgreesWithStockZlib) {
    std::mt19937 rng(9);
    int checked = 0;
    for (int level : {0, 1, 6, 9}) {
        for (std::size_t size : {0U, 1U, 100U, 5000U, 300000U}) {
            const Bytes stream = test::zlib_compress(
                test::code_like_bytes(size, static_cast<std::uint32_t>(rng())), level);
            std::vector<Bytes> variants = {stream};
            for (int i = 0; i < 40; ++i) {
                Bytes flipped = stream;
                flipped[rng() % flipped.size()] ^= static_cast<std::uint8_t>(1U << (rng() % 8));
                variants.push_back(flipped);
                variants.emplace_back(stream.begin(), stream.begin() + rng() % stream.size());
            }
            for (const Bytes& payload : variants) {
                EXPECT_EQ(chunk_inflate(payload), stock_inflate(payload));
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 1000);
}

}  // namespace
}  // namespace zuv

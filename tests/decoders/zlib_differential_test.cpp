// The zlib chunk decoder takes a faster inflater when it can; whichever runs,
// it must accept exactly the streams stock zlib accepts, give the same bytes
// and refuse with the same words. Checked on valid, truncated and bit-flipped
// streams, with the Adler-32 made to match what stock zlib decodes so that
// flips in the codes are not merely caught by the checksum.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <utility>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "decoders/zlib_fast_inflate.h"
#include "stock_zlib.h"
#include "zlib_verdict.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using Result = test::ZlibVerdict;

// Stock zlib's verdict in the decoder's terms: no bytes on failure.
Result stock_result(const Bytes& payload) {
    test::StockInflate stock = test::stock_inflate(payload);
    return {stock.error.empty() ? std::move(stock.output) : Bytes{}, stock.error};
}

Result chunk_inflate(const Bytes& payload, bool streamed) {
    return test::zlib_verdict(payload, streamed ? 4096 : 0);
}

// zlib's own encoder with a chosen strategy (fixed codes, Huffman only, runs).
Bytes compress_with(ByteView plain, int level, int strategy) {
    z_stream strm{};
    EXPECT_EQ(deflateInit2(&strm, level, Z_DEFLATED, 15, 8, strategy), Z_OK);
    Bytes out(deflateBound(&strm, static_cast<uLong>(plain.size())));
    strm.next_in = const_cast<Bytef*>(plain.data());  // zlib's API is not const-correct
    strm.avail_in = static_cast<uInt>(plain.size());
    strm.next_out = out.data();
    strm.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&strm, Z_FINISH), Z_STREAM_END);
    out.resize(strm.total_out);
    deflateEnd(&strm);
    return out;
}

// The stream with its trailer replaced by the Adler-32 of what stock zlib
// decodes from its deflate data, as far as it gets.
Bytes with_matching_adler(Bytes stream) {
    const ByteView deflate = ByteView(stream).subspan(2, stream.size() - 6);
    const std::uint32_t adler = test::adler32_of(test::stock_inflate(deflate, -15).output);
    for (std::size_t i = 0; i < 4; ++i) {
        stream[stream.size() - 4 + i] = static_cast<std::uint8_t>(adler >> (24 - 8 * i));
    }
    return stream;
}

TEST(ZlibDifferential, AgreesWithStockZlib) {
    std::mt19937 rng(9);
    int refused = 0;
    int accepted = 0;
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
        for (const int level : {0, 1, 6, 9}) {
            for (const std::size_t size : {0U, 1U, 100U, 5000U, 70000U}) {
                const Bytes plain = test::code_like_bytes(size, static_cast<std::uint32_t>(rng()));
                const Bytes stream = compress_with(plain, level, strategy);
                std::vector<Bytes> variants = {stream};
                for (int i = 0; i < 30; ++i) {
                    Bytes flipped = stream;
                    flipped[rng() % flipped.size()] ^= static_cast<std::uint8_t>(1U << (rng() % 8));
                    variants.push_back(flipped);
                    variants.push_back(with_matching_adler(flipped));
                    variants.emplace_back(stream.begin(), stream.begin() + rng() % stream.size());
                }
                for (const Bytes& payload : variants) {
                    const Result stock = stock_result(payload);
                    (stock.error.empty() ? accepted : refused) += 1;
                    for (const bool streamed : {false, true}) {
                        ASSERT_EQ(chunk_inflate(payload, streamed), stock)
                            << "strategy " << strategy << ", level " << level << ", size " << size
                            << (streamed ? ", streamed" : "");
                    }
                }
            }
        }
    }
    // Both outcomes well represented, or the comparison proves little.
    EXPECT_GT(accepted, 500);
    EXPECT_GT(refused, 2000);
}

// The fast inflater may give up on anything, and zlib would still decode it
// right, so only this shows whether the fast path is taken at all: it must
// take every stream zlib's own encoder makes, with exactly enough room.
TEST(ZlibDifferential, TheFastInflaterTakesEveryOrdinaryStream) {
    FastInflater fast;
    const Bytes repeats = test::concat(std::vector<Bytes>(3000, test::bytes_of("abcabd")));
    for (const int strategy : {Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE}) {
        for (const int level : {0, 1, 6, 9}) {
            for (const std::size_t size : {1U, 100U, 5000U, 70000U}) {
                const Bytes plain = test::code_like_bytes(size, static_cast<std::uint32_t>(size));
                for (const Bytes& data : {plain, repeats}) {
                    const Bytes stream = compress_with(data, level, strategy);
                    Bytes out(data.size());
                    EXPECT_EQ(fast.inflate(stream, out), data.size())
                        << "strategy " << strategy << ", level " << level << ", size " << size;
                    EXPECT_EQ(out, data);
                }
            }
        }
    }
}

}  // namespace
}  // namespace zuv

// Patterns 3 and 7: one zlib stream, trailing bytes ignored, every malformed
// stream refused with a text that says what is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuv/pattern_decoders.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::bytes_of;
using test::concat;
using test::zlib_compress;

// Copies the bytes out before the buffer goes away. A refused stream leaves as an Error, which
// inflate_error turns into text.
Bytes inflate_chunk(const Bytes& payload) {
    OutputBuffer out;
    decode_pattern3_zlib(payload, out);
    return Bytes(out.view().begin(), out.view().end());
}

std::string inflate_error(const Bytes& payload) {
    try {
        inflate_chunk(payload);
    } catch (const Error& e) {
        return e.what();
    }
    // Matches none of the expected texts, so a malformed stream that gets accepted fails the
    // comparison.
    return "(no error)";
}

TEST(Zlib, DecodesOneStreamAndIgnoresWhatFollows) {
    const Bytes plain = test::code_like_bytes(3 << 20, 7);  // several output growth steps
    const Bytes stream = zlib_compress(plain, 9);
    EXPECT_EQ(inflate_chunk(stream), plain);
    EXPECT_EQ(inflate_chunk(concat({stream, bytes_of("trailing bytes")})), plain);
    // A complete second stream counts as trailing bytes too: its output must not be joined on.
    EXPECT_EQ(inflate_chunk(concat({stream, zlib_compress(bytes_of("second"))})), plain);
    // Compressing nothing still gives a header and trailer, so this is valid, unlike the empty
    // payload refused below.
    EXPECT_EQ(inflate_chunk(zlib_compress({})), Bytes{});
}

TEST(Zlib, KeepsTheOutputAlreadyInTheBuffer) {
    OutputBuffer out;
    out.append(bytes_of("before|"));
    // Decoding has to append at the buffer's current end; starting over would lose the earlier
    // bytes.
    decode_pattern7_zero_plus_zlib(zlib_compress(bytes_of("after")), out);
    EXPECT_TRUE(std::ranges::equal(out.view(), bytes_of("before|after")));
}

TEST(Zlib, RefusesMalformedStreams) {
    const Bytes stream = zlib_compress(bytes_of("some text that compresses, some text"));
    Bytes bad_adler = stream;
    // The last byte belongs to the Adler-32 trailer, so the data still decodes and only the
    // checksum disagrees.
    bad_adler[bad_adler.size() - 1] ^= 0x01;
    Bytes bad_check = stream;
    bad_check[1] ^= 1;  // header check bits no longer a multiple of 31
    // A valid header asking for a 64 KiB window: CINFO 8.
    const Bytes big_window = {0x88, 0x1C, 0x03, 0x00};
    // FDICT set, with a valid check.
    const Bytes preset_dict = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01};
    struct Case {
        const char* name;
        Bytes payload;
        std::string error;
    };
    // Both hand-made headers pass the check (0x881C = 31 * 1124, 0x78BB = 31 * 997), so the window
    // size and the dictionary flag are what get them refused.
    const std::vector<Case> cases = {
        {"empty", {}, "zlib stream is empty"},
        {"header only", Bytes(stream.begin(), stream.begin() + 2), "zlib stream is truncated"},
        {"no trailer", Bytes(stream.begin(), stream.end() - 4), "zlib stream is truncated"},
        {"bad adler", bad_adler, "zlib stream is corrupt: incorrect data check"},
        {"bad header", bad_check, "zlib stream is corrupt: incorrect header check"},
        {"window", big_window, "zlib stream is corrupt: invalid window size"},
        {"dictionary", preset_dict, "zlib stream needs a preset dictionary"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(inflate_error(c.payload), c.error) << c.name;
    }
}

TEST(Zlib, EveryTruncationFails) {
    const Bytes stream = zlib_compress(test::code_like_bytes(5000, 3));
    // Starts at 1 because an empty payload has its own message, and ends one byte short of the
    // valid stream.
    for (std::size_t len = 1; len < stream.size(); ++len) {
        EXPECT_EQ(inflate_error(Bytes(stream.begin(), stream.begin() + len)),
                  "zlib stream is truncated")
            << len;
    }
}

}  // namespace
}  // namespace zuv

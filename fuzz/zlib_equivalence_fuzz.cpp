// Fuzz target: the pattern-3 decoder against stock zlib's inflate. Both must
// accept the same streams, give the same bytes and refuse with zlib's own
// words, held whole or streamed through a small window.
//
// The first input byte picks what the rest is:
// - even: a whole zlib stream, as it comes;
// - odd: deflate data alone. It gets a zlib header and the Adler-32 of what
//   stock zlib makes of it, so that mutations reach the deflate codes instead
//   of dying on the checksum.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decoders/pattern_decoders.h"
#include "fuzz_support.h"

namespace zuv::fuzz {
namespace {

// Output beyond this is not compared (the project's buffer stops there).
constexpr std::size_t MAX_OUTPUT = WINDOW;
// Small enough that most chunks are handed on several times.
constexpr std::size_t STREAMING_WINDOW = 4096;

struct Outcome {
    bool too_large = false;
    std::string error;  // empty: accepted
    Bytes chunk;
};

// Stock zlib on one stream; `window_bits` 15 for a zlib stream, -15 for raw
// deflate data. The error text is the one the decoder must give.
Outcome stock_inflate(ByteView comp, int window_bits) {
    Outcome outcome;
    z_stream strm{};
    if (inflateInit2(&strm, window_bits) != Z_OK) {
        finding("zlib could not start");
    }
    // Allocated once: sizing a fresh buffer per input would cost more than
    // the inflating.
    static std::vector<std::uint8_t> space(MAX_OUTPUT + 1);
    strm.next_in = const_cast<Bytef*>(comp.data());  // zlib's API is not const-correct
    strm.avail_in = static_cast<uInt>(comp.size());
    strm.next_out = space.data();
    strm.avail_out = static_cast<uInt>(space.size());
    const int ret = inflate(&strm, Z_FINISH);
    outcome.chunk.assign(space.begin(),
                         space.begin() + static_cast<std::ptrdiff_t>(strm.total_out));
    if (ret == Z_NEED_DICT) {
        outcome.error = "zlib stream needs a preset dictionary";
    } else if (ret == Z_DATA_ERROR) {
        outcome.error = std::string("zlib stream is corrupt: ") + strm.msg;
    } else if (ret != Z_STREAM_END) {
        outcome.too_large = strm.avail_out == 0;
        outcome.error = "zlib stream is truncated";
    }
    inflateEnd(&strm);
    return outcome;
}

Outcome project_inflate(ByteView comp) {
    Outcome outcome;
    MemoryLimit memory(std::uint64_t{256} << 20);
    DecoderContext ctx(memory, true);
    DecodeBuffer out(MAX_OUTPUT);
    try {
        decode_pattern3_zlib(comp, out, ctx);
        outcome.chunk.assign(out.view().begin(), out.view().end());
    } catch (const Error& e) {
        outcome.error = e.what();
    } catch (const DeferToCommitter&) {
        outcome.too_large = true;
    }
    return outcome;
}

// Deflate data wrapped as a zlib stream whose Adler-32 matches what stock
// zlib decodes from it (or from as much of it as it decodes).
Bytes wrap_deflate(ByteView deflate) {
    const Outcome raw = stock_inflate(deflate, -15);
    const uLong adler =
        adler32(adler32(0, nullptr, 0), raw.chunk.data(), static_cast<uInt>(raw.chunk.size()));
    Bytes stream = {0x78, 0x9C};
    stream.insert(stream.end(), deflate.begin(), deflate.end());
    for (const int shift : {24, 16, 8, 0}) {
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return stream;
}

}  // namespace
}  // namespace zuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    if (size == 0) {
        return 0;
    }
    const ByteView rest(data + 1, size - 1);
    const Bytes comp =
        (data[0] & 1) != 0 ? fuzz::wrap_deflate(rest) : Bytes(rest.begin(), rest.end());
    const fuzz::Outcome stock = fuzz::stock_inflate(comp, 15);
    const fuzz::Outcome project = fuzz::project_inflate(comp);
    if (stock.too_large || project.too_large) {
        return 0;
    }
    if (comp.empty()) {
        if (project.error != "zlib stream is empty") {
            fuzz::finding("an empty payload was not refused as empty");
        }
        return 0;
    }
    if (project.error != stock.error) {
        fuzz::finding("accepted or refused unlike stock zlib, or with other words");
    }
    if (project.error.empty() && project.chunk != stock.chunk) {
        fuzz::finding("bytes differ from stock zlib's");
    }
    Bytes streamed;
    std::string streamed_error;
    try {
        streamed = test::decode_streaming(decode_pattern3_zlib, comp, fuzz::STREAMING_WINDOW);
    } catch (const Error& e) {
        streamed_error = e.what();
    }
    if (streamed_error != stock.error || (stock.error.empty() && streamed != stock.chunk)) {
        fuzz::finding("streaming through a small window changed the outcome");
    }
    return 0;
}

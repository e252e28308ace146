// Fuzz target: the pattern-3 decoder against stock zlib's inflate. Both must
// accept the same streams, give the same bytes and refuse with zlib's own
// words, held whole or streamed through a small window.
//
// The first input byte picks what the rest is:
// - 0 (mod 3): a whole zlib stream, as it comes;
// - 1: deflate data alone. It gets a zlib header and the Adler-32 of what
//   stock zlib makes of it, so that mutations reach the deflate codes instead
//   of dying on the checksum;
// - 2: deflate data alone, with the Adler-32 of what the fast inflater makes
//   of it: a fast inflater that took codes zlib refuses would pass its own
//   checksum here, and differ from zlib, instead of quietly giving up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decoders/pattern_decoders.h"
#include "decoders/zlib_fast_inflate.h"
#include "fuzz_support.h"
#include "stock_zlib.h"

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

Outcome project_inflate(ByteView payload) {
    Outcome outcome;
    MemoryLimit memory(std::uint64_t{256} << 20);
    DecoderContext ctx(memory, true);
    DecodeBuffer out(MAX_OUTPUT);
    try {
        decode_pattern3_zlib(payload, out, ctx);
        outcome.chunk.assign(out.view().begin(), out.view().end());
    } catch (const Error& e) {
        outcome.error = e.what();
    } catch (const DeferToCommitter&) {
        outcome.too_large = true;
    }
    return outcome;
}

// Deflate data wrapped as a zlib stream whose Adler-32 matches what stock
// zlib decodes from it, as far as it gets, or what the fast inflater does.
Bytes wrap_deflate(ByteView deflate, bool fast_adler) {
    if (!fast_adler) {
        return test::zlib_wrap(
            deflate, test::adler32_of(test::stock_inflate(deflate, -15, MAX_OUTPUT + 1).output));
    }
    static FastInflater fast;
    static Bytes space(MAX_OUTPUT);
    return test::zlib_wrap(deflate,
                           fast.output_adler(test::zlib_wrap(deflate, 0), space).value_or(0));
}

}  // namespace
}  // namespace zuv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zuv;
    if (size == 0) {
        return 0;
    }
    const ByteView rest(data + 1, size - 1);
    const Bytes payload = data[0] % 3 == 0 ? Bytes(rest.begin(), rest.end())
                                           : fuzz::wrap_deflate(rest, data[0] % 3 == 2);
    const test::StockInflate stock = test::stock_inflate(payload, 15, fuzz::MAX_OUTPUT + 1);
    const fuzz::Outcome project = fuzz::project_inflate(payload);
    if (stock.out_of_room || project.too_large) {
        return 0;
    }
    if (payload.empty()) {
        if (project.error != "zlib stream is empty") {
            fuzz::finding("an empty payload was not refused as empty");
        }
        return 0;
    }
    if (project.error != stock.error) {
        fuzz::finding("accepted or refused unlike stock zlib, or with other words");
    }
    if (project.error.empty() && project.chunk != stock.output) {
        fuzz::finding("bytes differ from stock zlib's");
    }
    Bytes streamed;
    std::string streamed_error;
    try {
        streamed = test::decode_streaming(decode_pattern3_zlib, payload, fuzz::STREAMING_WINDOW);
    } catch (const Error& e) {
        streamed_error = e.what();
    }
    if (streamed_error != stock.error || (stock.error.empty() && streamed != stock.output)) {
        fuzz::finding("streaming through a small window changed the outcome");
    }
    return 0;
}

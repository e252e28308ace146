// Pattern 1, 2 and 6 decoding speed on code-like data, each against a plain
// baseline: the bit-by-bit reference for pattern 1 and a byte-at-a-time loop
// for the run-length codes. Rates count decoded (output) bytes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "decoders/pattern_decoders.h"
#include "prefix_code_reference.h"
#include "run/machine_memory.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

constexpr std::size_t PLAIN_SIZE = std::size_t{4} << 20;

const Bytes& plain() {
    static const Bytes bytes = test::code_like_bytes(PLAIN_SIZE, 42);
    return bytes;
}

const Bytes& payload(std::uint8_t pattern) {
    static const Bytes pattern1 = test::encode_payload(1, plain());
    static const Bytes pattern2 = test::encode_payload(2, plain());
    static const Bytes pattern6 = test::encode_payload(6, plain());
    return pattern == 1 ? pattern1 : pattern == 2 ? pattern2 : pattern6;
}

// Decodes into one reused buffer, so page faults of a fresh buffer are not
// counted against the decoder.
void run_decoder(benchmark::State& state, ChunkDecoder decoder, std::uint8_t pattern) {
    const Bytes& comp = payload(pattern);
    MemoryLimit memory(default_memory_limit());
    DecoderContext ctx(memory, true);
    DecodeBuffer out(PLAIN_SIZE);
    for ([[maybe_unused]] auto _ : state) {
        out.clear();
        decoder(comp, out, ctx);
        benchmark::DoNotOptimize(out.data());
    }
    if (out.size() != plain().size()) {
        state.SkipWithError("decoded size is wrong");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

// The scan as written first: one byte, one decision, one push at a time.
void run_length_byte_loop(ByteView comp, std::uint8_t marker, Bytes& out) {
    for (std::size_t i = 0; i < comp.size(); ++i) {
        if (comp[i] == marker && i + 1 < comp.size()) {
            for (unsigned count = comp[++i]; count != 0; --count) {
                out.push_back(marker);
            }
        } else {
            out.push_back(comp[i]);
        }
    }
}

void run_byte_loop(benchmark::State& state, std::uint8_t pattern, std::uint8_t marker) {
    const Bytes& comp = payload(pattern);
    Bytes out;
    for ([[maybe_unused]] auto _ : state) {
        out.clear();
        run_length_byte_loop(comp, marker, out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != plain()) {
        state.SkipWithError("decoded bytes are wrong");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}

void BM_Pattern1Fast(benchmark::State& state) { run_decoder(state, decode_pattern1_zuv, 1); }
void BM_Pattern1Reference(benchmark::State& state) {
    run_decoder(state, decode_pattern1_reference, 1);
}
void BM_Pattern2Decoder(benchmark::State& state) {
    run_decoder(state, decode_pattern2_zero_rle, 2);
}
void BM_Pattern2ByteLoop(benchmark::State& state) { run_byte_loop(state, 2, 0x00); }
void BM_Pattern6Decoder(benchmark::State& state) { run_decoder(state, decode_pattern6_ff_rle, 6); }
void BM_Pattern6ByteLoop(benchmark::State& state) { run_byte_loop(state, 6, 0xFF); }

BENCHMARK(BM_Pattern1Fast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pattern1Reference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pattern2Decoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pattern2ByteLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pattern6Decoder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pattern6ByteLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zuv

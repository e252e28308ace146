// The whole run on an in-memory archive, per payload form, on one thread and
// on every core, next to the primitives it is built from (memcpy, SHA-256,
// libdeflate, liblzma) so ratios come from one run. Rates count
// restored bytes. The data is real machine code from the system's libraries.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <lzma.h>

#include <cstring>
#include <map>
#include <string_view>

#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "decoders/memory_limit.h"
#include "decoders/pattern_decoders.h"
#include "digest/sha256.h"
#include "files/input_file.h"
#include "real_code.h"
#include "run/record_reader.h"
#include "run/restore.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

// With 16 MiB of code in 64 KiB chunks, an archive holds 256 records. CHUNK_SIZE also sizes the
// output buffers of the libdeflate and liblzma benchmarks, which take one decoded chunk at a time.
constexpr std::size_t DATA_SIZE = std::size_t{16} << 20;
constexpr std::size_t CHUNK_SIZE = std::size_t{64} << 10;

const Bytes& code() {
    static const Bytes bytes = bench::real_code_bytes(DATA_SIZE);
    return bytes;
}

// Encodes the code on the first request for a pattern and hands out the same bytes afterwards. A
// std::map never moves its elements, so references and views into one archive stay valid when
// another pattern is added.
const Bytes& archive(std::uint8_t pattern) {
    static std::map<std::uint8_t, Bytes> archives;
    Bytes& archive = archives[pattern];
    if (archive.empty()) {
        std::vector<test::Record> records;
        // Each record asks for a full CHUNK_SIZE, so the code's length must be a multiple of it;
        // the last of 256 offsets is then 16,711,680, exactly one chunk before the end.
        for (std::size_t offset = 0; offset < code().size(); offset += CHUNK_SIZE) {
            records.push_back(test::chunk(pattern, ByteView(code()).subspan(offset, CHUNK_SIZE)));
        }
        archive = test::build_archive(records);
    }
    return archive;
}

// Walks the records once, so that the primitives can be timed without any record parsing. The
// views point into the static archive, not into the local reader or input, and so outlive this
// call.
std::vector<ByteView> payloads(std::uint8_t pattern) {
    constexpr std::uint64_t HEADER_SIZE = 7;
    const ByteView bytes = archive(pattern);
    const InputFile input(bytes);
    RecordReader reader(input, HEADER_SIZE);
    std::vector<ByteView> out;
    while (!reader.at_end()) {
        RecordHeader record;
        reader.next(record);
        out.push_back(bytes.subspan(record.payload_offset, record.payload_size));
    }
    return out;
}

// Every iteration must have gone through the whole code once: 10 iterations count as 160 MiB,
// however small the compressed payloads were.
void count_bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * code().size()));
}

void BM_WholeRun(benchmark::State& state) {
    const auto pattern = static_cast<std::uint8_t>(state.range(0));
    RunOptions options;
    options.threads = static_cast<unsigned>(state.range(1));
    // Fetched before the loop, which keeps the encoding out of the measured time.
    const Bytes& input = archive(pattern);
    for ([[maybe_unused]] auto _ : state) {
        // The restored bytes are a new object in each iteration, so making and freeing them is
        // part of the time, unlike in the primitives below, which reuse one buffer.
        const Bytes restored = decode_archive(
            input, [](std::string_view) {}, options);
        benchmark::DoNotOptimize(restored.size());
    }
    count_bytes(state);
}
// Patterns 0, 1, 2, 3, 4 and 6; threads 1 and one per core (0).
BENCHMARK(BM_WholeRun)
    ->ArgsProduct({{0, 1, 2, 3, 4, 6}, {1, 0}})
    ->ArgNames({"pattern", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Memcpy(benchmark::State& state) {
    Bytes out(code().size());
    for ([[maybe_unused]] auto _ : state) {
        std::memcpy(out.data(), code().data(), code().size());
        // Makes the compiler treat the copied bytes as read, or it could drop the copy.
        benchmark::ClobberMemory();
    }
    count_bytes(state);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);

void BM_Sha256(benchmark::State& state) {
    for ([[maybe_unused]] auto _ : state) {
        // Hashed chunk by chunk, as an archive has one check value per record, so the cost of
        // starting and finishing 256 hashes is included.
        for (std::size_t offset = 0; offset < code().size(); offset += CHUNK_SIZE) {
            benchmark::DoNotOptimize(
                chunk_hash_first4(ByteView(code()).subspan(offset, CHUNK_SIZE)));
        }
    }
    count_bytes(state);
}
BENCHMARK(BM_Sha256)->Unit(benchmark::kMillisecond);

void BM_LibdeflateInflate(benchmark::State& state) {
    const std::vector<ByteView> comp = payloads(3);
    Bytes out(CHUNK_SIZE);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    for ([[maybe_unused]] auto _ : state) {
        for (const ByteView payload : comp) {
            std::size_t in_used = 0;
            // Given a place for the produced size, libdeflate accepts output shorter than the
            // buffer instead of reporting an error.
            std::size_t out_used = 0;
            benchmark::DoNotOptimize(
                libdeflate_zlib_decompress_ex(decompressor, payload.data(), payload.size(),
                                              out.data(), out.size(), &in_used, &out_used));
        }
    }
    libdeflate_free_decompressor(decompressor);
    count_bytes(state);
}
BENCHMARK(BM_LibdeflateInflate)->Unit(benchmark::kMillisecond);

// The project's own inflater on the same payloads, through the pattern-3
// decoder into a reused buffer.
void BM_ProjectInflate(benchmark::State& state) {
    const std::vector<ByteView> comp = payloads(3);
    MemoryLimit memory(default_memory_limit());
    DecoderContext context(memory, true);
    DecodeBuffer out(std::size_t{4} * CHUNK_SIZE);
    for ([[maybe_unused]] auto _ : state) {
        for (const ByteView payload : comp) {
            // Each payload starts from an empty buffer; piled up, the 256 chunks would come to 16
            // MiB against the 256 KiB asked for above.
            out.clear();
            decode_pattern3_zlib(payload, out, context);
            benchmark::DoNotOptimize(out.size());
        }
    }
    count_bytes(state);
}
BENCHMARK(BM_ProjectInflate)->Unit(benchmark::kMillisecond);

void BM_StockLzmaDecode(benchmark::State& state) {
    const std::vector<ByteView> comp = payloads(4);
    Bytes out(CHUNK_SIZE);
    lzma_stream strm = LZMA_STREAM_INIT;
    for ([[maybe_unused]] auto _ : state) {
        for (const ByteView payload : comp) {
            // Starting again on the same stream lets liblzma reuse its allocations, so a single
            // lzma_end after the loop is enough. UINT64_MAX means no memory limit.
            benchmark::DoNotOptimize(lzma_auto_decoder(&strm, UINT64_MAX, 0));
            // lzma_code advances these pointers and counts, so all four are set again for each
            // payload.
            strm.next_in = payload.data();
            strm.avail_in = payload.size();
            strm.next_out = out.data();
            strm.avail_out = out.size();
            benchmark::DoNotOptimize(lzma_code(&strm, LZMA_FINISH));
        }
    }
    lzma_end(&strm);
    count_bytes(state);
}
BENCHMARK(BM_StockLzmaDecode)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zuv

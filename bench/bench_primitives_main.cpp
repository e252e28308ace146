// Times, on one thread, the decoding and hashing every chunk of an archive
// needs, each done with the fastest stock primitive into reused buffers that
// are already touched: libdeflate for zlib, liblzma for LZMA, memchr and
// memset for the run-length codes, the project's own decoder for pattern 1
// (no library has it), OpenSSL's SHA-256 functions for every check value (for
// small chunks faster than its EVP interface). File work is
// left out: zuv_file_work times that. Prints the best pass in seconds of wall
// time and of CPU time (which a busy machine disturbs less), and the restored
// size in bytes.
// OpenSSL 3 marks its SHA-256 functions deprecated, but keeps them.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <libdeflate.h>
#include <lzma.h>
#include <openssl/sha.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "decoders/memory_limit.h"
#include "decoders/pattern_decoders.h"
#include "files/input_file.h"
#include "run/machine_memory.h"
#include "run/record_reader.h"

namespace zuv {
namespace {

// The largest decoded chunk of the benchmark archives, with room to spare.
constexpr std::size_t MAX_CHUNK = std::size_t{128} << 20;
constexpr std::size_t HEADER_SIZE = 7;

struct Chunk {
    std::uint8_t pattern_id;
    ByteView payload;
    ChunkHash hash_stored;
};

std::vector<Chunk> cut_records(const InputFile& input, ByteView archive) {
    std::vector<Chunk> chunks;
    RecordReader reader(input, HEADER_SIZE);
    while (!reader.at_end()) {
        RecordHeader record;
        reader.next(record);
        chunks.push_back({record.pattern_id,
                          archive.subspan(record.payload_offset, record.payload_size),
                          record.hash_stored});
    }
    return chunks;
}

// Literal stretches found with memchr and copied with memcpy, runs written
// with memset.
std::size_t run_length_expand(ByteView comp, std::uint8_t marker, std::span<std::uint8_t> out) {
    constexpr std::size_t LONGEST_EXPANSION = 128;  // a 2-byte pair gives up to 255 bytes
    if (comp.size() * LONGEST_EXPANSION + 1 > out.size()) {
        throw std::runtime_error("run-length payload too large for the scratch buffer");
    }
    std::size_t in = 0;
    std::size_t produced = 0;
    while (in < comp.size()) {
        const auto* hit =
            static_cast<const std::uint8_t*>(std::memchr(&comp[in], marker, comp.size() - in));
        const std::size_t literal_end = hit != nullptr ? hit - comp.data() : comp.size();
        std::memcpy(&out[produced], &comp[in], literal_end - in);
        produced += literal_end - in;
        in = literal_end;
        if (in + 1 >= comp.size()) {
            // A lone marker at the end stands for itself.
            if (in < comp.size()) {
                out[produced++] = marker;
            }
            break;
        }
        std::memset(&out[produced], marker, comp[in + 1]);
        produced += comp[in + 1];
        in += 2;
    }
    return produced;
}

class Primitives {
  public:
    Primitives() : context_(memory_, true), own_(MAX_CHUNK), scratch_(MAX_CHUNK, 0) {
        if (inflater_ == nullptr) {
            throw std::runtime_error("cannot set up the primitives");
        }
    }
    Primitives(const Primitives&) = delete;
    Primitives& operator=(const Primitives&) = delete;
    ~Primitives() { lzma_end(&lzma_); }

    // Decodes and checks one chunk; returns its size.
    std::size_t restore(const Chunk& chunk) {
        const ByteView decoded = decode(chunk);
        std::array<std::uint8_t, SHA256_DIGEST_LENGTH> digest{};
        SHA256_CTX sha;
        if (SHA256_Init(&sha) != 1 || SHA256_Update(&sha, decoded.data(), decoded.size()) != 1 ||
            SHA256_Final(digest.data(), &sha) != 1) {
            throw std::runtime_error("SHA-256 failed");
        }
        if (!std::equal(chunk.hash_stored.begin(), chunk.hash_stored.end(), digest.begin())) {
            throw std::runtime_error("check value mismatch");
        }
        return decoded.size();
    }

  private:
    ByteView decode(const Chunk& chunk) {
        switch (chunk.pattern_id) {
            case 0:
            case 5:
                return chunk.payload;
            case 2:
            case 6: {
                const std::uint8_t marker = chunk.pattern_id == 2 ? 0x00 : 0xFF;
                return ByteView(scratch_).first(run_length_expand(chunk.payload, marker, scratch_));
            }
            case 3:
            case 7:
                return inflate(chunk.payload);
            case 4:
                return unxz(chunk.payload);
            default:
                own_.clear();
                PATTERN_DECODERS.at(chunk.pattern_id).decode(chunk.payload, own_, context_);
                return own_.view();
        }
    }

    ByteView inflate(ByteView comp) {
        std::size_t in_used = 0;
        std::size_t produced = 0;
        if (libdeflate_zlib_decompress_ex(inflater_.get(), comp.data(), comp.size(),
                                          scratch_.data(), scratch_.size(), &in_used,
                                          &produced) != LIBDEFLATE_SUCCESS) {
            throw std::runtime_error("libdeflate failed");
        }
        return ByteView(scratch_).first(produced);
    }

    // One stream per payload: the benchmark archives hold no more.
    ByteView unxz(ByteView comp) {
        if (lzma_auto_decoder(&lzma_, UINT64_MAX, 0) != LZMA_OK) {
            throw std::runtime_error("liblzma failed to start");
        }
        lzma_.next_in = comp.data();
        lzma_.avail_in = comp.size();
        lzma_.next_out = scratch_.data();
        lzma_.avail_out = scratch_.size();
        const std::uint64_t before = lzma_.total_out;
        if (lzma_code(&lzma_, LZMA_FINISH) != LZMA_STREAM_END) {
            throw std::runtime_error("liblzma failed");
        }
        return ByteView(scratch_).first(lzma_.total_out - before);
    }

    struct FreeInflater {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };

    MemoryLimit memory_{default_memory_limit()};
    DecoderContext context_;
    DecodeBuffer own_;
    std::vector<std::uint8_t> scratch_;
    std::unique_ptr<libdeflate_decompressor, FreeInflater> inflater_{
        libdeflate_alloc_decompressor()};
    lzma_stream lzma_ = LZMA_STREAM_INIT;
};

struct Pass {
    double wall_seconds;
    double cpu_seconds;
    std::uint64_t restored;
};

double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

Pass one_pass(const std::vector<Chunk>& chunks, Primitives& primitives) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = cpu_seconds();
    std::uint64_t restored = 0;
    for (const Chunk& chunk : chunks) {
        restored += primitives.restore(chunk);
    }
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            cpu_seconds() - cpu_start, restored};
}

// Best of three passes, or of fewer when they are long (the 8 GiB archive).
Pass best_pass(const std::vector<Chunk>& chunks) {
    constexpr double ENOUGH_SECONDS = 10;
    constexpr int MOST_PASSES = 3;
    Primitives primitives;
    // Warms the buffers and caches on the first chunks, not on a whole pass.
    constexpr std::size_t WARM_UP_CHUNKS = 4;
    one_pass({chunks.begin(), chunks.begin() + std::min(chunks.size(), WARM_UP_CHUNKS)},
             primitives);
    Pass best = one_pass(chunks, primitives);
    double spent = best.wall_seconds;
    for (int pass = 1; pass < MOST_PASSES && spent < ENOUGH_SECONDS; ++pass) {
        const Pass next = one_pass(chunks, primitives);
        best.wall_seconds = std::min(best.wall_seconds, next.wall_seconds);
        best.cpu_seconds = std::min(best.cpu_seconds, next.cpu_seconds);
        spent += next.wall_seconds;
    }
    return best;
}

}  // namespace
}  // namespace zuv

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: zuv_bench_primitives ARCHIVE\n", stderr);
        return 2;
    }
    try {
        const zuv::InputFile input(argv[1], {.memory_limit = zuv::default_memory_limit()});
        zuv::Bytes archive(static_cast<std::size_t>(input.size()));
        input.read_at(0, archive);
        const zuv::InputFile in_memory(archive);
        const zuv::Pass best = zuv::best_pass(zuv::cut_records(in_memory, archive));
        std::printf("%.4f %.4f %llu\n", best.wall_seconds, best.cpu_seconds,
                    static_cast<unsigned long long>(best.restored));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    return 0;
}

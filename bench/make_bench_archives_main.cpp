// Writes the benchmark archives into a folder, skipping those already there:
// 64 MiB of real machine code in each payload form, the same code cut into
// 256-byte records, 5,000,000 tiny records of it, 512 MiB of real code in
// each payload form (work enough for many cores to show their worth), and
// an 8 GiB restore of zero runs written straight in the pattern-1 code.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "real_code.h"
#include "whole_file.h"
#include "zuv_encoder.h"

namespace zuv::bench {
namespace {

constexpr std::size_t KIB = std::size_t{1} << 10;
constexpr std::size_t MIB = std::size_t{1} << 20;
constexpr std::size_t CODE_SIZE = 64 * MIB;
constexpr std::size_t LARGE_CODE_SIZE = 512 * MIB;

// Records are encoded on every core: LZMA encoding dominates the set-up time.
// `piece(i)` is the code the i-th of `count` records holds.
template <class Piece>
Bytes code_archive(std::uint8_t pattern, std::size_t count, const Piece& piece) {
    std::vector<test::Record> records(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            records[i] = test::chunk(pattern, piece(i));
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1U, std::thread::hardware_concurrency()); ++t) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::size_t restored = 0;
    for (std::size_t i = 0; i < count; ++i) {
        restored += piece(i).size();
    }
    return test::build_archive(records, static_cast<std::uint32_t>(restored));
}

Bytes chunked_code_archive(std::uint8_t pattern, std::size_t chunk_size, const Bytes& code) {
    return code_archive(pattern, code.size() / chunk_size, [&](std::size_t i) {
        return ByteView(code).subspan(i * chunk_size, chunk_size);
    });
}

// TINY_RECORDS run-length records of 16 to 64 bytes of the code, where the
// work of a record, not of its bytes, sets the pace.
constexpr std::size_t TINY_RECORDS = 5'000'000;
constexpr std::size_t TINY_MIN = 16;
constexpr std::size_t TINY_SPREAD = 49;

Bytes tiny_records_archive(const Bytes& code) {
    return code_archive(2, TINY_RECORDS, [&](std::size_t i) {
        // Sizes and places spread over the code, the same on every machine.
        const std::size_t size = TINY_MIN + i * 7919 % TINY_SPREAD;
        return ByteView(code).subspan(i * 4099 % (code.size() - TINY_MIN - TINY_SPREAD), size);
    });
}

// 128 pattern-1 chunks of 1,024 runs of 65,535 zeros each (64 MiB less
// 1 KiB), made from the code itself: no such chunk is ever held in memory.
Bytes zero_runs_archive() {
    constexpr std::size_t CHUNKS = 128;
    constexpr std::size_t RUNS = 1024;
    constexpr std::size_t RUN = 65535;
    const Bytes zeros(RUN, 0);
    Sha256 sha;
    for (std::size_t run = 0; run < RUNS; ++run) {
        sha.update(zeros);
    }
    test::Record record;
    record.pattern = 1;
    record.payload = test::prefix_code_zero_runs(RUNS);
    record.hash = sha.first4();
    // The size field holds 32 bits and is only reported: it keeps the low ones.
    return test::build_archive(std::vector<test::Record>(CHUNKS, record),
                               static_cast<std::uint32_t>(CHUNKS * RUNS * RUN));
}

// Under its own name only once whole, so that a stopped run makes it again.
void put_archive(const std::filesystem::path& path, const Bytes& bytes) {
    const std::filesystem::path partial = path.string() + ".partial";
    test::write_file_or_throw(partial, bytes);
    std::filesystem::rename(partial, path);
}

}  // namespace
}  // namespace zuv::bench

int main(int argc, char** argv) {
    using namespace zuv::bench;
    if (argc != 2) {
        std::fputs("usage: zuv_make_bench_archives FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    zuv::Bytes code;
    const auto real_code = [&code]() -> const zuv::Bytes& {
        if (code.size() != CODE_SIZE) {
            code = real_code_bytes(CODE_SIZE);
        }
        return code;
    };
    const auto large_code = [&code]() -> const zuv::Bytes& {
        if (code.size() != LARGE_CODE_SIZE) {
            code = real_code_bytes(LARGE_CODE_SIZE);
        }
        return code;
    };
    const auto from = [](const auto& code_of, std::uint8_t pattern, std::size_t chunk_size) {
        return [&code_of, pattern, chunk_size] {
            return chunked_code_archive(pattern, chunk_size, code_of());
        };
    };
    const auto from_code = [&](std::uint8_t pattern, std::size_t chunk_size) {
        return from(real_code, pattern, chunk_size);
    };
    const auto from_large_code = [&](std::uint8_t pattern, std::size_t chunk_size) {
        return from(large_code, pattern, chunk_size);
    };
    const std::vector<std::pair<const char*, std::function<zuv::Bytes()>>> archives = {
        {"stored_1mib", from_code(0, MIB)},
        {"zero_rle_64k", from_code(2, 64 * KIB)},
        {"prefix_code_64k", from_code(1, 64 * KIB)},
        {"zlib_64k", from_code(3, 64 * KIB)},
        {"lzma_1mib", from_code(4, MIB)},
        {"records_256b", from_code(2, 256)},
        {"records_5m", [&real_code] { return tiny_records_archive(real_code()); }},
        {"stored_512m", from_large_code(0, MIB)},
        {"zero_rle_512m", from_large_code(2, 64 * KIB)},
        {"prefix_code_512m", from_large_code(1, 64 * KIB)},
        {"zlib_512m", from_large_code(3, 64 * KIB)},
        {"lzma_512m", from_large_code(4, MIB)},
        {"zeros_8gib", zero_runs_archive},
    };
    try {
        for (const auto& [name, make] : archives) {
            const std::filesystem::path path = folder / (std::string(name) + ".zuv");
            if (!std::filesystem::exists(path)) {
                // c_str() is wide on Windows; %s takes the UTF-8 bytes.
                const std::u8string shown = path.u8string();
                std::fprintf(stderr, "making %s\n", reinterpret_cast<const char*>(shown.c_str()));
                put_archive(path, make());
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    return 0;
}

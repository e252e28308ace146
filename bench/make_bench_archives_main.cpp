// Writes the benchmark archives into a folder: 64 MiB of real machine code
// per archive, in every payload form, made by the test-side encoder.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "real_code.h"
#include "zuv/file_io.h"
#include "zuv_encoder.h"

namespace zuv::bench {
namespace {

constexpr std::size_t MIB = std::size_t{1} << 20;

struct ArchiveKind {
    const char* name;
    std::vector<std::uint8_t> patterns;  // used in turn, record by record
    std::size_t chunk_size;
    std::size_t records;  // 0: as many as the data fills
};

// Records are encoded on every core: LZMA encoding dominates the set-up time.
Bytes make_archive(const ArchiveKind& kind, const Bytes& code) {
    const std::size_t count = kind.records != 0 ? kind.records : code.size() / kind.chunk_size;
    std::vector<test::Record> records(count);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            // Past the end of the data, start again from the front.
            const std::size_t offset = (i * kind.chunk_size) % (code.size() - kind.chunk_size + 1);
            const ByteView plain = ByteView(code).subspan(offset, kind.chunk_size);
            records[i] = test::chunk(kind.patterns[i % kind.patterns.size()], plain);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < std::max(1U, std::thread::hardware_concurrency()); ++t) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return test::build_archive(records, static_cast<std::uint32_t>(count * kind.chunk_size));
}

}  // namespace
}  // namespace zuv::bench

int main(int argc, char** argv) {
    using zuv::bench::ArchiveKind;
    using zuv::bench::MIB;
    if (argc != 2) {
        std::fputs("usage: zuv_make_bench_archives FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    const zuv::Bytes code = zuv::bench::real_code_bytes(64 * MIB);
    const std::vector<ArchiveKind> kinds = {
        {"stored", {0}, 64 * 1024, 0},        {"prefix_code", {1}, 64 * 1024, 0},
        {"zero_rle", {2}, 64 * 1024, 0},      {"zlib", {3}, 64 * 1024, 0},
        {"lzma", {4}, 64 * 1024, 0},          {"lzma_1mib", {4}, MIB, 0},
        {"records_50k", {3, 4}, 4096, 50000}, {"mixed", {0, 1, 2, 3, 4, 5, 6, 7}, 64 * 1024, 0},
    };
    for (const ArchiveKind& kind : kinds) {
        const std::filesystem::path path = folder / (std::string(kind.name) + ".zuv");
        if (std::filesystem::exists(path)) {
            continue;
        }
        std::fprintf(stderr, "making %s\n", path.c_str());
        const zuv::Bytes archive = zuv::bench::make_archive(kind, code);
        const zuv::ByteView pieces[] = {archive};
        zuv::replace_file(path, pieces);
    }
    return 0;
}

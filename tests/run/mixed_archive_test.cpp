// Whole archives that use every pattern, restored through the public entry
// points, and a pattern-1 chunk far larger than the in-flight window.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "run/restore.h"
#include "whole_file.h"
#include "zuv_encoder.h"

namespace zuv::test {
namespace {

void ignore_log(std::string_view /*line*/) {}

// Runs the whole archive through the in-memory entry point with the log dropped. Default options
// serve the tests that only compare bytes.
Bytes restore(ByteView archive, const RunOptions& options = {}) {
    return decode_archive(archive, ignore_log, options);
}

struct Piece {
    std::uint8_t pattern;
    Bytes plain;
};

struct MixedArchive {
    Bytes archive;
    Bytes restored;
};

// Encodes each piece as one record and joins the plain bytes in the same order, so the expected
// output follows record order. The joined bytes come first because their size is passed to
// build_archive; the lists here total well under 1 MB, so the cast to 32 bits loses nothing.
MixedArchive build_mixed(const std::vector<Piece>& pieces) {
    std::vector<Record> records;
    std::vector<Bytes> plains;
    for (const Piece& piece : pieces) {
        records.push_back(chunk(piece.pattern, piece.plain));
        plains.push_back(piece.plain);
    }
    MixedArchive mixed{{}, concat(plains)};
    mixed.archive = build_archive(records, static_cast<std::uint32_t>(mixed.restored.size()));
    return mixed;
}

// The first list runs patterns 0 to 7 with 50000 to 57000 bytes each, 428000 in all. The second
// runs 7 down to 0, three pieces per pattern.
std::vector<std::vector<Piece>> piece_lists() {
    std::vector<Piece> in_order;
    std::vector<Piece> reversed_with_repeats;
    for (std::uint8_t pattern = 0; pattern < 8; ++pattern) {
        in_order.push_back({pattern, code_like_bytes(50000 + pattern * 1000U, pattern)});
        // Inserting at the front reverses the patterns but keeps each trio in order, so an empty
        // chunk always sits between two filled ones. The 300-byte run is longer than a one-byte
        // count of 255 can cover.
        reversed_with_repeats.insert(reversed_with_repeats.begin(),
                                     {{pattern, code_like_bytes(3000, 100U + pattern)},
                                      {pattern, {}},
                                      {pattern, Bytes(300, pattern % 2 == 0 ? 0x00 : 0xFF)}});
    }
    return {in_order, reversed_with_repeats};
}

TEST(MixedArchiveTest, EveryPatternRestoresByteExact) {
    for (const std::vector<Piece>& pieces : piece_lists()) {
        const MixedArchive mixed = build_mixed(pieces);
        EXPECT_EQ(restore(mixed.archive), mixed.restored);
    }
}

TEST(MixedArchiveTest, DecompressWritesTheRestoredFile) {
    namespace fs = std::filesystem;
    // The random suffix keeps concurrent runs out of each other's directory.
    const fs::path dir =
        fs::temp_directory_path() / ("zuv_codec_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const MixedArchive mixed = build_mixed(piece_lists().front());
    ASSERT_TRUE(write_file(dir / "mixed.zuv", mixed.archive));

    decompress_zuv(dir / "mixed.zuv", dir / "mixed.exe", ignore_log);
    EXPECT_EQ(read_file(dir / "mixed.exe"), mixed.restored);
    fs::remove_all(dir);
}

// 64 MiB from a payload of a few kilobytes, under a memory limit of
// 64 KiB: the chunk streams through the window and is never held whole.
TEST(MixedArchiveTest, PrefixCodeChunkFarPastTheWindowStreams) {
    // 1024 runs of 65535 zeros make 67107840 bytes, 1024 short of 64 MiB.
    constexpr std::size_t RUNS = 1024;
    const Bytes plain(RUNS * 65535, 0x00);
    // The short second chunk shows that decoding resumes at the right record after the streamed
    // one.
    const Bytes archive =
        build_archive({Record{1, prefix_code_zero_runs(RUNS), chunk_hash_first4(plain), {}},
                       chunk(0, bytes_of("tail"))});
    ASSERT_LT(archive.size(), 4096U);
    for (const unsigned threads : {1U, 2U}) {
        EXPECT_EQ(restore(archive, {.threads = threads, .memory_limit = std::size_t{64} << 10}),
                  concat({plain, bytes_of("tail")}));
    }
}

}  // namespace
}  // namespace zuv::test

// Whole archives that use every pattern, restored through the public entry
// points, and a pattern-1 chunk that claims more than the memory limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "restored_bytes.h"
#include "zuv/file_io.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv::test {
namespace {

void ignore_log(std::string_view /*line*/) {}

// Errors from decode_archive pass through untouched, which the memory limit test relies on.
Bytes restore(ByteView archive, const DecodeOptions& options = {}) {
    return joined(decode_archive(archive, ignore_log, options));
}

// Binary mode keeps Windows from turning each 0x0A into two bytes. ASSERT_TRUE needs a void
// function and leaves only this helper, not the calling test.
void write_file(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good()) << path;
}

struct Piece {
    std::uint8_t pattern;
    Bytes plain;
};

// `restored` is joined from the plain pieces in record order, never from decoder output, so it is
// an independent expectation.
struct MixedArchive {
    Bytes archive;
    Bytes restored;
};

MixedArchive build_mixed(const std::vector<Piece>& pieces) {
    std::vector<Record> records;
    std::vector<Bytes> plains;
    for (const Piece& piece : pieces) {
        records.push_back(chunk(piece.pattern, piece.plain));
        plains.push_back(piece.plain);
    }
    MixedArchive mixed{{}, concat(plains)};
    // `restored` has to be filled first, since its size goes into the archive as the original
    // size.
    mixed.archive = build_archive(records, static_cast<std::uint32_t>(mixed.restored.size()));
    return mixed;
}

std::vector<std::vector<Piece>> piece_lists() {
    std::vector<Piece> in_order;
    std::vector<Piece> reversed_with_repeats;
    for (std::uint8_t pattern = 0; pattern < 8; ++pattern) {
        in_order.push_back({pattern, code_like_bytes(50000 + pattern * 1000U, pattern)});
        // Inserting at the front puts pattern 7's three pieces first but keeps the order within
        // each trio. The empty piece must add no bytes to the file. The run of 300 is more than a
        // one-byte count can hold, so for pattern 2 the zeros need at least two pairs, such as 255
        // and 45.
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
    // The random suffix keeps test runs at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("zuv_codec_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    const MixedArchive mixed = build_mixed(piece_lists().front());
    write_file(dir / "mixed.zuv", mixed.archive);

    decompress_zuv(dir / "mixed.zuv", dir / "mixed.exe", ignore_log);
    // EXPECT_EQ lets the test go on after a mismatch, so the folder is still removed.
    EXPECT_EQ(read_whole_file(dir / "mixed.exe"), mixed.restored);
    fs::remove_all(dir);
}

TEST(MixedArchiveTest, PrefixCodeChunkPastTheMemoryLimitFails) {
    // A pattern-1 code can stand for up to 65,535 zeros: 16 of them give 1,048,560 bytes, 16 short
    // of this chunk, so the payload stays tiny.
    const Bytes archive = build_archive({chunk(1, Bytes(std::size_t{1} << 20, 0x00))});
    // With the archive itself far below the 64 KiB limit, only the decoded size can exceed it.
    ASSERT_LT(archive.size(), 100U);
    try {
        restore(archive, {.memory_limit = std::size_t{64} << 10});
        FAIL() << "a 1 MiB chunk fitted into 64 KiB";
    } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find("would not fit in memory"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace zuv::test

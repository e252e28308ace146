// Memory bombs: archives of a few kilobytes whose chunks claim far more than
// the machine could hold. Every decoder family restores them exactly, in
// memory that does not grow with the claim: chunks stream to the output file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "decoders/memory_limit.h"
#include "digest/sha256.h"
#include "run/machine_memory.h"
#include "sanitizers.h"
#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace zuv {
namespace {

using test::UNDER_SANITIZER;
constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// A kB figure from /proc/self/status ("VmRSS", "VmHWM").
std::size_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1)) * KiB;
        }
    }
    return 0;
}

// How far the resident set grew above its size before `run`, at its peak.
// Needs Linux's resettable peak (/proc/self/clear_refs); nothing elsewhere.
std::optional<std::size_t> peak_growth(const std::function<void()>& run) {
    const std::size_t before = status_bytes("VmRSS");
    if (!(std::ofstream("/proc/self/clear_refs") << "5" << std::flush) || before == 0) {
        run();
        return std::nullopt;
    }
    run();
    const std::size_t peak = status_bytes("VmHWM");
    return peak > before ? peak - before : 0;
}

// Patterns 2 and 6: `pairs` pairs of the marker and the count 255.
Bytes full_runs(std::uint8_t marker, std::size_t pairs) {
    Bytes out;
    for (std::size_t i = 0; i < pairs; ++i) {
        out.insert(out.end(), {marker, 0xFF});
    }
    return out;
}

// `copies` .xz streams of 16 MiB of zeros each, back to back.
Bytes xz_zeros(std::size_t copies) {
    const Bytes one = test::xz_compress(Bytes(16 * MiB, 0));
    std::vector<Bytes> all(copies, one);
    return test::concat(all);
}

// The check value of `size` bytes of `value`, hashed a piece at a time.
ChunkHash hash_of_fill(std::size_t size, std::uint8_t value) {
    const Bytes piece(MiB, value);
    Sha256 sha;
    for (std::size_t left = size; left != 0;) {
        const std::size_t n = std::min(left, piece.size());
        sha.update(ByteView(piece).first(n));
        left -= n;
    }
    return sha.first4();
}

struct Bomb {
    const char* name;
    std::uint8_t pattern;
    Bytes payload;
    std::size_t claim;  // what the payload decodes to
    std::uint8_t fill;  // the one byte value it decodes to
};

class MemoryBomb : public test::ScratchDir {};

TEST_F(MemoryBomb, EveryFamilyRestoresInMemoryThatDoesNotGrowWithTheClaim) {
    const std::vector<Bomb> bombs = {
        {"prefix code", 1, test::prefix_code_zero_runs(2000), 2000 * std::size_t{65535}, 0x00},
        {"zero runs", 2, full_runs(0x00, 64 * KiB), 64 * KiB * 255, 0x00},
        {"FF runs", 6, full_runs(0xFF, 64 * KiB), 64 * KiB * 255, 0xFF},
        {"zlib", 3, test::zlib_compress(Bytes(128 * MiB, 0), 9), 128 * MiB, 0x00},
        {"xz", 4, xz_zeros(8), 8 * 16 * MiB, 0x00},
    };
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        EXPECT_LT(bomb.payload.size(), 400 * KiB);
        const Bytes archive = test::build_archive(
            {test::Record{bomb.pattern, bomb.payload, hash_of_fill(bomb.claim, bomb.fill), {}}});
        test::write_file(dir_ / "bomb.zuv", archive);
        const std::optional<std::size_t> growth = peak_growth(
            [&] { decompress_zuv(dir_ / "bomb.zuv", dir_ / "out.exe", [](std::string_view) {}); });
        EXPECT_EQ(std::filesystem::file_size(dir_ / "out.exe"), bomb.claim);
        if (growth && !UNDER_SANITIZER) {
            // The in-flight window and the decoders' own state, nothing more.
            EXPECT_LT(*growth, 80 * MiB) << "peak growth " << *growth;
        }
    }
}

#ifndef _WIN32
class MemoryBombDeathTest : public test::ScratchDir {};

// Restores `archive` in a death test's child whose address space is `bytes`:
// exits with 0, or with 1 and the error on standard error.
[[noreturn]] void restore_in_address_space(const std::filesystem::path& archive,
                                           const std::filesystem::path& output, rlim_t bytes) {
    const rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
    try {
        decompress_zuv(archive, output, [](std::string_view) {});
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
    std::exit(0);
}

TEST_F(MemoryBombDeathTest, ARestoreLargerThanTheAddressSpaceSucceeds) {
    if (UNDER_SANITIZER) {
        GTEST_SKIP() << "A sanitizer reserves terabytes of address space, so RLIMIT_AS "
                        "cannot stand in for a machine's memory";
    }
    // A 36 KiB archive restoring to 1.1 GB, in a child whose address space
    // (1 GiB) is smaller than the restored file.
    constexpr std::size_t CODES = 17000;
    const Bytes archive = test::build_archive({test::Record{
        1, test::prefix_code_zero_runs(CODES), hash_of_fill(CODES * 65535, 0x00), {}}});
    ASSERT_LT(archive.size(), 40 * KiB);
    test::write_file(dir_ / "bomb.zuv", archive);
    EXPECT_EXIT(restore_in_address_space(dir_ / "bomb.zuv", dir_ / "out.exe", rlim_t{1} << 30),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(std::filesystem::file_size(dir_ / "out.exe"), CODES * 65535);
}

// A valid stream that needs a 1 GiB dictionary restores where the memory is
// there, and where it is not (an address space of 768 MiB), the run ends with
// the memory error, in a later stream as in the first: never with a mismatch
// that blames the archive, nor with a restore that skipped the stream.
TEST_F(MemoryBombDeathTest, AStreamTheMachineCannotHoldIsTheMemoryErrorInAnyStream) {
    if (UNDER_SANITIZER) {
        GTEST_SKIP() << "A sanitizer reserves terabytes of address space, so RLIMIT_AS "
                        "cannot stand in for a machine's memory";
    }
    const Bytes head = test::code_like_bytes(3000, 1);
    const Bytes plain = test::code_like_bytes(70000, 2);
    const Bytes big = test::lzma_declaring(plain, std::uint32_t{1} << 30);
    struct Case {
        const char* name;
        Bytes payload;
        Bytes restored;
    };
    const Case cases[] = {
        {"first pass", big, plain},
        {"later pass", test::concat({test::xz_compress(head), big}), test::concat({head, plain})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(
            dir_ / "big.zuv",
            test::build_archive({test::Record{4, c.payload, test::chunk(0, c.restored).hash, {}}}));
        EXPECT_EXIT(restore_in_address_space(dir_ / "big.zuv", dir_ / "out.exe", rlim_t{768} << 20),
                    ::testing::ExitedWithCode(1), "^Not enough memory to decode the LZMA stream");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "out.exe"));
        if (default_memory_limit() > (std::uint64_t{3} << 29)) {
            decompress_zuv(dir_ / "big.zuv", dir_ / "out.exe", [](std::string_view) {});
            EXPECT_EQ(test::read_file(dir_ / "out.exe"), c.restored);
            std::filesystem::remove(dir_ / "out.exe");
        }
    }
}

TEST_F(MemoryBombDeathTest, APayloadLargerThanTheAddressSpaceIsReadInPieces) {
    if (UNDER_SANITIZER) {
        GTEST_SKIP() << "A sanitizer reserves terabytes of address space, so RLIMIT_AS "
                        "cannot stand in for a machine's memory";
    }
    // One prefix-code record whose 1.1 GB payload is zero bits: zero runs of
    // length 0, an empty chunk. The file is sparse, so it costs no disk.
    constexpr std::uint64_t PAYLOAD = std::uint64_t{1100} << 20;
    const Bytes head = test::build_archive(
        {test::Record{1, {}, chunk_hash_first4({}), static_cast<std::uint32_t>(PAYLOAD)}});
    test::write_file(dir_ / "big.zuv", head);
    std::filesystem::resize_file(dir_ / "big.zuv", head.size() + PAYLOAD);
    EXPECT_EXIT(restore_in_address_space(dir_ / "big.zuv", dir_ / "out.exe", rlim_t{1} << 30),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(std::filesystem::file_size(dir_ / "out.exe"), 0U);
}
#endif

}  // namespace
}  // namespace zuv

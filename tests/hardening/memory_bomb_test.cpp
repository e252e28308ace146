// Memory bombs: archives of a few kilobytes whose chunks claim far more than
// the memory limit. Every decoder family ends in the memory error, which
// names the size that would have been needed, and the process never grows
// much past the limit on the way there.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "restored_bytes.h"
#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUV_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZUV_UNDER_ASAN 1
#endif

namespace zuv {
namespace {

#ifdef ZUV_UNDER_ASAN
constexpr bool UNDER_ASAN = true;
#else
constexpr bool UNDER_ASAN = false;
#endif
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
        return std::nullopt;
    }
    run();
    const std::size_t peak = status_bytes("VmHWM");
    return peak > before ? peak - before : 0;
}

// Pattern 1: `codes` codes of prefix 0 and count 65535, 17 bits each.
Bytes zero_run_codes(std::size_t codes) {
    Bytes out((codes * 17 + 7) / 8, 0);
    for (std::size_t bit = 0; bit < codes * 17; ++bit) {
        if (bit % 17 != 0) {
            out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
    }
    return out;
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

struct Bomb {
    const char* name;
    std::uint8_t pattern;
    Bytes payload;
    std::size_t claim;         // what the payload decodes to
    std::size_t memory_limit;  // lowered so the bomb goes off at once
};

// Runs the archive with the payload as its one chunk; returns the error.
std::string detonate(const Bomb& bomb, unsigned threads) {
    const Bytes archive = test::build_archive({test::Record{bomb.pattern, bomb.payload, {}, {}}});
    try {
        decode_archive(archive, [](std::string_view) {},
                       {.memory_limit = bomb.memory_limit, .threads = threads});
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

TEST(MemoryBomb, EveryFamilyStopsAtTheLimitWithASizedError) {
    const std::vector<Bomb> bombs = {
        {"prefix code", 1, zero_run_codes(2000), 2000 * std::size_t{65535}, 1 * MiB},
        {"zero runs", 2, full_runs(0x00, 8 * KiB), 8 * KiB * 255, 256 * KiB},
        {"FF runs", 6, full_runs(0xFF, 8 * KiB), 8 * KiB * 255, 256 * KiB},
        {"zlib", 3, test::zlib_compress(Bytes(64 * MiB, 0), 9), 64 * MiB, 1 * MiB},
        // The limit also holds the LZMA dictionary (8 MiB here), so it is larger.
        {"xz", 4, xz_zeros(16), 16 * 16 * MiB, 16 * MiB},
    };
    const std::regex sized(
        "Restored data would not fit in memory: it would exceed ([0-9]+) bytes, and at most "
        "([0-9]+) bytes can be held");
    for (const Bomb& bomb : bombs) {
        SCOPED_TRACE(bomb.name);
        EXPECT_LT(bomb.payload.size(), 70 * KiB);
        for (const unsigned threads : {1U, 2U}) {
            std::string error;
            const std::optional<std::size_t> growth =
                peak_growth([&] { error = detonate(bomb, threads); });
            std::smatch match;
            ASSERT_TRUE(std::regex_match(error, match, sized)) << error;
            EXPECT_GT(std::stoull(match[1]), bomb.memory_limit);
            EXPECT_LE(std::stoull(match[1]), bomb.claim);
            EXPECT_EQ(std::stoull(match[2]), bomb.memory_limit);
            if (growth && bomb.claim >= 16 * MiB) {  // smaller claims are within noise
                EXPECT_LT(*growth, bomb.claim / 4) << "peak growth " << *growth;
            }
        }
    }
}

TEST(MemoryBomb, TheLimitSpansAllChunksOfARun) {
    // Three honest chunks, each over a third of the limit: the third fails.
    const Bytes third(MiB / 2, 0);
    const Bytes archive =
        test::build_archive({test::chunk(1, third), test::chunk(2, third), test::chunk(3, third)});
    std::vector<std::string> log;
    try {
        decode_archive(archive, [&](std::string_view line) { log.emplace_back(line); },
                       {.memory_limit = MiB + KiB, .threads = 1});
        FAIL() << "expected the memory error";
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Restored data would not fit in memory", 0), 0U)
            << e.what();
    }
    EXPECT_EQ(log.size(), 4U);
}

TEST(MemoryBomb, GrowingNearTheLimitDoesNotCopyOnEveryAppend) {
    // A limit that is no power of two: doubling overshoots it well before it
    // is reached, and the buffer must not then creep up one append at a time.
    OutputBuffer out(3 * MiB + 12345);
    std::size_t moves = 0;
    const std::uint8_t* where = out.data();
    EXPECT_THROW(
        for (;;) {
            out.append_fill(4 * KiB, 0x00);
            moves += out.data() != where ? 1 : 0;
            where = out.data();
        },
        Error);
    EXPECT_GE(out.size(), 3 * MiB);
    EXPECT_LT(moves, 20U);  // doubling from 4 KiB, then one last step
}

TEST(MemoryBomb, AFourGibibyteReserveTouchesNothing) {
    // original_size can claim 4 GiB; a capacity hint of that size is free
    // until written, and one beyond a small limit is simply not taken.
    OutputBuffer roomy;
    const std::optional<std::size_t> growth = peak_growth([&] {
        roomy.reserve(std::size_t{4} << 30);
        roomy.append(test::bytes_of("MZ"));
    });
    EXPECT_EQ(roomy.size(), 2U);
    if (growth && !UNDER_ASAN) {  // which writes the shadow of every allocated byte
        EXPECT_LT(*growth, 64 * MiB);
    }
    OutputBuffer small(MiB);
    small.reserve(std::size_t{4} << 30);
    small.append_fill(MiB, 0x00);
    EXPECT_THROW(small.append_fill(1, 0x00), Error);
}

class MemoryBombDeathTest : public test::ScratchDir {};

TEST_F(MemoryBombDeathTest, TheDefaultLimitEndsInTheSameErrorWhenMemoryRunsOut) {
    if (UNDER_ASAN) {
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so RLIMIT_AS "
                        "cannot stand in for a machine's memory";
    }
    // A 48 KiB archive restoring to 1.5 GB, run with the real default limit in
    // a child whose address space (1 GiB) is smaller than the restored data:
    // the allocation that fails ends the run in the memory error at once.
    const Bytes archive = test::build_archive({test::Record{1, zero_run_codes(23000), {}, {}}});
    ASSERT_LT(archive.size(), 50 * KiB);
    test::write_file(dir_ / "bomb.zuv", archive);
    const auto run_in_small_address_space = [&] {
        const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
        setrlimit(RLIMIT_AS, &limit);
        try {
            decompress_zuv(dir_ / "bomb.zuv", dir_ / "out.exe", [](std::string_view) {});
        } catch (const Error& e) {
            std::fprintf(stderr, "%s\n", e.what());
            std::exit(0);
        }
        std::exit(1);
    };
    EXPECT_EXIT(run_in_small_address_space(), ::testing::ExitedWithCode(0),
                "Restored data would not fit in memory: it would exceed [0-9]+ bytes, and at "
                "most " +
                    std::to_string(default_memory_limit()) + " bytes can be held");
    EXPECT_EQ(names(), std::vector<std::string>{"bomb.zuv"});
}

}  // namespace
}  // namespace zuv

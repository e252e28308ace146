// Decoding on several threads is observably a one-thread run: the same
// output, the same log lines in the same order and the same error, for valid
// and broken archives alike.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>
#include <vector>

#include "run/restore.h"
#include "run_outcome.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::build_archive;
using test::chunk;

using test::run_archive;
using test::RunOutcome;

// Valid archives of every stream form, then broken copies of them.
std::vector<Bytes> corpus() {
    std::vector<test::Record> records;
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint8_t pattern = std::vector<std::uint8_t>{0, 3, 4, 5, 7}[i % 5];
        records.push_back(chunk(pattern, test::code_like_bytes(1000 + 997 * i, i)));
    }
    const Bytes valid = build_archive(records, 123);
    std::vector<Bytes> archives = {valid, build_archive({})};

    std::mt19937 rng(42);
    for (int i = 0; i < 30; ++i) {
        Bytes flipped = valid;
        flipped[7 + rng() % (flipped.size() - 7)] ^= static_cast<std::uint8_t>(1U << (rng() % 8));
        archives.push_back(flipped);
        archives.emplace_back(valid.begin(), valid.begin() + 7 + rng() % (valid.size() - 7));
    }
    test::Record unknown = chunk(0, test::bytes_of("x"));
    unknown.pattern = 200;
    records.insert(records.begin() + 25, unknown);
    archives.push_back(build_archive(records));
    return archives;
}

TEST(Pipeline, AnyThreadCountGivesTheOneThreadRun) {
    int failures = 0;
    for (const Bytes& archive : corpus()) {
        const RunOutcome reference = run_archive(archive, {.threads = 1});
        failures += reference.error.empty() ? 0 : 1;
        for (const unsigned threads : {2U, 3U, 8U}) {
            EXPECT_EQ(run_archive(archive, {.threads = threads}), reference)
                << threads << " threads";
        }
    }
    EXPECT_GT(failures, 30);  // the corpus really exercises failures
}

TEST(Pipeline, ChunksTooLargeForABatchGiveTheOneThreadOutcome) {
    // Chunks that outgrow a batch's window, and payloads too large to take
    // into a batch, are restored on the committing thread as streams, while
    // the records behind them are decoded ahead.
    const Bytes zeros(std::size_t{6} << 20, 0x00);
    const Bytes code = test::code_like_bytes(std::size_t{3} << 20, 7);
    test::Record wrong = chunk(1, zeros);
    wrong.hash[0] ^= 1;
    std::vector<test::Record> records = {chunk(1, zeros), chunk(0, code), chunk(3, code)};
    for (std::uint32_t i = 0; i < 200; ++i) {
        records.push_back(chunk(static_cast<std::uint8_t>(i % 8), test::code_like_bytes(900, i)));
    }
    const Bytes valid = build_archive(records);
    records.insert(records.begin() + 2, wrong);
    const Bytes broken = build_archive(records);
    for (const Bytes& archive : {valid, broken}) {
        const RunOutcome reference = run_archive(archive, {.threads = 1});
        for (int repeat = 0; repeat < 5; ++repeat) {
            ASSERT_EQ(run_archive(archive, {.threads = 2}), reference) << "repeat " << repeat;
        }
    }
    EXPECT_EQ(run_archive(valid, {.threads = 2}).error, "");
    EXPECT_EQ(run_archive(broken, {.threads = 2}).error, "Chunk hash mismatch");
}

// Whether an LZMA dictionary near the memory limit fits depends on the
// archive and the limit alone: the slots of many threads take it no closer.
TEST(Pipeline, ADictionaryNearTheLimitFitsAtAnyThreadCountOrAtNone) {
    constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
    std::vector<test::Record> records;
    for (std::uint32_t i = 0; i < 30; ++i) {
        records.push_back(chunk(3, test::code_like_bytes(50'000, i)));
    }
    const Bytes plain = test::code_like_bytes(70'000, 99);
    records.push_back(test::Record{
        4, test::lzma_declaring(plain, std::uint32_t{32} << 20), chunk(0, plain).hash, {}});
    const Bytes archive = build_archive(records);
    int fitted = 0;
    for (const std::uint64_t limit : {48 * MiB, 60 * MiB, 64 * MiB, 68 * MiB, 96 * MiB}) {
        SCOPED_TRACE(limit / MiB);
        const RunOutcome reference = run_archive(archive, {.threads = 1, .memory_limit = limit});
        fitted += reference.error.empty() ? 1 : 0;
        for (const unsigned threads : {2U, 5U, 15U, 64U}) {
            EXPECT_EQ(run_archive(archive, {.threads = threads, .memory_limit = limit}), reference)
                << threads << " threads";
        }
    }
    EXPECT_GT(fitted, 0);  // the limits lie on both sides of the dictionary
    EXPECT_LT(fitted, 5);
}

// A record's line is logged once the records before it have committed, not
// once its own chunk is decoded: here the line of a 16 GiB chunk cancels the
// run, which then ends long before that chunk could have been restored.
TEST(Pipeline, ARecordsLineComesBeforeItsChunkAndCancelStopsTheRun) {
    constexpr std::size_t RUNS = (std::size_t{16} << 30) / 65535;
    const std::uint64_t huge = std::uint64_t{RUNS} * 65535;
    const test::Record record{1, test::prefix_code_zero_runs(RUNS), {}, std::nullopt};
    const Bytes archive = build_archive({chunk(0, test::bytes_of("head")), record});
    for (const unsigned threads : {1U, 2U}) {
        std::atomic<bool> cancel{false};
        std::uint64_t restored_at_end = 0;
        RunOptions options{.threads = threads};
        options.hooks.cancel = &cancel;
        options.hooks.progress = [&](const Progress& p) { restored_at_end = p.restored; };
        std::vector<std::string> log;
        try {
            decode_archive(
                archive,
                [&](std::string_view line) {
                    log.emplace_back(line);
                    if (line.starts_with("Chunk pattern 1")) {
                        cancel = true;
                    }
                },
                options);
            ADD_FAILURE() << "the run was not cancelled";
        } catch (const CancelledError& e) {
            EXPECT_STREQ(e.what(), "Cancelled; the output was not written.");
        }
        EXPECT_EQ(log.size(), 3U);
        EXPECT_LT(restored_at_end, huge);
    }
}

TEST(Pipeline, ManySmallRecordsStayInOrder) {
    std::vector<test::Record> records;
    Bytes expected;
    for (std::uint32_t i = 0; i < 5000; ++i) {
        const Bytes plain = test::code_like_bytes(1 + i % 300, i);
        records.push_back(chunk(static_cast<std::uint8_t>(i % 2 == 0 ? 3 : 5), plain));
        expected.insert(expected.end(), plain.begin(), plain.end());
    }
    const RunOutcome outcome = run_archive(build_archive(records), {.threads = 4});
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.log.size(), 5001U);
}

// The first write waits for the first batch alone, so the first batches are
// cut small: the first chunks reach the output before a sixteenth of an
// archive of small records has been decoded, whatever the threads.
TEST(Pipeline, TheFirstChunksAreWrittenBeforeAFullBatchIsDecoded) {
    std::vector<test::Record> records;
    for (std::uint32_t i = 0; i < 4000; ++i) {
        records.push_back(chunk(0, test::code_like_bytes(1000, i)));
    }
    const Bytes archive = build_archive(records);
    for (const unsigned threads : {1U, 2U}) {
        SCOPED_TRACE(threads);
        std::vector<Progress> reports;
        RunOptions options{.threads = threads};
        options.hooks.progress = [&](const Progress& p) { reports.push_back(p); };
        decode_archive(
            archive, [](std::string_view) {}, options);
        ASSERT_GE(reports.size(), 2U);
        EXPECT_GT(reports.front().restored, 0U);
        EXPECT_LT(reports.front().archive_decoded, archive.size() / 16);
        EXPECT_EQ(reports.back().restored, std::uint64_t{4000} * 1000);
    }
}

}  // namespace
}  // namespace zuv

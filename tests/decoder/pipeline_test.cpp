// Decoding on several threads is observably a one-thread run: the same
// output, the same log lines in the same order and the same error, for valid
// and broken archives alike.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "restored_bytes.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::build_archive;
using test::chunk;

struct Outcome {
    std::vector<std::string> log;
    Bytes output;
    std::string error;

    bool operator==(const Outcome&) const = default;
};

Outcome run(const Bytes& archive, unsigned threads,
            std::size_t memory_limit = default_memory_limit()) {
    Outcome outcome;
    const LogSink sink = [&](std::string_view line) { outcome.log.emplace_back(line); };
    try {
        outcome.output = test::joined(
            decode_archive(archive, sink, {.memory_limit = memory_limit, .threads = threads}));
    } catch (const Error& e) {
        outcome.error = e.what();
    }
    return outcome;
}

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
        const Outcome reference = run(archive, 1);
        failures += reference.error.empty() ? 0 : 1;
        for (const unsigned threads : {2U, 3U, 8U}) {
            EXPECT_EQ(run(archive, threads), reference) << threads << " threads";
        }
    }
    EXPECT_GT(failures, 30);  // the corpus really exercises failures
}

TEST(Pipeline, RunningOutOfMemoryGivesTheOneThreadOutcome) {
    // Chunks decoded ahead share the budget with the record being committed,
    // so without care a record could run out of memory only because others
    // were decoded beside it.
    const Bytes big(600 << 10, 0x00);
    test::Record wrong = chunk(1, big);
    wrong.hash[0] ^= 1;
    const std::size_t limit = 1100 << 10;
    for (const Bytes& archive :
         {build_archive({chunk(1, big), wrong, chunk(2, big)}),
          build_archive({chunk(0, big), chunk(1, big), chunk(3, big), chunk(1, big)})}) {
        const Outcome reference = run(archive, 1, limit);
        ASSERT_NE(reference.error, "");
        for (int repeat = 0; repeat < 50; ++repeat) {
            ASSERT_EQ(run(archive, 2, limit), reference) << "repeat " << repeat;
        }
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
    const Outcome outcome = run(build_archive(records), 4);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.output, expected);
    EXPECT_EQ(outcome.log.size(), 5001U);
}

}  // namespace
}  // namespace zuv

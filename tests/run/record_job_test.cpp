// One batch of records through the record job, step by step: its cut, its
// decoding and check on a thread of its own, and its commit into memory;
// each kind of record in the states record_job.h gives it, and the run's
// bytes, lines and error at the end.
#include "run/record_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "run/machine_memory.h"
#include "run/memory_destination.h"
#include "run/restore.h"
#include "run_outcome.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::chunk;
using State = RecordState;

// Small enough that a test chunk outgrows it, and a payload passes the
// batch's limit for payloads it reads in.
constexpr std::size_t WINDOW = std::size_t{64} << 10;
constexpr BatchCut CUT{.bytes = std::size_t{16} << 10, .left_in_archive = std::size_t{8} << 10};

// One batch cut from an archive of `records`, with a decoding thread and a
// committing thread's state of its own, restored into memory; with no log
// sink unless `logged`.
class OneBatch {
  public:
    explicit OneBatch(const std::vector<test::Record>& records, bool logged = true)
        : bytes_(test::build_archive(records)),
          archive_(bytes_),
          reader_(archive_, 0),
          hooks_{.cancel = &cancel},
          progress_(hooks_, archive_.size()),
          memory_(default_memory_limit()),
          decoding_(memory_, false),
          committing_(memory_, true),
          out_(restored),
          log_sink_(logged ? LogSink([this](std::string_view line) { log.emplace_back(line); })
                           : LogSink()),
          committer_(archive_, out_, log_sink_, progress_, committing_.ctx, WINDOW) {
        read_archive_header(reader_);
    }

    void cut(const BatchCut& how = CUT) { cut_batch(batch, reader_, how); }
    void decode(ChunkRatios* learnt = nullptr) {
        decode_batch(batch, decoding_, progress_, learnt);
    }
    void log_first_line() { committer_.log_first_line(batch); }
    // The commit's error text; "" when every record committed.
    std::string commit() {
        try {
            committer_.commit(batch);
            committer_.finish();
            return "";
        } catch (const Error& e) {
            return e.what();
        }
    }

    [[nodiscard]] std::vector<State> states() const {
        std::vector<State> states;
        for (const RecordJob& record : batch.records) {
            states.push_back(record.state);
        }
        return states;
    }

    std::atomic<bool> cancel{false};
    Batch batch{WINDOW};
    Bytes restored;
    std::vector<std::string> log;

  private:
    Bytes bytes_;
    InputFile archive_;
    RecordReader reader_;
    RunHooks hooks_;
    RunProgress progress_;
    MemoryLimit memory_;
    DecodingThread decoding_;
    DecodingThread committing_;
    MemoryDestination out_;
    LogSink log_sink_;
    Committer committer_;
};

test::Record with_wrong_hash(test::Record record) {
    record.hash[0] ^= 1;
    return record;
}

// Bytes no payload form makes smaller.
Bytes noise(std::size_t size) {
    std::mt19937 rng(7);
    Bytes bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(rng());
    }
    return bytes;
}

TEST(RecordJob, EachKindOfRecordGoesThroughItsStatesToTheRunsOutcome) {
    // A batch's first read takes in a few KiB: these fit it.
    const Bytes small = test::code_like_bytes(600, 1);
    const Bytes other = test::code_like_bytes(400, 2);
    const Bytes big = noise(12 << 10);   // its payload is above CUT.left_in_archive
    const Bytes zeros(100 << 10, 0x00);  // outgrows the window
    test::Record no_decoder = chunk(0, small);
    no_decoder.pattern = 200;
    const test::Record broken{3, test::bytes_of("not a zlib stream"), {}, std::nullopt};
    const struct {
        const char* name;
        std::vector<test::Record> records;
        std::vector<State> cut;
        std::vector<State> decoded;
        std::vector<State> committed;
        // What reached the destination; unset where a large chunk failed its
        // check after the destination took some of it (the output's kind
        // leaves it).
        std::optional<Bytes> output;
    } cases[] = {
        {"stored and decoded chunks",
         {chunk(0, small), chunk(3, other), chunk(5, small), chunk(2, other), chunk(1, small)},
         {State::Cut, State::Cut, State::Cut, State::Cut, State::Cut},
         {State::Checked, State::Checked, State::Checked, State::Checked, State::Checked},
         {State::Committed, State::Committed, State::Committed, State::Committed, State::Committed},
         test::concat({small, other, small, other, small})},
        {"decoded chunks alone, one after another in the window",
         {chunk(3, small), chunk(2, other), chunk(5, small)},
         {State::Cut, State::Cut, State::Cut},
         {State::Checked, State::Checked, State::Checked},
         {State::Committed, State::Committed, State::Committed},
         test::concat({small, other, small})},
        {"no decoder: failed at the cut, after what comes before",
         {chunk(3, small), no_decoder},
         {State::Cut, State::Failed},
         {State::Checked, State::Failed},
         {State::Committed, State::Failed},
         small},
        {"a payload its decoder refuses",
         {chunk(0, small), broken, chunk(0, other)},
         {State::Cut, State::Cut, State::Cut},
         {State::Checked, State::Failed, State::Cut},
         {State::Committed, State::Failed, State::Cut},
         small},
        {"a wrong check value: decoded, then failed",
         {chunk(0, small), with_wrong_hash(chunk(3, other)), chunk(0, small)},
         {State::Cut, State::Cut, State::Cut},
         {State::Checked, State::Failed, State::Decoded},
         {State::Committed, State::Failed, State::Decoded},
         small},
        {"a chunk that outgrows the window: large at its decoding",
         {chunk(3, small), chunk(2, zeros), chunk(0, other)},
         {State::Cut, State::Cut, State::Cut},
         {State::Checked, State::Large, State::Checked},
         {State::Committed, State::Committed, State::Committed},
         test::concat({small, zeros, other})},
        {"a large chunk that fails its check fails at its commit",
         {with_wrong_hash(chunk(2, zeros))},
         {State::Cut},
         {State::Large},
         {State::Failed},
         std::nullopt},
        {"payloads left in the archive end the batch at their cut",
         {chunk(0, small), chunk(0, big), chunk(0, other)},
         {State::Cut, State::Large},
         {State::Checked, State::Large},
         {State::Committed, State::Committed},
         test::concat({small, big})},
        {"a compressed payload left in the archive",
         {chunk(3, big)},
         {State::Large},
         {State::Large},
         {State::Committed},
         big},
    };
    // Without a log sink a batch of checked chunks may be committed whole:
    // the same states, bytes and error.
    for (const auto& c : cases) {
        for (const bool logged : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (logged ? "" : ", no log sink"));
            OneBatch run(c.records, logged);
            run.cut();
            EXPECT_EQ(run.states(), c.cut);
            run.decode();
            EXPECT_EQ(run.states(), c.decoded);
            const std::string error = run.commit();
            EXPECT_EQ(run.states(), c.committed);
            if (c.output) {
                EXPECT_EQ(run.restored, *c.output);
            }
            // A batch's records as a whole run of them gives them.
            const std::vector<test::Record> in_batch(
                c.records.begin(), c.records.begin() + static_cast<std::ptrdiff_t>(c.cut.size()));
            const test::RunOutcome whole = test::run_archive(test::build_archive(in_batch));
            EXPECT_EQ(error, whole.error);
            if (logged) {
                EXPECT_EQ(run.log,
                          std::vector<std::string>(whole.log.begin() + 1, whole.log.end()));
            }
        }
    }
}

// Chunks far smaller in the archive than decoded: once their pattern's ratio
// is learnt, a batch ends before the chunk its window could not hold, so no
// chunk falls to the committing thread for want of room.
TEST(RecordJob, ABatchEndsBeforeAChunkItsWindowIsNotExpectedToHold) {
    const Bytes zeros(20 << 10, 0x00);
    std::vector<test::Record> records;
    Bytes expected;
    for (int i = 0; i < 12; ++i) {
        records.push_back(chunk(3, zeros));
        expected.insert(expected.end(), zeros.begin(), zeros.end());
    }
    OneBatch run(records);
    ChunkRatios ratios;
    const BatchCut cut{.bytes = CUT.bytes,
                       .left_in_archive = CUT.left_in_archive,
                       .window = WINDOW,
                       .ratios = &ratios};
    // Not yet learnt: the batch takes more than its window holds.
    run.cut(cut);
    run.decode(&ratios);
    EXPECT_NE(std::ranges::count(run.states(), State::Large), 0);
    EXPECT_EQ(run.commit(), "");
    while (run.restored.size() < expected.size()) {
        run.cut(cut);
        EXPECT_LE(run.batch.records.size(), WINDOW / zeros.size());
        run.decode(&ratios);
        EXPECT_EQ(std::ranges::count(run.states(), State::Checked), run.states().size());
        ASSERT_EQ(run.commit(), "");
    }
    EXPECT_EQ(run.restored, expected);
}

// Chunks of one pattern compress unevenly: the best-compressed one met is
// still expected near its size after a worse batch, so that the next like it
// ends its batch, and a pattern that stays worse is expected as it is.
TEST(ChunkRatios, ABetterCompressedBatchRaisesTheRatioAtOnceAndAWorseLowersItSlowly) {
    ChunkRatios ratios;
    EXPECT_EQ(ratios.expected(4, 1000), 1000 * UNMET_PATTERN_RATIO);
    ratios.learn(4, 1000, 2000);
    // Met: its own ratio, though lower than the guess.
    EXPECT_GE(ratios.expected(4, 1000), 2000);
    EXPECT_LE(ratios.expected(4, 1000), 2100);
    ratios.learn(4, 1000, 15000);
    EXPECT_GE(ratios.expected(4, 1000), 15000);
    ratios.learn(4, 1000, 3000);
    EXPECT_GE(ratios.expected(4, 1000), 15000 * 3 / 4);
    for (int i = 0; i < 50; ++i) {
        ratios.learn(4, 1000, 3000);
    }
    EXPECT_GE(ratios.expected(4, 1000), 3000);
    EXPECT_LE(ratios.expected(4, 1000), 3100);
    EXPECT_EQ(ratios.expected(5, 1000), 1000 * UNMET_PATTERN_RATIO);  // each pattern its own
}

TEST(RecordJob, AFirstLineLoggedAheadOfItsCommitIsLoggedOnce) {
    const Bytes plain = test::code_like_bytes(1000, 4);
    const test::Record first = chunk(3, plain);
    OneBatch run({first, chunk(0, plain)});
    run.cut();
    run.log_first_line();
    EXPECT_EQ(run.log, std::vector<std::string>{"Chunk pattern 3, size " +
                                                std::to_string(first.payload.size())});
    run.decode();
    EXPECT_EQ(run.commit(), "");
    EXPECT_EQ(run.log.size(), 2U);
    EXPECT_EQ(run.log.back(), "Chunk pattern 0, size 1000");
}

TEST(RecordJob, RecordsACancelLeftCutAreNeverCommitted) {
    OneBatch run({chunk(3, test::code_like_bytes(1000, 5))});
    run.cut();
    run.cancel = true;
    run.decode();
    EXPECT_EQ(run.states(), std::vector<State>{State::Cut});
    EXPECT_EQ(run.commit(), CancelledError().what());
    EXPECT_EQ(run.restored, Bytes{});
    EXPECT_EQ(run.log, std::vector<std::string>{});
}

}  // namespace
}  // namespace zuv

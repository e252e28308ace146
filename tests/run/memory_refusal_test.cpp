// Memory the system refuses, wherever it is asked for: every run either
// restores the archive exactly or fails with the memory error, keeps the
// file it would have replaced and leaves nothing behind; none aborts. Each
// run is a child process whose n-th large allocation is refused, for every
// n up to the number a whole run asks for, or whose address space is
// limited.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "refused_allocation.h"
#include "run/memory_destination.h"
#include "run/restore.h"
#include "run_outcome.h"
#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

// A child's exit status.
constexpr int RESTORED = 0;
constexpr int OUT_OF_MEMORY = 5;
constexpr int OTHER_FAILURE = 1;

class MemoryRefusalTest : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        // Every kind of place memory is asked for: batches of small records,
        // each decoder's state, a chunk larger than the window (written as it
        // is decoded, hashed on a thread of its own) and the flushes behind.
        const Bytes code = test::code_like_bytes(std::size_t{3} << 20, 5);
        std::vector<test::Record> records;
        for (std::size_t at = 0; at < code.size(); at += 64 << 10) {
            static constexpr std::uint8_t PATTERNS[] = {0, 1, 2, 3, 4, 6, 7};
            records.push_back(test::chunk(PATTERNS[(at >> 16) % std::size(PATTERNS)],
                                          ByteView(code).subspan(at, 64 << 10)));
        }
        const Bytes large = test::code_like_bytes(std::size_t{6} << 20, 6);
        records.push_back(test::chunk(3, large));
        records.push_back(test::chunk(0, large));
        plain_ = code;
        plain_.insert(plain_.end(), large.begin(), large.end());
        plain_.insert(plain_.end(), large.begin(), large.end());
        test::write_file(dir_ / "a.zuv", test::build_archive(records));
        old_ = test::bytes_of("the file the run would replace");
        test::write_file(dir_ / "out.exe", old_);
    }

    // Restores in a child whose `refused`-th large allocation fails, or
    // whose address space is limited to `address_space` bytes; its exit
    // status, with the number of large allocations it asked for in `asked`
    // when it ran to the end.
    int restore_refusing(std::uint64_t refused, unsigned threads, std::uint64_t* asked = nullptr,
                         rlim_t address_space = RLIM_INFINITY) {
        int report[2];
        EXPECT_EQ(::pipe(report), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(report[0]);
            test::refuse_large_allocation(refused);
            const rlimit limit{address_space, RLIM_INFINITY};
            ::setrlimit(RLIMIT_AS, &limit);
            int status = RESTORED;
            try {
                decompress_zuv(dir_ / "a.zuv", dir_ / "out.exe", [](std::string_view) {},
                               {.threads = threads});
            } catch (const Error& e) {
                const bool memory = e.kind() == ErrorKind::memory &&
                                    std::string(e.what()).starts_with("Not enough memory");
                status = memory ? OUT_OF_MEMORY : OTHER_FAILURE;
                if (!memory) {
                    std::fprintf(stderr, "%s\n", e.what());
                }
            }
            const std::uint64_t count = test::large_allocations();
            static_cast<void>(::write(report[1], &count, sizeof count));
            ::_exit(status);
        }
        ::close(report[1]);
        std::uint64_t count = 0;
        if (::read(report[0], &count, sizeof count) == sizeof count && asked != nullptr) {
            *asked = count;
        }
        ::close(report[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    Bytes plain_;
    Bytes old_;
};

TEST_F(MemoryRefusalTest, EveryRefusalRestoresExactlyOrFailsWithTheMemoryError) {
    for (const unsigned threads : {1U, 4U}) {
        std::uint64_t asked = 0;
        ASSERT_EQ(restore_refusing(0, threads, &asked), RESTORED);
        ASSERT_EQ(test::read_file(dir_ / "out.exe"), plain_);
        ASSERT_GT(asked, 0U);
        unsigned failed = 0;
        // A few more than one run asks for: with threads, the count varies.
        for (std::uint64_t refused = 1; refused <= asked + 8; ++refused) {
            test::write_file(dir_ / "out.exe", old_);
            const int status = restore_refusing(refused, threads);
            ASSERT_TRUE(status == RESTORED || status == OUT_OF_MEMORY)
                << "threads " << threads << ", refused " << refused << ": status " << status;
            EXPECT_EQ(test::read_file(dir_ / "out.exe"), status == RESTORED ? plain_ : old_)
                << "threads " << threads << ", refused " << refused;
            EXPECT_EQ(names(), (std::vector<std::string>{"a.zuv", "out.exe"}))
                << "threads " << threads << ", refused " << refused;
            failed += status == OUT_OF_MEMORY ? 1 : 0;
        }
        // Some refusals are no loss (a thread the run does without); the
        // run's own memory is not.
        EXPECT_GT(failed, 0U) << threads;
    }
}

// The process's address space now.
rlim_t address_space_used() {
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// Under `ulimit -v` each thread reserves address space of its own (its
// stack, its allocation arena): a run on many threads must not fail where
// one on a single thread succeeds, nor the other way round.
TEST_F(MemoryRefusalTest, AnAddressSpaceLimitGivesTheSameOutcomeOnAnyNumberOfThreads) {
    // Large stored chunks besides the mix: the address space the run's
    // buffers take shows.
    std::vector<test::Record> records;
    const Bytes stored = test::code_like_bytes(std::size_t{1} << 20, 7);
    for (int i = 0; i < 32; ++i) {
        records.push_back(test::chunk(0, stored));
    }
    test::write_file(dir_ / "a.zuv", test::build_archive(records));
    const rlim_t used = address_space_used();
    unsigned restored = 0;
    for (const rlim_t more_mib : {0, 8, 16, 32, 64, 96, 128, 192, 256, 384, 512}) {
        const rlim_t limit = used + (more_mib << 20);
        const int alone = restore_refusing(0, 1, nullptr, limit);
        ASSERT_TRUE(alone == RESTORED || alone == OUT_OF_MEMORY) << more_mib << ": " << alone;
        for (int again = 0; again < 3; ++again) {
            EXPECT_EQ(restore_refusing(0, 15, nullptr, limit), alone) << more_mib << " MiB more";
            EXPECT_EQ(names(), (std::vector<std::string>{"a.zuv", "out.exe"})) << more_mib;
        }
        restored += alone == RESTORED ? 1 : 0;
    }
    EXPECT_GT(restored, 0U);
}

// A batch's buffer that the system cannot grow leaves its chunk to the
// committing thread, as a full window does, rather than failing the run: the
// run's outcome is the one it has when nothing is refused. In a one-thread
// run of one chunk into memory reserved for it, the last large allocation is
// the batch buffer's last growth; the committing thread then decodes the
// chunk again in buffers of its own.
TEST(RefusedBatchBuffer, LeavesItsChunkToTheCommittingThread) {
    const Bytes zeros(std::size_t{3} << 20, 0x00);
    const Bytes archive = test::build_archive({test::chunk(2, zeros)});
    const InputFile input(archive);
    const auto restore = [&] {
        test::RunOutcome outcome;
        outcome.output.reserve(zeros.size());
        MemoryDestination sink(outcome.output);
        try {
            restore_archive(input, sink,
                            [&](std::string_view line) { outcome.log.emplace_back(line); },
                            {.threads = 1});
        } catch (const Error& e) {
            outcome.error = e.what();
        }
        return outcome;
    };
    test::refuse_large_allocation(0);
    const test::RunOutcome whole = restore();
    ASSERT_EQ(whole.output, zeros);
    const std::uint64_t asked = test::large_allocations();
    test::refuse_large_allocation(asked);
    EXPECT_EQ(restore(), whole);
    EXPECT_GT(test::large_allocations(), asked);
    test::refuse_large_allocation(0);
}

}  // namespace
}  // namespace zuv

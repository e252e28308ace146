// A run that cannot start the threads it asks for decodes on the threads it
// has, the calling thread at the least, and gives the same result; one that
// may start many takes no more memory than one with few.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "run/device_passes.h"
#include "run/restore.h"
#include "sanitizers.h"
#include "scratch_dir.h"
#include "zuv_encoder.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zuv {
namespace {

#ifndef _WIN32
// In a child that runs as an ordinary user (a process limit does not bind
// root) with at most `processes` processes, the first of them itself. It
// ends with _Exit: a leak check at exit cannot read the process as that
// user.
void restore_under_process_limit(rlim_t processes, const Bytes& archive, const Bytes& expected) {
    if (setgid(65534) != 0 || setuid(65534) != 0) {
        std::_Exit(3);
    }
    const rlimit limit{processes, processes};
    if (setrlimit(RLIMIT_NPROC, &limit) != 0) {
        std::_Exit(4);
    }
    try {
        const Bytes restored = decode_archive(archive, [](std::string_view) {}, {.threads = 4});
        std::_Exit(restored == expected ? 0 : 2);
    } catch (...) {
        std::_Exit(1);
    }
}

TEST(ThreadsDeathTest, NoThreadToSpareStillRestores) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to become another user";
    }
    std::vector<test::Record> records;
    Bytes expected;
    for (std::uint32_t i = 0; i < 300; ++i) {
        const Bytes plain = test::code_like_bytes(3000 + i, i);
        records.push_back(test::chunk(static_cast<std::uint8_t>(i % 8), plain));
        expected.insert(expected.end(), plain.begin(), plain.end());
    }
    const Bytes archive = test::build_archive(records);
    for (const rlim_t processes : {1, 2, 3}) {
        SCOPED_TRACE(processes);
        EXPECT_EXIT(restore_under_process_limit(processes, archive, expected),
                    ::testing::ExitedWithCode(0), "");
    }
}

// Peak resident memory of a child that checks `archive` with `threads`
// threads and writes nothing, or 0 when the run failed.
std::size_t peak_memory_of_check(const std::filesystem::path& archive, unsigned threads) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            const InputFile input(archive, {});
            CheckedOutput checked;
            CheckingPass sink(checked);
            restore_archive(input, sink, [](std::string_view) {}, {.threads = threads});
            sink.commit();
            std::_Exit(0);
        } catch (...) {
            std::_Exit(1);
        }
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return 0;
    }
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // ru_maxrss is in KiB
}

class ThreadsMemory : public test::ScratchDir {};

TEST_F(ThreadsMemory, ManyThreadsTakeNoMoreMemoryThanTheBudget) {
    if (test::UNDER_SANITIZER) {
        GTEST_SKIP() << "A sanitizer's shadow memory hides the run's own";
    }
    constexpr std::size_t MiB = std::size_t{1} << 20;
    // 300 zlib chunks of 4 MB, each a batch's window nearly full at one
    // thread and too large for one at many, written a record at a time so
    // that the children start small.
    const Bytes one = test::build_archive({test::chunk(3, test::code_like_bytes(4'000'000))});
    {
        std::ofstream file(dir_ / "big.zuv", std::ios::binary);
        const auto write = [&](ByteView bytes) {
            file.write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        };
        write(one);
        for (int i = 1; i < 300; ++i) {
            write(ByteView(one).subspan(7));  // the record without the archive header
        }
    }
    // The run's one budget, the calling thread's large-chunk window and the
    // program itself: 64 MiB at any number of threads, 40 with one.
    for (const auto& [threads, bound] :
         {std::pair{1U, 40 * MiB}, {2U, 64 * MiB}, {64U, 64 * MiB}}) {
        SCOPED_TRACE(threads);
        const std::size_t peak = peak_memory_of_check(dir_ / "big.zuv", threads);
        EXPECT_GT(peak, 0U);
        EXPECT_LT(peak, bound) << "peak " << peak / MiB << " MiB";
    }
}
#endif

}  // namespace
}  // namespace zuv

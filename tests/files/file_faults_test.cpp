// Writing the output without losing data: when the disk fills up part way
// through the write, the run fails with the system's reason, a file that
// stood at the output path keeps every byte, and no temporary file is left.
//
// Running as root, permissions cannot make a write fail, so a full disk is
// simulated in a child process with a small RLIMIT_FSIZE (and SIGXFSZ
// ignored, so the write returns EFBIG instead of killing the process).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

class FileFaultsDeathTest : public ScratchDir {};

// Restores `in` into `out` in this process with files limited to
// `max_file_size` bytes; prints the error and exits 0 if the run failed.
// With `threads`, the log's lines and the error are printed to stderr.
[[noreturn]] void restore_with_file_size_limit(const fs::path& in, const fs::path& out,
                                               rlim_t max_file_size, unsigned threads = 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{max_file_size, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string log;
    try {
        decompress_zuv(in, out,
                       [&](std::string_view line) {
                           log.append(line);
                           log += '|';
                       },
                       {.threads = threads});
    } catch (const Error& e) {
        // Lift the limit again: the test framework collects stderr in a file.
        limit.rlim_cur = RLIM_INFINITY;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::fprintf(stderr, "%s%s\n", threads == 0 ? "" : log.c_str(), e.what());
        std::exit(0);
    }
    std::exit(1);
}

TEST_F(FileFaultsDeathTest, ADiskThatFillsUpKeepsTheOldOutput) {
    // Many chunks, so the output is written in several pieces and batches.
    const Bytes plain = test::code_like_bytes(3 << 20, 11);
    std::vector<test::Record> records;
    for (std::size_t at = 0; at < plain.size(); at += 256 << 10) {
        records.push_back(test::chunk(at % 2 == 0 ? 3 : 0, ByteView(plain).subspan(at, 256 << 10)));
    }
    const Bytes old = test::code_like_bytes(100000, 12);
    test::write_file(dir_ / "a.zuv", test::build_archive(records));
    test::write_file(dir_ / "out.exe", old);
    const std::string expected =
        "Cannot write '" + test::shown(dir_ / "out.exe") + "': File too large";

    // Full before the first byte, inside the first write, after a few writes.
    for (const rlim_t room : {rlim_t{0}, rlim_t{4096}, rlim_t{(2 << 20) + 1}}) {
        EXPECT_EXIT(restore_with_file_size_limit(dir_ / "a.zuv", dir_ / "out.exe", room),
                    ::testing::ExitedWithCode(0), expected)
            << room;
        EXPECT_EQ(test::read_file(dir_ / "out.exe"), old) << room;
        EXPECT_EQ(names(), (std::vector<std::string>{"a.zuv", "out.exe"})) << room;
    }
    // With room enough the same run replaces the file.
    decompress_zuv(dir_ / "a.zuv", dir_ / "out.exe", [](std::string_view) {});
    EXPECT_EQ(test::read_file(dir_ / "out.exe"), plain);
}

// A write that fails cannot pass, so it stops the run at once: the broken
// record behind a large chunk is never reached, and its error is not the
// run's.
TEST_F(FileFaultsDeathTest, AFailedWriteStopsTheRunAtOnce) {
    test::Record unknown = test::chunk(0, test::bytes_of("x"));
    unknown.pattern = 9;
    test::write_file(dir_ / "a.zuv",
                     test::build_archive({test::chunk(3, Bytes(std::size_t{16} << 20, 0x00)),
                                          test::chunk(0, test::bytes_of("more")), unknown}));
    EXPECT_EXIT(restore_with_file_size_limit(dir_ / "a.zuv", dir_ / "out.exe", 4096),
                ::testing::ExitedWithCode(0), "File too large");
    EXPECT_EQ(names(), std::vector<std::string>{"a.zuv"});
}

// Where the disk fills up follows from the bytes alone, and so does the
// record whose line is the last before the error: however many threads cut
// the records into batches, and whatever size the batches are.
TEST_F(FileFaultsDeathTest, TheLogBeforeAFailedWriteIsTheSameAtAnyThreadCount) {
    std::vector<test::Record> records;
    for (std::uint32_t i = 0; i < 96; ++i) {
        const std::size_t size = std::size_t{1} << (4 + i % 15);  // 16 B to 256 KiB
        records.push_back(test::chunk(i % 3 == 0 ? 0 : 3, test::code_like_bytes(size, i)));
    }
    test::write_file(dir_ / "a.zuv", test::build_archive(records));
    for (const rlim_t room : {rlim_t{100000}, rlim_t{(1 << 20) + 7}, rlim_t{3 << 20}}) {
        // The lines one thread logs, taken from its own run.
        std::string expected;
        {
            testing::internal::CaptureStderr();
            const pid_t child = fork();
            if (child == 0) {
                restore_with_file_size_limit(dir_ / "a.zuv", dir_ / "out.exe", room, 1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            expected = testing::internal::GetCapturedStderr();
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << expected;
            // Some records were logged and written before the disk filled.
            ASSERT_NE(expected.find("|Chunk pattern "), std::string::npos) << expected;
            ASSERT_NE(expected.find("|Cannot write"), std::string::npos) << expected;
        }
        for (const unsigned threads : {2U, 5U, 15U}) {
            testing::internal::CaptureStderr();
            const pid_t child = fork();
            if (child == 0) {
                restore_with_file_size_limit(dir_ / "a.zuv", dir_ / "out.exe", room, threads);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), expected)
                << room << " bytes of room, " << threads << " threads";
        }
    }
}

}  // namespace
}  // namespace zuv

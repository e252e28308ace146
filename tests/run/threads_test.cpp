// A run that cannot start the threads it asks for decodes on the threads it
// has, the calling thread at the least, and gives the same result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "run/restore.h"
#include "zuv_encoder.h"

#ifndef _WIN32
#include <sys/resource.h>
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
#endif

}  // namespace
}  // namespace zuv

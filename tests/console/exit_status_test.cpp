// The console restorer's exit status tells a script what kind of failure
// ended the run: 1 an archive that is damaged or unsupported, 3 a file that
// cannot be read or written or a refused path, 4 no space for the output, 5
// not enough memory.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "long_run_archive.h"
#include "restorer_child.h"
#include "sanitizers.h"
#include "work_folder.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

// For `before_start`: a limit of the child's own, kept across its exec.
std::function<void()> limited(int resource, rlim_t bytes) {
    return [resource, bytes] {
        const rlimit limit{bytes, bytes};
        ::setrlimit(resource, &limit);
    };
}

using ExitStatus = test::WorkFolderTest;

TEST_F(ExitStatus, TellsTheKindOfFailure) {
    const Bytes plain = test::code_like_bytes(20000, 5);
    test::Record mismatch = test::chunk(0, plain);
    mismatch.hash[0] ^= 0x01U;
    test::Record unknown = test::chunk(0, plain);
    unknown.pattern = 8;
    const fs::path good = write("good.zuv", test::build_archive({test::chunk(0, plain)}));
    const fs::path damaged = write("damaged.zuv", test::build_archive({mismatch}));
    const fs::path unsupported = write("unsupported.zuv", test::build_archive({unknown}));
    const fs::path large = write("large.zuv", test::mebibytes_archive(4));
    // A valid stream whose 1 GiB dictionary an address space of 768 MiB
    // cannot hold.
    const fs::path greedy =
        write("greedy.zuv",
              test::build_archive({test::Record{4,
                                                test::lzma_declaring(plain, std::uint32_t{1} << 30),
                                                test::chunk(0, plain).hash,
                                                {}}}));
    const fs::path plain_file = write("plain.txt", test::bytes_of("a file, not a folder"));
    fs::create_directory(work_ / "folder.zuv");
    fs::create_directory(work_ / "locked");
    fs::permissions(work_ / "locked", fs::perms::owner_read | fs::perms::owner_exec);

    struct Case {
        const char* name;
        fs::path archive;
        fs::path output;
        int status;
        std::function<void()> before_start;
        bool runs = true;  // false where this system cannot make the failure
    };
    const std::vector<Case> cases = {
        {"restored", good, work_ / "good", 0},
        {"chunk hash mismatch", damaged, work_ / "damaged", 1},
        {"unknown pattern", unsupported, work_ / "unsupported", 1},
        {"archive missing", work_ / "missing.zuv", work_ / "missing", 3},
        {"archive a folder", work_ / "folder.zuv", work_ / "folder", 3},
        {"not an archive", plain_file, work_ / "plain", 3},
        {"no output", good, fs::path(), 3},
        {"output folder missing", good, work_ / "nowhere" / "out", 3},
        {"output under a file", good, plain_file / "out", 3},
        // root may write anywhere.
        {"output folder read-only", good, work_ / "locked" / "out", 3, {}, ::geteuid() != 0},
        {"past the file-size limit", large, work_ / "large", 4,
         limited(RLIMIT_FSIZE, rlim_t{1} << 20)},
        // A sanitizer reserves terabytes of address space.
        {"dictionary beyond the address space", greedy, work_ / "greedy", 5,
         limited(RLIMIT_AS, rlim_t{768} << 20), !test::UNDER_SANITIZER},
    };
    for (const Case& c : cases) {
        if (!c.runs) {
            continue;
        }
        test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, c.archive, c.output, c.before_start);
        const std::string printed = restorer.read_to_end(std::chrono::seconds(60));
        const int status = restorer.wait();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status)
            << c.name << ": wait status " << status << "\n"
            << printed;
    }
}

}  // namespace
}  // namespace zuv

// Under a control group's memory limit the kernel kills a process that
// takes more; a run there restores within the limit or ends with the memory
// error, whatever the cores.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "sanitizers.h"
#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t MIB = std::size_t{1} << 20;
constexpr int MEMORY_ERROR = 5;

// The folder of the process's memory group and the file of its limit:
// cgroup v1's memory hierarchy, where a child group takes a limit without
// more ado; nullopt elsewhere.
struct MemoryGroup {
    fs::path folder;
    const char* limit_file;
};

std::optional<MemoryGroup> own_memory_group() {
    std::ifstream in("/proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        const std::size_t at = line.find(":memory:");
        if (at != std::string::npos) {
            return MemoryGroup{
                fs::path("/sys/fs/cgroup/memory") / fs::path(line.substr(at + 8)).relative_path(),
                "memory.limit_in_bytes"};
        }
    }
    return std::nullopt;
}

bool write_text(const fs::path& file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    out.flush();
    return out.good();
}

// Joins `group`, restores and ends: 0 restored, MEMORY_ERROR for the
// memory error, 1 for anything else.
[[noreturn]] void restore_in_group(const fs::path& group, const fs::path& archive,
                                   const fs::path& output) {
    if (!write_text(group / "cgroup.procs", std::to_string(getpid()))) {
        std::_Exit(2);
    }
    try {
        decompress_zuv(archive, output, {});
    } catch (const Error& e) {
        std::_Exit(e.kind() == ErrorKind::memory ? MEMORY_ERROR : 1);
    }
    std::_Exit(0);
}

class CgroupMemoryTest : public test::ScratchDir {};

TEST_F(CgroupMemoryTest, ARunRestoresWithinTheLimitOrEndsWithTheMemoryError) {
    if (test::UNDER_SANITIZER) {
        GTEST_SKIP() << "a sanitizer's shadow memory alone outgrows the limits";
    }
    const std::optional<MemoryGroup> own = own_memory_group();
    if (geteuid() != 0 || !own || !fs::exists(own->folder / own->limit_file)) {
        GTEST_SKIP() << "needs root and cgroup v1's memory hierarchy";
    }
    const fs::path group = own->folder / ("zuv-test-" + std::to_string(getpid()));
    if (!fs::create_directory(group)) {
        GTEST_SKIP() << "cannot make a control group";
    }
    // Removed however the test ends; its children have ended by then, but
    // the kernel may still be letting go of the group for a moment. A
    // destructor that threw would abort the whole suite.
    const std::unique_ptr<const fs::path, void (*)(const fs::path*)> removed(
        &group, [](const fs::path* folder) {
            std::error_code failed;
            for (int attempt = 0; attempt < 100 && !fs::remove(*folder, failed) && failed;
                 ++attempt) {
                usleep(10'000);
            }
        });
    // 48 MiB in chunks of a MiB of every form but LZMA, and an archive with
    // an LZMA chunk, whose dictionary of 8 MiB does not fit the smallest
    // limit's run.
    std::vector<test::Record> records;
    Bytes plain;
    for (std::uint32_t i = 0; i < 48; ++i) {
        const std::uint8_t pattern = i % 8 == 4 ? 3 : static_cast<std::uint8_t>(i % 8);
        const Bytes piece = test::code_like_bytes(MIB, i);
        records.push_back(test::chunk(pattern, piece));
        plain.insert(plain.end(), piece.begin(), piece.end());
    }
    const Bytes with_lzma = test::build_archive(
        {records[0], test::chunk(4, test::code_like_bytes(MIB, 99)), records[1]});
    test::write_file(dir_ / "forms.zuv", test::build_archive(records));
    test::write_file(dir_ / "lzma.zuv", with_lzma);
    for (const std::size_t limit : {16 * MIB, 32 * MIB}) {
        for (const char* name : {"forms.zuv", "lzma.zuv"}) {
            SCOPED_TRACE(std::to_string(limit >> 20) + " MiB, " + name);
            ASSERT_TRUE(write_text(group / own->limit_file, std::to_string(limit)));
            fs::remove(dir_ / "out.exe");
            const pid_t child = fork();
            if (child == 0) {
                restore_in_group(group, dir_ / name, dir_ / "out.exe");
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
            if (WEXITSTATUS(status) == 0) {
                EXPECT_EQ(fs::file_size(dir_ / "out.exe"),
                          std::string(name) == "forms.zuv" ? plain.size() : 3 * MIB);
            } else {
                EXPECT_EQ(WEXITSTATUS(status), MEMORY_ERROR);
                EXPECT_FALSE(fs::exists(dir_ / "out.exe"));
            }
        }
    }
}

}  // namespace
}  // namespace zuv

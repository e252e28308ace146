// What the process is given of the machine: the cores of its affinity mask
// and of a control group's CPU quota, and a control group's memory limit,
// read from folders laid out like the system's.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "run/cgroup_limits.h"
#include "run/given_cores.h"
#include "scratch_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

// Fixed at 64 bits, the type of the expected memory limit, so that products such as 1024 * MIB
// need no conversion.
constexpr std::uint64_t MIB = std::uint64_t{1} << 20;

// mountinfo lines of the usual layouts.
constexpr const char* V2_MOUNT =
    "30 23 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
// The cgroup2 line comes first although no limit lies under it, so the lookup has to go on to the
// v1 hierarchies. cpu and cpuacct share one mount, whose folder name holds the comma.
constexpr const char* V1_MOUNTS =
    "31 25 0:27 / /sys/fs/cgroup/unified rw shared:5 - cgroup2 cgroup2 rw\n"
    "32 25 0:28 / /sys/fs/cgroup/cpu,cpuacct rw shared:6 - cgroup cgroup rw,cpu,cpuacct\n"
    "33 25 0:29 / /sys/fs/cgroup/memory rw shared:7 - cgroup cgroup rw,memory\n";

// One layout and what must be read from it; nullopt expects that no limit is found, not that
// reading fails.
struct LimitsCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // under the root
    std::optional<unsigned> cores;
    std::optional<std::uint64_t> memory;
};

class CgroupLimitsTest : public test::ScratchDir {
  protected:
    // Names must be relative, since an absolute one would replace `dir_` when joined. The stream
    // is a temporary, so each file is flushed and closed before the limits are read.
    void lay_out(const LimitsCase& c) const {
        for (const auto& [name, text] : c.files) {
            const fs::path path = dir_ / name;
            fs::create_directories(path.parent_path());
            std::ofstream(path) << text;
        }
    }
};

// A quota is divided by its period and rounded up: 150000 / 100000 gives 2 cores, 250000 / 100000
// gives 3, and 50000 / 100000 still gives 1.
TEST_F(CgroupLimitsTest, LimitsAreTheTightestOfTheGroupAndThoseAboveIt) {
    const std::string v2_self = "0::/user.slice/run.scope\n";
    // The mount point of V2_MOUNT followed by the path in `v2_self`; the two must stay in step, or
    // the files land where no lookup goes.
    const std::string v2_group = "sys/fs/cgroup/user.slice/run.scope/";
    const std::string v2_parent = "sys/fs/cgroup/user.slice/";
    // Under v1 each hierarchy has its own line and path: memory and cpu are in /jobs/a, while the
    // v2 entry names only the root.
    const std::string v1_self = "0::/\n5:memory:/jobs/a\n4:cpu,cpuacct:/jobs/a\n1:name=systemd:/\n";
    // In the case of the tighter parent, memory is "max" in the group, 16 MiB above it and 8 MiB
    // at the mount point, so 8 MiB is expected. In the namespace case the mount's root is
    // /docker/abc but the group's path is "/", and the files at the mount point itself count. The
    // \040 in a mountinfo path is an octal escape for a space. A quota of -1 or 0 and a word such
    // as "lots" all expect nullopt.
    const std::vector<LimitsCase> cases = {
        {"no control groups", {}, std::nullopt, std::nullopt},
        {"v2 without limits",
         {{"proc/self/cgroup", v2_self},
          {"proc/self/mountinfo", V2_MOUNT},
          {v2_group + "cpu.max", "max 100000\n"},
          {v2_group + "memory.max", "max\n"}},
         std::nullopt,
         std::nullopt},
        {"v2 quota rounds up",
         {{"proc/self/cgroup", v2_self},
          {"proc/self/mountinfo", V2_MOUNT},
          {v2_group + "cpu.max", "150000 100000\n"},
          {v2_group + "memory.max", "33554432\n"}},
         2,
         32 * MIB},
        {"v2 parent is tighter",
         {{"proc/self/cgroup", v2_self},
          {"proc/self/mountinfo", V2_MOUNT},
          {v2_group + "cpu.max", "400000 100000\n"},
          {v2_parent + "cpu.max", "50000 100000\n"},
          {v2_group + "memory.max", "max\n"},
          {v2_parent + "memory.max", "16777216\n"},
          {"sys/fs/cgroup/memory.max", "8388608\n"}},  // the top is the host's
         1,
         8 * MIB},
        {"v2 in a namespace of its own",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo",
           "40 30 0:26 /docker/abc /sys/fs/cgroup ro - cgroup2 cgroup2 rw\n"},
          {"sys/fs/cgroup/cpu.max", "300000 100000\n"},
          {"sys/fs/cgroup/memory.max", "1073741824\n"}},
         3,
         1024 * MIB},
        {"v1 beside an empty v2 hierarchy",
         {{"proc/self/cgroup", v1_self},
          {"proc/self/mountinfo", V1_MOUNTS},
          {"sys/fs/cgroup/cpu,cpuacct/jobs/a/cpu.cfs_quota_us", "250000\n"},
          {"sys/fs/cgroup/cpu,cpuacct/jobs/a/cpu.cfs_period_us", "100000\n"},
          {"sys/fs/cgroup/memory/jobs/a/memory.limit_in_bytes", "16777216\n"},
          {"sys/fs/cgroup/memory/jobs/memory.limit_in_bytes", "9223372036854771712\n"}},
         3,
         16 * MIB},
        {"v1 without a quota",
         {{"proc/self/cgroup", v1_self},
          {"proc/self/mountinfo", V1_MOUNTS},
          {"sys/fs/cgroup/cpu,cpuacct/jobs/a/cpu.cfs_quota_us", "-1\n"},
          {"sys/fs/cgroup/cpu,cpuacct/jobs/a/cpu.cfs_period_us", "100000\n"}},
         std::nullopt,
         std::nullopt},
        {"a mount point with a space",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", "30 23 0:26 / /cg\\040root rw - cgroup2 cgroup2 rw\n"},
          {"cg root/cpu.max", "100000 100000\n"}},
         1,
         std::nullopt},
        {"unreadable figures",
         {{"proc/self/cgroup", v2_self},
          {"proc/self/mountinfo", V2_MOUNT},
          {v2_group + "cpu.max", "0 100000\n"},
          {v2_group + "memory.max", "lots\n"}},
         std::nullopt,
         std::nullopt},
    };
    for (const LimitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder. Without this, the parent's 50000 quota from an earlier case
        // would still be there for "unreadable figures", which expects no limit.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        lay_out(c);
        // `dir_` stands in for "/", so the absolute mount points in mountinfo are looked up
        // beneath it.
        EXPECT_EQ(cgroup_cpu_limit(dir_), c.cores);
        EXPECT_EQ(cgroup_memory_limit(dir_), c.memory);
    }
}

// In a child pinned to `cpus` of the machine's processors: 0 when it counts
// exactly those.
int count_when_pinned(int cpus) {
    cpu_set_t mask;
    // The set is an uninitialised local, so it must be cleared before processors 0 to cpus - 1 are
    // added.
    CPU_ZERO(&mask);
    for (int cpu = 0; cpu < cpus; ++cpu) {
        CPU_SET(cpu, &mask);
    }
    // Pid 0 means the caller. The mask would outlast the test, which is why this runs in a forked
    // child; 2 tells a refused mask from a wrong count, which gives 1.
    if (sched_setaffinity(0, sizeof(mask), &mask) != 0) {
        return 2;
    }
    return given_cores() == static_cast<unsigned>(cpus) ? 0 : 1;
}

TEST(GivenCoresTest, CountsTheAffinityMask) {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (!cgroup_cpu_limit("/").has_value()) {
        // Unpinned, every processor of the mask; at most those online.
        EXPECT_LE(given_cores(), static_cast<unsigned>(online));
    }
    for (const int cpus : {1, 2}) {
        // Without a quota, value_or(cpus) makes the comparison false and the case runs. A quota of
        // 1 skips the case of 2, where the quota and not the mask would decide the count.
        if (cpus > online || cgroup_cpu_limit("/").value_or(cpus) < static_cast<unsigned>(cpus)) {
            continue;
        }
        SCOPED_TRACE(cpus);
        const pid_t child = fork();
        if (child == 0) {
            // _Exit keeps the child from returning into the test runner and from flushing output
            // buffers copied from the parent.
            std::_Exit(count_when_pinned(cpus));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit code below has a meaning only if the child ended by itself and not by a signal.
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

}  // namespace
}  // namespace zuv

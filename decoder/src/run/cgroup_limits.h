// Limits a Linux control group sets around the process: a CPU quota and a
// memory limit, each the tightest of the process's group and the groups
// above it that the process can see.
//
// The files are read under `root`, the file system's root in a run and a
// folder laid out like one in tests: <root>/proc/self/cgroup and
// <root>/proc/self/mountinfo name the groups and where they are mounted,
// and the groups' own files hold the limits (cgroup v2: cpu.max,
// memory.max; v1: cpu.cfs_quota_us with cpu.cfs_period_us,
// memory.limit_in_bytes). A file that cannot be read sets no limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace zuv {

// Whole cores' worth of the CPU quota, rounded up (a quota of 1.5 cores
// gives 2); nullopt without a quota.
std::optional<unsigned> cgroup_cpu_limit(const std::filesystem::path& root);

// In bytes; nullopt without a limit.
std::optional<std::uint64_t> cgroup_memory_limit(const std::filesystem::path& root);

}  // namespace zuv

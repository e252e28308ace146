// The machine's memory as the process sees it, from the platform (one
// source file each), and the share of it a run may take.
#pragma once

#include <cstdint>

namespace zuv {

// In bytes, the smallest of the physical memory and the limits set around
// the process: on Linux a control group's memory limit and the address
// space RLIMIT_AS leaves beside what is mapped already; on Windows the job
// object's limits. 0 when the platform says nothing.
std::uint64_t machine_memory();

// What RLIMIT_AS leaves to map beside what the process holds already;
// UINT64_MAX without a limit (machine_memory_posix.cpp: POSIX only).
std::uint64_t address_space_left();

// The memory limit of a run: half of the machine's memory.
std::uint64_t default_memory_limit();

}  // namespace zuv

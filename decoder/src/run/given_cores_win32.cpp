#include <windows.h>

#include <algorithm>
#include <bit>
#include <cstdint>

#include "run/given_cores.h"

namespace zuv {
namespace {

// The processors of the affinity mask; the machine's when the process
// spans processor groups, where the mask reads as 0.
unsigned affinity_cores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0 && process != 0) {
        return static_cast<unsigned>(std::popcount(static_cast<std::uint64_t>(process)));
    }
    return GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
}

// JOB_OBJECT_CPU_RATE_CONTROL_MIN_MAX_RATE, which MinGW's headers lack, as
// they lack the MinRate and MaxRate halves of the rate.
constexpr DWORD MIN_MAX_RATE = 0x10;

// Whole cores' worth, rounded up, of a hard CPU rate cap on the process's
// job; 0 without one. Rates are hundredths of a percent of the whole
// machine's time.
unsigned job_cores() {
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
    if (QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof(rate),
                                  nullptr) == 0 ||
        (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) == 0) {
        return 0;
    }
    std::uint64_t share = 0;
    if ((rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP) != 0) {
        share = rate.CpuRate;
    } else if ((rate.ControlFlags & MIN_MAX_RATE) != 0) {
        share = rate.CpuRate >> 16;  // MaxRate, the union's high half
    } else {
        return 0;  // a weight shares time with other jobs, but caps nothing
    }
    constexpr std::uint64_t WHOLE = 10000;
    const std::uint64_t machine = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return static_cast<unsigned>(std::max<std::uint64_t>(1, (share * machine + WHOLE - 1) / WHOLE));
}

}  // namespace

unsigned given_cores() {
    unsigned cores = std::max(affinity_cores(), 1U);
    if (const unsigned capped = job_cores(); capped != 0) {
        cores = std::min(cores, capped);
    }
    return cores;
}

}  // namespace zuv

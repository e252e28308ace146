#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "run/machine_memory.h"

namespace zuv {
namespace {

// The tighter of the process's and the whole job's memory limits, for the
// process's job; UINT64_MAX without either.
std::uint64_t job_memory() {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job{};
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof(job),
                                  nullptr) == 0) {
        return UINT64_MAX;  // not in a job
    }
    std::uint64_t limit = UINT64_MAX;
    const DWORD flags = job.BasicLimitInformation.LimitFlags;
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
        limit = std::min<std::uint64_t>(limit, job.ProcessMemoryLimit);
    }
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
        limit = std::min<std::uint64_t>(limit, job.JobMemoryLimit);
    }
    return limit;
}

}  // namespace

std::uint64_t machine_memory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    const std::uint64_t physical = GlobalMemoryStatusEx(&status) != 0 ? status.ullTotalPhys : 0;
    const std::uint64_t memory = std::min(physical != 0 ? physical : UINT64_MAX, job_memory());
    return memory != UINT64_MAX ? memory : 0;
}

}  // namespace zuv

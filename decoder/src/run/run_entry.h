// What the public entry points share: the run's options from its hooks, the
// archive opened, the two passes into an output that cannot take bytes
// back, and the steps before the output is put in place.
#pragma once

#include <filesystem>
#include <new>

#include "files/input_file.h"
#include "run/restore.h"
#include "zuv/zuv.h"

namespace zuv {

RunOptions options_of(const RunHooks& hooks);

// A pipe that carries no archive is refused at its first bytes.
InputFile open_archive(const std::filesystem::path& in_path, const RunOptions& options);

// Every chunk checked in a run that writes nothing, then a second run that
// writes to `out` exactly what the first one checked (run/checked_output.h).
void restore_checked(const InputFile& archive, RestoreSink& out, const LogSink& log,
                     const RunOptions& options);

// Calls the finishing hook, then stops a run cancelled up to its end.
void finish_run(const RunHooks& hooks);

// Runs `run`; running out of memory is reported as the run's failure.
template <class Run>
void reporting_memory(const Run& run) {
    try {
        run();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
}

}  // namespace zuv

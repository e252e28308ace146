// What the public entry points share: the run's options from its hooks, the
// archive opened, the run into its destination up to its commit, and the
// restore into a file with options of its own.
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

// Restores the archive into `out`, calls the finishing hook, stops a run
// cancelled up to then, and commits `out`. One that cannot take bytes back
// (`direct`: a device or a pipe) gets two passes: a checking pass that
// writes nothing, then a writing pass that writes exactly what it checked
// (run/device_passes.h).
void restore_and_commit(const InputFile& archive, Destination& out, bool direct, const LogSink& log,
                        const RunOptions& options);

// decompress_zuv with the run's options.
void restore_file(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                  const LogSink& log, const RunOptions& options);

// Refuses an output that is the archive's own file under another name (a
// link to it): putting the output in place would destroy the archive.
void refuse_archive_as_output(const std::filesystem::path& in_path,
                              const std::filesystem::path& out_path);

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

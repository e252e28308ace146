/*
 * Runs a restore into a DiscardingDestination, with options taken from the hooks and the archive
 * opened before restoring starts, all inside reporting_memory.
 */
#include "zuv/check.h"

#include "run/memory_destination.h"
#include "run/run_entry.h"

namespace zuv {

void check_zuv(const std::filesystem::path& in_path, const LogSink& log, const RunHooks& hooks) {
    reporting_memory([&] {
        const RunOptions options = options_of(hooks);
        const InputFile archive = open_archive(in_path, options);
        DiscardingDestination nowhere;
        restore_and_commit(archive, nowhere, false, log, options);
    });
}

}  // namespace zuv

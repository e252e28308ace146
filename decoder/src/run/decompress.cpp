#include <new>

#include "run/checked_output.h"
#include "run/delivering_sinks.h"
#include "run/restore.h"

namespace zuv {

void decompress_zuv(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                    const LogSink& log, const RunHooks& hooks) {
    try {
        RunOptions options;
        options.hooks = hooks;
        options.threads = hooks.threads;
        // A pipe that carries no archive is refused at its first bytes.
        const InputFile archive(in_path, {.memory_limit = options.memory_limit,
                                          .cancel = hooks.cancel,
                                          .start_size = MAGIC.size(),
                                          .check_start = check_magic});
        OutputFile output(out_path, hooks.cancel);
        // A program restored from a downloaded archive counts as downloaded.
        output.copy_zone_from(in_path);
        if (output.writes_directly()) {
            // A device or pipe cannot be put back: every chunk is checked in a
            // run that writes nothing before a second run writes exactly
            // what the first one checked (run/checked_output.h).
            CheckedOutput checked;
            LearningSink learning(checked);
            restore_archive(archive, learning, log, options);
            FileSink file(output);
            FollowingSink following(checked, file);
            restore_archive(
                archive, following, [](std::string_view) {}, options);
        } else {
            FileSink file(output);
            restore_archive(archive, file, log, options);
        }
        if (hooks.finishing) {
            hooks.finishing();
        }
        if (hooks.cancel != nullptr && hooks.cancel->load()) {
            throw CancelledError();
        }
        output.commit();
    } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
    }
    log("Decompression complete!");
}

}  // namespace zuv

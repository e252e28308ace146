#include "run/run_entry.h"

#include <algorithm>

#include "run/checked_output.h"
#include "run/given_cores.h"

namespace zuv {

RunOptions options_of(const RunHooks& hooks) {
    RunOptions options;
    options.hooks = hooks;
    // Never more threads than the cores the process is given.
    options.threads = std::min(hooks.threads, given_cores());
    return options;
}

InputFile open_archive(const std::filesystem::path& in_path, const RunOptions& options) {
    return InputFile(in_path, {.memory_limit = options.memory_limit,
                               .cancel = options.hooks.cancel,
                               .start_size = MAGIC.size(),
                               .check_start = check_magic});
}

void restore_checked(const InputFile& archive, RestoreSink& out, const LogSink& log,
                     const RunOptions& options) {
    CheckedOutput checked;
    LearningSink learning(checked);
    restore_archive(archive, learning, log, options);
    FollowingSink following(checked, out);
    restore_archive(archive, following, {}, options);
}

void finish_run(const RunHooks& hooks) {
    if (hooks.finishing) {
        hooks.finishing();
    }
    if (hooks.cancel != nullptr && hooks.cancel->load()) {
        throw CancelledError();
    }
}

}  // namespace zuv

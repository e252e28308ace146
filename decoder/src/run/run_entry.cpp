/*
 * Prepares a run from the caller's hooks and paths, then carries it through to the commit. The
 * output is either restored into directly, or reached in two passes over the archive, the first of
 * which never touches it. In both cases the finishing hook and a last look at the cancel flag come
 * just before the output's commit.
 */
#include "run/run_entry.h"

#include <algorithm>

#include "files/platform_error.h"
#include "run/device_passes.h"
#include "run/given_cores.h"

namespace zuv {

RunOptions options_of(const RunHooks& hooks) {
    RunOptions options;
    // 16 asked on 8 cores gives 8; 0 stays 0, which the run takes as one per core.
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

void refuse_archive_as_output(const std::filesystem::path& in_path,
                              const std::filesystem::path& out_path) {
    // Compares the files themselves, so another spelling of the path or a link is caught. On an
    // error, such as an output that does not exist yet, the result is false and the run goes on.
    if (std::error_code unknown; std::filesystem::equivalent(in_path, out_path, unknown)) {
        throw file_error(FileAccess::write, out_path, "it is the archive itself");
    }
}

namespace {

// Calls the finishing hook, then stops a run cancelled up to its end.
void finish_run(const RunHooks& hooks) {
    if (hooks.finishing) {
        hooks.finishing();
    }
    // Looked at after the hook, so a cancel set while it runs still prevents the commit.
    if (hooks.cancel != nullptr && hooks.cancel->load()) {
        throw CancelledError();
    }
}

}  // namespace

void restore_and_commit(const InputFile& archive, Destination& out, bool direct, const LogSink& log,
                        const RunOptions& options) {
    if (!direct) {
        restore_archive(archive, out, log, options);
        finish_run(options.hooks);
        out.commit();
        return;
    }
    CheckedOutput checked;
    CheckingPass checking(checked);
    restore_archive(archive, checking, log, options);
    checking.commit();
    WritingPass writing(checked, out);
    // Runs with an empty log, as the first pass has logged every line already.
    restore_archive(archive, writing, {}, options);
    finish_run(options.hooks);
    writing.commit();
}

}  // namespace zuv

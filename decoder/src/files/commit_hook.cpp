/*
 * Holds one process-wide callback, null until set.
 */
#include "files/commit_hook.h"

#include <atomic>

namespace zuv {
namespace {

std::atomic<CommitHook>& hook() {
    static std::atomic<CommitHook> installed{nullptr};
    return installed;
}

}  // namespace

void set_commit_hook(CommitHook hook_to_run) { hook().store(hook_to_run); }

void run_commit_hook() {
    // Loaded once, so a concurrent unset cannot null the pointer between test and call.
    if (const CommitHook installed = hook().load()) {
        installed();
    }
}

}  // namespace zuv

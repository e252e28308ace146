// Takes the place of the library's run_commit_hook(), which does nothing.
#include "commit_hook.h"

#include <atomic>

#include "files/commit_hook.h"

namespace zuv {
namespace {

std::atomic<test::CommitHook>& hook() {
    static std::atomic<test::CommitHook> installed{nullptr};
    return installed;
}

}  // namespace

void test::set_commit_hook(CommitHook hook_to_run) { hook().store(hook_to_run); }

void run_commit_hook() {
    if (const test::CommitHook installed = hook().load()) {
        installed();
    }
}

}  // namespace zuv

#include "run/run_progress.h"

namespace zuv {
namespace {

// A window repaints no faster than this; more reports would only cost.
constexpr auto REPORT_INTERVAL = std::chrono::milliseconds(50);

}  // namespace

RunProgress::RunProgress(const RunHooks& hooks, std::uint64_t archive_size) : hooks_(hooks) {
    state_.archive_size = archive_size;
}

void RunProgress::report(bool now) {
    if (!hooks_.progress) {
        return;
    }
    const auto time = std::chrono::steady_clock::now();
    if (now || time - last_report_ >= REPORT_INTERVAL) {
        last_report_ = time;
        hooks_.progress(state_);
    }
}

}  // namespace zuv

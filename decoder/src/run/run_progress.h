// A run's cancel flag and progress reports, as the committing thread sees
// them. Reports are throttled here, so callers may call often.
#pragma once

#include <chrono>
#include <cstdint>

#include "zuv/zuv.h"

namespace zuv {

class RunProgress {
  public:
    RunProgress(const RunHooks& hooks, std::uint64_t archive_size);

    [[nodiscard]] bool cancelled() const {
        return hooks_.cancel != nullptr && hooks_.cancel->load(std::memory_order_relaxed);
    }
    // Throws CancelledError once the run has been asked to stop.
    void check_cancel() const {
        if (cancelled()) {
            throw CancelledError();
        }
    }

    // The record being committed, by number (from 1) and archive offset.
    void at_record(std::uint64_t record, std::uint64_t archive_offset) {
        state_.record = record;
        state_.archive_decoded = archive_offset;
    }
    // Restored bytes so far and how far into the archive they reach; reports
    // at most every few hundredths of a second.
    void advance(std::uint64_t restored, std::uint64_t archive_decoded) {
        state_.restored = restored;
        state_.archive_decoded = archive_decoded;
        report(false);
    }
    // Reports now (the end of a run).
    void report(bool now);

  private:
    const RunHooks& hooks_;
    Progress state_;
    std::chrono::steady_clock::time_point last_report_{};
};

}  // namespace zuv

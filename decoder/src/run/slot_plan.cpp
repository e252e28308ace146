#include "run/slot_plan.h"

#include <algorithm>

#include "run/record_job.h"

namespace zuv {
namespace {

constexpr std::size_t SLOTS_PER_THREAD = 2;
constexpr std::size_t LEAST_SLOTS = 2;  // one to commit and one to decode
// A chunk of a MiB, the size archives commonly cut, fits a window this
// large, so it is decoded in a batch on any thread.
constexpr std::size_t MIN_WINDOW = std::size_t{1} << 20;
// The least window of a budget too small for anything else.
constexpr std::size_t LEAST_WINDOW = std::size_t{64} << 10;
constexpr std::size_t RECORD_BYTES = BATCH_RECORDS * sizeof(RecordJob);

// The largest window one slot of `bytes` can have.
std::size_t window_within(std::size_t bytes) {
    const std::size_t for_bytes = bytes > RECORD_BYTES ? bytes - RECORD_BYTES : 0;
    // slot_bytes() is the window times 1 + 1/BATCH_SHARE + 1/BIG_PAYLOAD_SHARE.
    constexpr std::size_t PARTS = BATCH_SHARE + BATCH_SHARE / BIG_PAYLOAD_SHARE + 1;
    return for_bytes / PARTS * BATCH_SHARE;
}

}  // namespace

std::size_t slot_bytes(std::size_t window) {
    return window + window / BATCH_SHARE + window / BIG_PAYLOAD_SHARE + RECORD_BYTES;
}

SlotPlan plan_slots(unsigned threads, std::size_t budget, std::size_t most_window) {
    const std::size_t wanted = std::max(LEAST_SLOTS, SLOTS_PER_THREAD * threads);
    const std::size_t floor = std::min(most_window, MIN_WINDOW);
    std::size_t window = std::clamp(window_within(budget / wanted), floor, most_window);
    const std::size_t slots = std::clamp(budget / slot_bytes(window), LEAST_SLOTS, wanted);
    if (slots * slot_bytes(window) > budget) {
        window = std::clamp(window_within(budget / slots), std::min(most_window, LEAST_WINDOW),
                            most_window);
    }
    return {.slots = slots, .window = window};
}

}  // namespace zuv

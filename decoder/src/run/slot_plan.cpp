/*
 * Fits a run's threads, slots and window into a memory budget by giving things up in a fixed
 * order. plan_slots starts from the full wish, shrinks the window to a floor, then cuts slots and
 * threads, and last takes the window below that floor. plan_bytes prices each candidate from
 * slot_bytes and thread_bytes.
 */
#include "run/slot_plan.h"

#include <algorithm>
#include <bit>

#include "byte_memory.h"
#include "decoder_limits.h"
#include "run/record_job.h"
#include "run/record_reader.h"

namespace zuv {
namespace {

constexpr std::size_t RECORD_BYTES = BATCH_RECORDS * sizeof(RecordJob);
// A thread's zlib, LZMA (beside its dictionary) and SHA-256 states.
constexpr std::size_t THREAD_STATE = std::size_t{256} << 10;

std::size_t thread_bytes(std::size_t window) { return window + THREAD_STATE; }

std::size_t plan_bytes(const SlotPlan& plan) {
    return plan.slots * slot_bytes(plan.window) + plan.threads * thread_bytes(plan.window);
}

std::size_t wanted_slots(unsigned threads) {
    return std::max<std::size_t>(2, SLOTS_PER_THREAD * threads);
}

// The next power of two strictly below `window`: 12 gives 8, and 8 gives 4. A window of 1 would
// give 0.
std::size_t halved(std::size_t window) { return std::bit_floor(window - 1); }

}  // namespace

std::size_t slot_bytes(std::size_t window) {
    const std::size_t input = window / BATCH_SHARE + window / LEFT_IN_ARCHIVE_SHARE;
    return allocated_size(window) + allocated_size(RecordReader::room_for(input)) + RECORD_BYTES;
}

SlotPlan plan_slots(unsigned threads, std::size_t budget, std::size_t most_window,
                    std::size_t needed) {
    threads = std::max(threads, 1U);
    const std::size_t chunks = std::bit_ceil(std::clamp<std::size_t>(needed, 1, most_window));
    // Rounding up to a power of two can pass most_window, hence the outer min.
    const std::size_t floor = std::min(most_window, std::max(WINDOW_FLOOR, chunks));
    SlotPlan plan{.threads = threads, .slots = wanted_slots(threads), .window = most_window};
    while (plan.window > floor && plan_bytes(plan) > budget) {
        plan.window = std::max(halved(plan.window), floor);
    }
    for (; plan.threads > 1 && plan_bytes(plan) > budget; --plan.threads) {
        const std::size_t own = plan.threads * thread_bytes(plan.window);
        // Compared first because the unsigned difference would wrap.
        const std::size_t fit = budget > own ? (budget - own) / slot_bytes(plan.window) : 0;
        plan.slots = std::min(wanted_slots(plan.threads), fit);
        if (plan.slots > plan.threads) {
            return plan;
        }
        // Set for the loop's next test, which prices one thread fewer with its full share of
        // slots.
        plan.slots = wanted_slots(plan.threads - 1);
    }
    // The loop also ends at LEAST_WINDOW, so the plan returned can still exceed `budget`.
    while (plan.window > LEAST_WINDOW && plan_bytes(plan) > budget) {
        plan.window = std::max(halved(plan.window), LEAST_WINDOW);
    }
    return plan;
}

}  // namespace zuv

// How a run's memory for batches is laid out: how many slots, each with a
// window of decoded bytes, its input and its records, and how batches are
// cut to fit them.
//
// Every byte a slot may hold is counted: its window, the archive bytes it
// is cut to, the largest payload it may take in beyond them and its list of
// records. The slots of a run share one budget, taken from the run's memory
// limit, so a run holds the same at 1 core as at 64, and a machine with
// little memory (a small control group) gets smaller windows, not an
// out-of-memory kill.
#pragma once

#include <cstddef>

namespace zuv {

// Archive bytes a batch is cut to, as a share of the window: enough that a
// batch of small records costs one hand-out and one write, few enough that
// threads share the work evenly.
inline constexpr std::size_t BATCH_SHARE = 8;
// Payloads above this share of the window stay in the archive until they
// are needed.
inline constexpr std::size_t BIG_PAYLOAD_SHARE = 2;
// At most this many records in a batch, however small they are.
inline constexpr std::size_t BATCH_RECORDS = 4096;

struct SlotPlan {
    std::size_t slots;
    std::size_t window;
};

// The most one slot with `window` may hold.
std::size_t slot_bytes(std::size_t window);

// Slots for `threads` decoding threads (two each: the batch a thread
// decodes and the one it decoded, waiting for its commit, and at least
// two), with windows of at most `most_window`, within `budget` bytes.
// Windows shrink before slots go, down to the size that still keeps chunks
// of a MiB in batches; a budget too small for two slots of it gets two
// smaller ones.
SlotPlan plan_slots(unsigned threads, std::size_t budget, std::size_t most_window);

}  // namespace zuv

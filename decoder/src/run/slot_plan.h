// How a run's memory for decoding is laid out: how many threads decode, how
// many slots they fill, each with a window of decoded bytes, its input and
// its records, and how batches are cut to fit them.
//
// Every byte a slot may hold is counted, as the system holds it (a block
// in huge pages holds whole ones): its window, the archive bytes it is cut
// to with the largest payload it may take in beyond them, and its list of
// records; and for each thread, the LZMA dictionary it fills as far as the
// chunks it decodes, at most a window, and its other states. One budget
// bounds them all, so a run holds the same at 5 cores as at 64, and a
// machine with little memory (a small control group) gets smaller windows
// and fewer threads, not an out-of-memory kill.
#pragma once

#include <cstddef>

#include "decoder_limits.h"

namespace zuv {

struct SlotPlan {
    unsigned threads;
    std::size_t slots;
    std::size_t window;
};

// The most one slot with `window` may hold.
std::size_t slot_bytes(std::size_t window);

// For up to `threads` decoding threads, the committing thread among them,
// within `budget` bytes and with windows of at most `most_window`: two
// slots a thread (the batch it decodes and the one it decoded, waiting for
// its commit), and the largest window, halved until they fit, down to the
// size that still keeps chunks of a MiB in batches, or the `needed` window
// the archive's chunks take (window_scan.h) where that is larger. Below
// that, fewer slots (one a thread, and one to commit), then fewer threads,
// then smaller windows.
SlotPlan plan_slots(unsigned threads, std::size_t budget, std::size_t most_window,
                    std::size_t needed = 0);

}  // namespace zuv

// How many bytes a payload byte of each pattern decodes to, as the run has
// met them: a batch is cut to what its window can hold decoded, not to a
// fixed share of archive bytes, so that a well-compressed chunk does not
// outgrow its batch's window and fall to the committing thread alone.
//
// A pattern's ratio rises at once to the best-compressed batch met and falls
// back only slowly: chunks of one pattern compress unevenly (code, 3 to 15
// times), and a batch cut to the last ratio alone let each chunk that
// compressed better than the one before outgrow its window.
//
// Learnt by the decoding threads and read by the cutting thread without a
// lock: an estimate a batch later or earlier only moves where batches end,
// never what a record gives.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>

#include "decoder_limits.h"

namespace zuv {

class ChunkRatios {
  public:
    // Decoded bytes `payload` bytes of `pattern` are expected to give.
    [[nodiscard]] std::uint64_t expected(std::uint8_t pattern, std::uint64_t payload) const {
        const std::uint32_t ratio = ratios_[pattern].load(std::memory_order_relaxed);
        return payload * (ratio == UNMET ? UNMET_PATTERN_RATIO * ONE : ratio) / ONE;
    }
    // `pattern`'s payloads of `payload` bytes gave `decoded` bytes.
    void learn(std::uint8_t pattern, std::uint64_t payload, std::uint64_t decoded) {
        if (payload == 0) {
            return;
        }
        const auto met = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(decoded * ONE / payload + 1, UINT32_MAX));
        const std::uint32_t last = ratios_[pattern].load(std::memory_order_relaxed);
        const std::uint32_t ratio = last == UNMET ? met : std::max(met, last - last / FALL);
        // Written only when it moves: the line is read by every cut.
        if (last != ratio) {
            ratios_[pattern].store(ratio, std::memory_order_relaxed);
        }
    }

  private:
    static constexpr std::uint32_t ONE = 16;
    // A batch compressed worse than the ratio lowers it by this share of it.
    static constexpr std::uint32_t FALL = 8;
    // No ratio learn() gives (it adds one): the pattern is not met yet.
    static constexpr std::uint32_t UNMET = 0;
    std::array<std::atomic<std::uint32_t>, 256> ratios_{};
};

}  // namespace zuv

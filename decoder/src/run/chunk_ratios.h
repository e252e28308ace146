// How many bytes a payload byte of each pattern decodes to, as the run has
// met them: a batch is cut to what its window can hold decoded, not to a
// fixed share of archive bytes, so that a well-compressed chunk does not
// outgrow its batch's window and fall to the committing thread alone.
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
    ChunkRatios() {
        for (std::atomic<std::uint32_t>& ratio : ratios_) {
            ratio.store(UNMET, std::memory_order_relaxed);
        }
    }

    // Decoded bytes `payload` bytes of `pattern` are expected to give.
    [[nodiscard]] std::uint64_t expected(std::uint8_t pattern, std::uint64_t payload) const {
        return payload * ratios_[pattern].load(std::memory_order_relaxed) / ONE;
    }
    // `pattern`'s payloads of `payload` bytes gave `decoded` bytes.
    void learn(std::uint8_t pattern, std::uint64_t payload, std::uint64_t decoded) {
        if (payload == 0) {
            return;
        }
        const auto ratio = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(decoded * ONE / payload + 1, UINT32_MAX));
        // Written only when it moves: the line is read by every cut.
        if (ratios_[pattern].load(std::memory_order_relaxed) != ratio) {
            ratios_[pattern].store(ratio, std::memory_order_relaxed);
        }
    }

  private:
    static constexpr std::uint32_t ONE = 16;
    static constexpr std::uint32_t UNMET = UNMET_PATTERN_RATIO * ONE;
    std::array<std::atomic<std::uint32_t>, 256> ratios_;
};

}  // namespace zuv

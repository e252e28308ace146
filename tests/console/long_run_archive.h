// Archives that give the console restorer work to be watched in: one whose
// second chunk takes long to restore (16 GiB of zeros from a few hundred
// KiB), where the line "Chunk pattern 1" shows the run has got there; and
// small archives of large outputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "zuv_encoder.h"

namespace zuv::test {

// The one with the long chunk.
inline Bytes long_run_archive() {
    constexpr std::size_t RUNS = (std::size_t{16} << 30) / 65535;
    return build_archive(
        {chunk(0, bytes_of("head")), Record{1, prefix_code_zero_runs(RUNS), {}, std::nullopt}});
}

// An archive that restores `mebibytes` MiB from a few KiB: a zlib chunk per
// MiB, each of one byte value.
inline Bytes mebibytes_archive(std::size_t mebibytes) {
    std::vector<Record> records;
    records.reserve(mebibytes);
    for (std::size_t i = 0; i < mebibytes; ++i) {
        records.push_back(chunk(3, Bytes(std::size_t{1} << 20, static_cast<std::uint8_t>(i))));
    }
    return build_archive(records);
}

}  // namespace zuv::test

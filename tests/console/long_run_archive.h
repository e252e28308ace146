// An archive whose second chunk takes long to restore (16 GiB of zeros from
// a few hundred KiB), for watching the console restorer in the middle of a
// run: its line "Chunk pattern 1" shows the run has got there.
#pragma once

#include <cstddef>
#include <optional>

#include "zuv_encoder.h"

namespace zuv::test {

inline Bytes long_run_archive() {
    constexpr std::size_t RUNS = (std::size_t{16} << 30) / 65535;
    return build_archive(
        {chunk(0, bytes_of("head")), Record{1, prefix_code_zero_runs(RUNS), {}, std::nullopt}});
}

}  // namespace zuv::test

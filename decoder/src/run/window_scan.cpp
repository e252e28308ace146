/*
 * Finds the largest payload among the first SCANNED_RECORDS headers and scales it up to a window
 * size.
 */
#include "run/window_scan.h"

#include <algorithm>

#include "decoder_limits.h"
#include "run/record_reader.h"

namespace zuv {

std::size_t window_for_payloads(const InputFile& archive, std::uint64_t offset) {
    RecordReader reader(archive, offset);
    std::uint64_t largest = 0;
    for (int i = 0; i < SCANNED_RECORDS && !reader.at_end(); ++i) {
        RecordHeader header;
        reader.next(header);
        largest = std::max(largest, header.payload_size);
    }
    // Capped before the cast, so a 32-bit size_t cannot cut the product to a small window.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(largest * LEFT_IN_ARCHIVE_SHARE, SIZE_MAX));
}

}  // namespace zuv

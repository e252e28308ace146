#include "run/window_scan.h"

#include <algorithm>

#include "run/record_reader.h"
#include "run/slot_plan.h"

namespace zuv {
namespace {

// Archives are commonly cut into chunks of one size: a few headers tell it,
// at the cost of a read or a few small ones.
constexpr int SCANNED_RECORDS = 64;

}  // namespace

std::size_t window_for_payloads(const InputFile& archive, std::uint64_t offset) {
    RecordReader reader(archive, offset);
    std::uint64_t largest = 0;
    for (int i = 0; i < SCANNED_RECORDS && !reader.at_end(); ++i) {
        RecordHeader header;
        reader.next(header);
        largest = std::max(largest, header.payload_size);
    }
    return static_cast<std::size_t>(std::min<std::uint64_t>(largest * BIG_PAYLOAD_SHARE, SIZE_MAX));
}

}  // namespace zuv

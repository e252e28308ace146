#include "listing.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <string_view>

namespace zuv::app {
namespace {

// The payload form of each pattern with a decoder.
constexpr std::array<std::string_view, 8> FORMS = {"stored", "prefix-code", "zero-rle", "zlib",
                                                   "lzma",   "stored",      "ff-rle",   "zlib"};

std::string_view form_of(std::uint8_t pattern_id) {
    return pattern_id < FORMS.size() ? FORMS[pattern_id] : "unknown";
}

template <class... Values>
std::string formatted(const char* format, Values... values) {
    std::array<char, 160> text{};
    const int length = std::snprintf(text.data(), text.size(), format, values...);
    return {text.data(), static_cast<std::size_t>(std::max(length, 0))};
}

}  // namespace

std::string listing_heading(bool decoded) {
    std::string heading =
        formatted("%8s %14s %7s %-11s %12s", "record", "offset", "pattern", "form", "payload");
    if (decoded) {
        heading += formatted(" %14s %s", "restored", "check");
    }
    return heading;
}

std::string listing_line(const ListedRecord& record, bool decoded) {
    std::string line = formatted("%8" PRIu64 " %14" PRIu64 " %7u %-11s %12" PRIu32, record.number,
                                 record.offset, unsigned{record.pattern_id},
                                 std::string(form_of(record.pattern_id)).c_str(), record.comp_len);
    if (decoded) {
        line += record.restored ? formatted(" %14" PRIu64 " ok", *record.restored)
                                : formatted(" %14s failed", "-");
    }
    if (!record.whole_header) {
        line += "  cut short: the file ends inside the record's header";
    } else if (record.cut_short()) {
        line += formatted("  cut short: %" PRIu64 " of %" PRIu32 " payload bytes in the file",
                          record.payload_bytes, record.comp_len);
    }
    if (decoded && !record.restored) {
        line += "  " + record.failure;
    }
    return line;
}

std::string listing_total(const ListedArchive& archive, bool decoded) {
    std::string total =
        formatted("total: %" PRIu64 " records, archive %" PRIu64 " bytes, original size %" PRIu32,
                  archive.records, archive.archive_size, archive.original_size);
    if (decoded) {
        total += formatted(", restored %" PRIu64 " bytes", archive.restored);
        if (archive.restored != 0) {
            total +=
                formatted(", ratio %.1f %%", 100.0 * static_cast<double>(archive.archive_size) /
                                                 static_cast<double>(archive.restored));
        }
    }
    return total;
}

}  // namespace zuv::app

/*
 * Formats the heading, the record lines and the total of a listing as strings and prints nothing
 * itself. Heading and record lines are put together from the same padding helpers and width
 * constants in the same order, which keeps the columns aligned; `decoded` must be the same for
 * both.
 */
#include "listing.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace zuv::app {
namespace {

// The payload form of each pattern with a decoder.
constexpr std::array<std::string_view, 8> FORMS = {"stored", "prefix-code", "zero-rle", "zlib",
                                                   "lzma",   "stored",      "ff-rle",   "zlib"};

// The id is the index into FORMS, so the order of that table matters: id 3 gives "zlib", and 8 or
// more gives "unknown".
std::string_view form_of(std::uint8_t pattern_id) {
    return pattern_id < FORMS.size() ? FORMS[pattern_id] : "unknown";
}

// `text` in a column `width` wide, behind one blank: numbers to the right,
// words to the left.
std::string right(std::string_view text, std::size_t width) {
    // The comparison keeps the unsigned subtraction from wrapping. Text wider than its column is
    // printed whole and pushes the rest of the line along: "42" in width 8 becomes seven blanks
    // and "42", nine characters with the separating blank.
    return " " + std::string(width > text.size() ? width - text.size() : 0, ' ') +
           std::string(text);
}
std::string right(std::uint64_t number, std::size_t width) {
    return right(std::to_string(number), width);
}
std::string left(std::string_view text, std::size_t width) {
    return " " + std::string(text) +
           std::string(width > text.size() ? width - text.size() : 0, ' ');
}

// The columns' widths: a record number, an offset, a pattern, a form, a
// declared size, a restored size.
constexpr std::size_t NUMBER = 8;
constexpr std::size_t OFFSET = 14;
constexpr std::size_t PATTERN = 7;
constexpr std::size_t FORM = 11;
constexpr std::size_t PAYLOAD = 12;
constexpr std::size_t RESTORED = 14;

// The first column has no blank before it.
std::string first(std::string column) { return column.substr(1); }

}  // namespace

std::string listing_heading(bool decoded) {
    std::string heading = first(right("record", NUMBER)) + right("offset", OFFSET) +
                          right("pattern", PATTERN) + left("form", FORM) +
                          right("payload", PAYLOAD);
    if (decoded) {
        heading += right("restored", RESTORED) + " check";
    }
    return heading;
}

std::string listing_line(const ListedRecord& record, bool decoded) {
    std::string line = first(right(record.number, NUMBER)) + right(record.offset, OFFSET) +
                       right(record.pattern_id, PATTERN) + left(form_of(record.pattern_id), FORM) +
                       right(record.comp_len, PAYLOAD);
    if (decoded) {
        // A failed record gets "-" for its size, so the line keeps as many blank-separated fields
        // before any remark as a good one.
        line += record.restored ? right(*record.restored, RESTORED) + " ok"
                                : right("-", RESTORED) + " failed";
    }
    // The header is tested first, and a record cut inside it gets only that remark, without
    // payload counts.
    if (!record.whole_header) {
        line += "  cut short: the file ends inside the record's header";
    } else if (record.ends_early()) {
        line += "  cut short: " + std::to_string(record.payload_size) + " of " +
                std::to_string(record.comp_len) + " payload bytes in the file";
    }
    // The failure text comes last because it is free wording, behind any remark on a cut.
    if (decoded && !record.restored) {
        line += "  " + record.failure;
    }
    return line;
}

std::string listing_total(const ListedArchive& archive, bool decoded) {
    std::string total = "total: " + std::to_string(archive.records) + " records, archive " +
                        std::to_string(archive.archive_size) + " bytes, original size " +
                        std::to_string(archive.original_size);
    if (decoded) {
        total += ", restored " + std::to_string(archive.restored) + " bytes";
        // Nothing restored would mean a division by zero, so the ratio is left out then. It is the
        // archive's share of the restored size: 250 bytes for 1000 restored prints "25.0 %".
        if (archive.restored != 0) {
            std::array<char, 32> ratio{};
            std::snprintf(ratio.data(), ratio.size(), "%.1f",
                          100.0 * static_cast<double>(archive.archive_size) /
                              static_cast<double>(archive.restored));
            total += ", ratio " + std::string(ratio.data()) + " %";
        }
    }
    return total;
}

}  // namespace zuv::app

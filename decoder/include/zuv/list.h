// Listing an archive's records from their headers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zuv {

struct ListedRecord {
    std::uint64_t number = 0;  // 1 for the first record
    std::uint64_t offset = 0;  // where its header starts in the archive
    std::uint8_t pattern_id = 0;
    std::uint32_t comp_len = 0;      // the declared length
    std::uint64_t payload_size = 0;  // of those, bytes the file holds
    bool whole_header = true;        // false: the file ends inside the header
    // With decoding: the chunk's size once it passed its check, or else
    // the failure's text.
    std::optional<std::uint64_t> restored;
    std::string failure;

    // The file ends before the record does.
    [[nodiscard]] bool ends_early() const { return !whole_header || payload_size < comp_len; }
};

struct ListedArchive {
    std::uint64_t archive_size = 0;
    std::uint32_t original_size = 0;  // as the archive declares it
    std::uint64_t records = 0;
    std::uint64_t restored = 0;  // with decoding: the bytes of the chunks that passed
};

// Calls `each` for every record of the archive at `in_path`, in order, and
// returns the totals. Reads only the records' headers, unless `decode` asks
// for every chunk to be decoded and checked on its own as well. Throws Error
// when the archive cannot be read or has no "ZUV" header.
ListedArchive list_zuv(const std::filesystem::path& in_path, bool decode,
                       const std::function<void(const ListedRecord&)>& each);

}  // namespace zuv

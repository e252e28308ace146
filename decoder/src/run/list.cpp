/*
 * Walks an archive record by record, reporting each to the caller and adding up totals. With
 * `decode` set, each record is copied behind a fresh header and run through decode_archive by
 * itself, so an Error in one does not stop the listing. The archive header has to be read before
 * the first record, as both come from the same reader.
 */
#include "zuv/list.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "run/record_reader.h"
#include "run/run_entry.h"

namespace zuv {
namespace {

// The record's bytes as they stand in the archive, behind a header of its
// own: an archive of this one record, which decodes exactly as the record
// does in the whole one, since a chunk depends on nothing outside it.
Bytes archive_of(const InputFile& archive, const RecordHeader& header) {
    // Clipped to the file for a payload cut short: a record at 100 with its payload at 110, 50
    // bytes long, in a file of 140 ends at 140, so 40 bytes are copied.
    const std::uint64_t end = std::min(archive.size(), header.payload_offset + header.payload_size);
    Bytes alone(ARCHIVE_HEADER_SIZE, 0);
    std::ranges::copy(MAGIC, alone.begin());
    alone.resize(alone.size() + static_cast<std::size_t>(end - header.offset));
    archive.read_at(header.offset, std::span(alone).subspan(ARCHIVE_HEADER_SIZE));
    return alone;
}

void decode_alone(const InputFile& archive, const RecordHeader& header, ListedRecord& listed) {
    const Bytes alone = archive_of(archive, header);
    RunOptions options;
    options.threads = 1;
    // Only an Error becomes the record's failure; any other exception ends the listing.
    try {
        listed.restored = decode_archive(
                              alone, [](std::string_view) {}, options)
                              .size();
    } catch (const Error& e) {
        listed.failure = e.what();
    }
}

}  // namespace

ListedArchive list_zuv(const std::filesystem::path& in_path, bool decode,
                       const std::function<void(const ListedRecord&)>& each) {
    ListedArchive totals;
    reporting_memory([&] {
        const InputFile archive = open_archive(in_path, RunOptions{});
        totals.archive_size = archive.size();
        RecordReader reader(archive, 0);
        totals.original_size = read_archive_header(reader);
        RecordHeader header;
        while (!reader.at_end()) {
            reader.next(header);
            ListedRecord listed{.number = header.number,
                                .offset = header.offset,
                                .pattern_id = header.pattern_id,
                                .comp_len = header.comp_len,
                                .payload_size = header.payload_size,
                                .whole_header = header.hash_length == std::tuple_size_v<ChunkHash>};
            if (decode) {
                decode_alone(archive, header, listed);
                // A record that failed has no size and adds nothing here, yet is still counted and
                // passed on.
                totals.restored += listed.restored.value_or(0);
            }
            ++totals.records;
            each(listed);
        }
    });
    return totals;
}

}  // namespace zuv

// Cuts chunk records off the archive as the run goes.
//
// A record is its pattern id (1 byte), its declared length (4, big-endian),
// its check value (4) and the payload. Cutting rules for files that end
// early: every field is cut from the bytes that remain, so a short field is
// formed from the bytes present and a short payload is decoded as it is. The
// read position advances by the declared sizes, in 64 bits, so a short record
// is always the last one taken.
//
// Reads go through a buffer of the archive, so small records cost no system
// call each. The buffer is the reader's own, or one a caller lends for a
// batch of records: then reads only append to it, so every record cut into
// it keeps its bytes where they were read, and no byte is read twice.
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes.h"
#include "digest/sha256.h"
#include "files/input_file.h"

namespace zuv {

struct RecordHeader {
    std::uint64_t offset = 0;  // where the record starts in the archive
    std::uint64_t number = 0;  // 1 for the first record
    std::uint8_t pattern_id = 0;
    std::uint32_t comp_len = 0;  // as declared
    ChunkHash hash_stored{};
    std::uint8_t hash_length = 0;  // bytes of hash_stored present in the file
    std::uint64_t payload_offset = 0;
    std::uint64_t payload_size = 0;  // bytes present, at most comp_len
};

class RecordReader {
  public:
    // Starts at `offset`, where the first record begins.
    RecordReader(const InputFile& archive, std::uint64_t offset);
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    [[nodiscard]] bool at_end() const { return pos_ >= size_; }
    // Where the next record starts.
    [[nodiscard]] std::uint64_t position() const { return pos_; }

    // From here on reads go into `buffer`, emptied now, which must outlive
    // them. Its first read brings in up to `ahead` bytes; later ones append
    // what a record needs beyond them, up to `most` bytes in all, for which
    // room is made at once: a buffer grown in steps would copy its bytes and
    // could take twice the memory.
    void read_into(Bytes& buffer, std::size_t ahead, std::size_t most);

    // Room a buffer read into for `most` bytes takes: the HEADER_PEEK read
    // past them.
    static std::size_t room_for(std::size_t most);
    // The position has passed the lent buffer's first read: records cut
    // before this point needed no read of their own.
    [[nodiscard]] bool past_first_read() const { return pos_ >= first_read_end_; }
    // The archive bytes `n` records take at the average size of those cut
    // so far, and one more; with none cut yet, as many as there can be.
    [[nodiscard]] std::size_t bytes_for(std::size_t n) const;

    // Cuts the next record's header into `record` and moves past its
    // payload, which is left to payload_at() or to be read later. Written in
    // place: with millions of small records, copying a header just written
    // field by field stalls on loads wider than those stores.
    void next(RecordHeader& record);
    // Where the payload of the record just cut starts in the buffer, read
    // into it if it is not there yet.
    std::size_t payload_at(const RecordHeader& record);

    // Reads `n` bytes (fewer at the end of the file) from the position and
    // moves past them; for the archive header.
    ByteView take(std::size_t n);

  private:
    // Makes the buffer hold [pos, pos + n), or up to the end of the file.
    // Inline: with small records the bytes are nearly always there.
    void fill(std::uint64_t pos, std::size_t n) {
        if (pos < buffer_start_ || pos + n > buffer_start_ + buffer_->size()) {
            read(pos, n);
        }
    }
    void read(std::uint64_t pos, std::size_t n);

    const InputFile& archive_;
    const std::uint64_t size_;  // fixed at the start of the run
    std::uint64_t pos_;
    std::uint64_t number_ = 0;
    std::uint64_t first_record_ = 0;  // where the first record cut begins
    Bytes own_;
    Bytes* buffer_ = &own_;
    bool lent_ = false;
    std::uint64_t buffer_start_ = 0;    // where the buffer's bytes begin in the archive
    std::uint64_t first_read_end_ = 0;  // of the lent buffer
    std::size_t ahead_;                 // bytes a fresh buffer is read ahead of where it is needed
    // Read only HEADER_PEEK (4 KiB) ahead next time: after a payload of
    // PEEK_AFTER_PAYLOAD or more, and
    // for the archive's header, whose records are read into the batches'
    // buffers.
    bool peek_next_ = true;
};

}  // namespace zuv

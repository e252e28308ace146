// Cuts chunk records off the archive as the run goes.
//
// A record is its pattern id (1 byte), its payload length (4, big-endian),
// its check value (4) and the payload. Cutting rules for files that end
// early: every field is cut from the bytes that remain, so a short field is
// formed from the bytes present and a short payload is decoded as it is. The
// read position advances by the declared sizes, in 64 bits, so a short record
// is always the last one taken.
//
// Reads go through a block of the archive kept here, so small records cost
// no system call each.
#pragma once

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

    [[nodiscard]] bool at_end() const { return pos_ >= size_; }

    // Cuts the next record's header and moves past its payload, which is
    // left to copy_payload() or to be read later.
    RecordHeader next();
    // Appends the payload of the record just cut to `dst`.
    void copy_payload(const RecordHeader& record, Bytes& dst);

    // Reads `n` bytes (fewer at the end of the file) from the position and
    // moves past them; for the archive header.
    ByteView take(std::size_t n);

  private:
    // Makes the block hold [pos, pos + n), or up to the end of the file.
    void fill(std::uint64_t pos, std::size_t n);

    const InputFile& archive_;
    const std::uint64_t size_;  // fixed at the start of the run
    std::uint64_t pos_;
    std::uint64_t number_ = 0;
    Bytes block_;
    std::uint64_t block_start_ = 0;
    std::size_t read_ahead_;  // bytes a block is read ahead of where it is needed
};

}  // namespace zuv

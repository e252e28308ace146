// Cuts chunk records off an archive.
//
// Cutting rules for files that end early: every field is cut from the bytes
// that remain, so a short header field is formed from the bytes present and a
// short payload is decoded as it is. The read position advances by the
// declared sizes, in 64 bits, so a short record is always the last one taken.
#pragma once

#include <algorithm>
#include <cstdint>

#include "zuv/bytes.h"
#include "zuv/chunk_record.h"

namespace zuv {

// Cuts fields off the archive; reads past the end yield what is there.
class RecordCutter {
  public:
    explicit RecordCutter(ByteView archive, std::uint64_t pos = 0) : archive_(archive), pos_(pos) {}

    // A cutter over the same archive, at `pos`.
    [[nodiscard]] RecordCutter at(std::uint64_t pos) const { return RecordCutter(archive_, pos); }

    [[nodiscard]] bool at_end() const { return pos_ >= archive_.size(); }

    ByteView take(std::uint64_t n) {
        const std::uint64_t start = std::min<std::uint64_t>(pos_, archive_.size());
        const std::uint64_t len = std::min<std::uint64_t>(n, archive_.size() - start);
        pos_ += n;
        return archive_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(len));
    }

    // A big-endian number formed from the bytes present.
    std::uint32_t take_u32() {
        std::uint32_t value = 0;
        for (const std::uint8_t byte : take(4)) {
            value = (value << 8) | byte;
        }
        return value;
    }

    ChunkRecord take_record() {
        ChunkRecord record;
        record.offset = pos_;
        record.pattern_id = take(1)[0];
        record.comp_len = take_u32();
        record.hash_stored = take(4);
        record.comp_data = take(record.comp_len);
        return record;
    }

  private:
    ByteView archive_;
    std::uint64_t pos_ = 0;
};

}  // namespace zuv

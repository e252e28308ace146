/*
 * Turns the archive's bytes into record headers and payload positions, both served from one buffer
 * that is refilled on demand. next() cuts a header through take() and moves the position past the
 * payload; payload_at() then brings that payload in if it is wanted. Both go through fill(), which
 * calls read() only when the buffer lacks the bytes. After read_into(), the offsets payload_at()
 * returns count from the start of the lent buffer.
 */
#include "run/record_reader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "decoder_limits.h"

namespace zuv {
namespace {

constexpr std::size_t HEADER_SIZE = 9;

}  // namespace

RecordReader::RecordReader(const InputFile& archive, std::uint64_t offset)
    : archive_(archive), size_(archive.size()), pos_(offset), ahead_(ARCHIVE_READ) {}

std::size_t RecordReader::room_for(std::size_t most) { return most + HEADER_PEEK; }

void RecordReader::read_into(Bytes& buffer, std::size_t ahead, std::size_t most) {
    buffer.clear();
    buffer.reserve(room_for(std::max(ahead, most)));
    buffer_ = &buffer;
    lent_ = true;
    // Keeps past_first_read() false until read() has stored where the first read really ended.
    first_read_end_ = UINT64_MAX;
    ahead_ = ahead;
}

void RecordReader::read(std::uint64_t pos, std::size_t n) {
    Bytes& buffer = *buffer_;
    const std::uint64_t end = std::min<std::uint64_t>(pos + n, size_);
    const std::uint64_t buffer_end = buffer_start_ + buffer.size();
    // fill() does not clip to the end of the file, so a request running past it lands here even
    // when the buffer already holds all there is.
    if (pos >= buffer_start_ && end <= buffer_end) {
        return;
    }
    if (lent_ && !buffer.empty()) {
        // Records already cut keep their bytes: read only what follows them.
        const std::size_t at = buffer.size();
        // Starts at the buffer's end, not at `pos`: bytes of a skipped payload in between are read
        // too, as offsets from buffer_start_ hold only while the buffer is one unbroken piece of
        // the archive.
        buffer.resize(static_cast<std::size_t>(end - buffer_start_));
        archive_.read_at(buffer_end, std::span(buffer).subspan(at));
        return;
    }
    const std::size_t ahead = peek_next_ ? HEADER_PEEK : ahead_;
    const std::uint64_t read_end = std::max(end, std::min<std::uint64_t>(pos + ahead, size_));
    buffer.resize(static_cast<std::size_t>(read_end - pos));
    buffer_start_ = pos;
    first_read_end_ = read_end;
    archive_.read_at(pos, buffer);
}

std::size_t RecordReader::bytes_for(std::size_t n) const {
    if (number_ == 0) {
        return SIZE_MAX;
    }
    // 10 records in 1000 bytes average 101 here, so n = 4 gives 505. The position is clipped
    // because a short last record moves it past the end.
    const std::uint64_t average = (std::min(pos_, size_) - first_record_) / number_ + 1;
    return static_cast<std::size_t>(std::min<std::uint64_t>(average * (n + 1), SIZE_MAX));
}

ByteView RecordReader::take(std::size_t n) {
    const std::uint64_t start = pos_;
    pos_ += n;
    if (start >= size_) {
        return {};
    }
    fill(start, n);
    const auto from = static_cast<std::size_t>(start - buffer_start_);
    const ByteView buffer(*buffer_);
    return buffer.subspan(from, std::min<std::size_t>(n, buffer.size() - from));
}

void RecordReader::next(RecordHeader& record) {
    record.offset = pos_;
    record.number = ++number_;
    if (number_ == 1) {
        first_record_ = pos_;
    }
    const ByteView header = take(HEADER_SIZE);
    // Fewer bytes at the end of the file: each field takes those present,
    // read from a copy padded with zeros. A whole header, the usual case, is
    // read where it lies: fields read from a copy just made would stall on
    // loads that span its stores.
    const std::uint8_t* bytes = header.data();
    std::array<std::uint8_t, HEADER_SIZE> padded{};
    if (header.size() < HEADER_SIZE) {
        std::copy(header.begin(), header.end(), padded.begin());
        bytes = padded.data();
    }
    record.pattern_id = bytes[0];
    const std::uint32_t comp_len = (std::uint32_t{bytes[1]} << 24) |
                                   (std::uint32_t{bytes[2]} << 16) |
                                   (std::uint32_t{bytes[3]} << 8) | bytes[4];
    // A declared length the file ends inside is the number its present
    // bytes make.
    const std::size_t length_bytes = std::clamp<std::size_t>(header.size(), 1, 5) - 1;
    // A header of 3 bytes, id, 01, 02, gives 0x01020000 and length_bytes 2; shifting by 16 leaves
    // 0x0102, 258. With no length byte the shift is 32, which needs the 64-bit operand.
    record.comp_len =
        static_cast<std::uint32_t>(std::uint64_t{comp_len} >> (8 * (4 - length_bytes)));
    std::memcpy(record.hash_stored.data(), bytes + 5, record.hash_stored.size());
    record.hash_length = static_cast<std::uint8_t>(std::max<std::size_t>(header.size(), 5) - 5);
    record.payload_offset = pos_;
    // Without the comparison, size_ - pos_ would wrap around once a cut header has moved the
    // position past the end.
    record.payload_size = pos_ < size_ ? std::min<std::uint64_t>(record.comp_len, size_ - pos_) : 0;
    pos_ += record.comp_len;
    peek_next_ = record.payload_size >= PEEK_AFTER_PAYLOAD;
}

std::size_t RecordReader::payload_at(const RecordHeader& record) {
    if (record.payload_size == 0) {
        return 0;
    }
    fill(record.payload_offset, static_cast<std::size_t>(record.payload_size));
    return static_cast<std::size_t>(record.payload_offset - buffer_start_);
}

}  // namespace zuv

#include "run/record_reader.h"

#include <algorithm>
#include <cstring>

namespace zuv {
namespace {

// Large enough that small records cost a read per thousands of them, small
// enough to stay in cache.
constexpr std::size_t BLOCK_SIZE = std::size_t{1} << 20;
// A payload at least this large is read straight into its destination, or
// later.
constexpr std::size_t DIRECT_READ = BLOCK_SIZE / 2;
// What is read ahead of a header after such a payload: a whole block would
// read most of the next one twice, should it be large too, as records
// usually are alike.
constexpr std::size_t HEADER_PEEK = std::size_t{4} << 10;

constexpr std::size_t HEADER_SIZE = 9;

}  // namespace

RecordReader::RecordReader(const InputFile& archive, std::uint64_t offset)
    : archive_(archive), size_(archive.size()), pos_(offset), read_ahead_(BLOCK_SIZE) {}

void RecordReader::fill(std::uint64_t pos, std::size_t n) {
    const std::uint64_t end = std::min<std::uint64_t>(pos + n, size_);
    if (pos >= block_start_ && end <= block_start_ + block_.size()) {
        return;
    }
    const std::uint64_t read_end = std::max(end, std::min<std::uint64_t>(pos + read_ahead_, size_));
    block_.resize(static_cast<std::size_t>(read_end - pos));
    block_start_ = pos;
    archive_.read_at(pos, block_);
}

ByteView RecordReader::take(std::size_t n) {
    const std::uint64_t start = pos_;
    pos_ += n;
    if (start >= size_) {
        return {};
    }
    fill(start, n);
    const auto from = static_cast<std::size_t>(start - block_start_);
    return ByteView(block_).subspan(from, std::min<std::size_t>(n, block_.size() - from));
}

RecordHeader RecordReader::next() {
    RecordHeader record;
    record.offset = pos_;
    record.number = ++number_;
    // Fewer bytes at the end of the file: each field takes those present.
    const ByteView header = take(HEADER_SIZE);
    const auto field = [&header](std::size_t at, std::size_t n) {
        const std::size_t from = std::min(at, header.size());
        return header.subspan(from, std::min(n, header.size() - from));
    };
    const ByteView pattern = field(0, 1);
    record.pattern_id = pattern.empty() ? 0 : pattern[0];
    for (const std::uint8_t byte : field(1, 4)) {
        record.comp_len = (record.comp_len << 8) | byte;
    }
    const ByteView hash = field(5, 4);
    std::copy(hash.begin(), hash.end(), record.hash_stored.begin());
    record.hash_length = static_cast<std::uint8_t>(hash.size());
    record.payload_offset = pos_;
    record.payload_size = pos_ < size_ ? std::min<std::uint64_t>(record.comp_len, size_ - pos_) : 0;
    pos_ += record.comp_len;
    read_ahead_ = record.payload_size >= DIRECT_READ ? HEADER_PEEK : BLOCK_SIZE;
    return record;
}

void RecordReader::copy_payload(const RecordHeader& record, Bytes& dst) {
    const auto size = static_cast<std::size_t>(record.payload_size);
    if (size == 0) {
        return;
    }
    const std::size_t at = dst.size();
    dst.resize(at + size);
    const std::span<std::uint8_t> out(dst.data() + at, size);
    if (size >= DIRECT_READ) {
        archive_.read_at(record.payload_offset, out);
        return;
    }
    fill(record.payload_offset, size);
    std::memcpy(out.data(), block_.data() + (record.payload_offset - block_start_), size);
}

}  // namespace zuv

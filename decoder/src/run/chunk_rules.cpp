/*
 * Decodes one record by one of three routes and compares a hash of the result with the stored
 * value. decode_into_window() leaves the chunk in memory for check_in_place(), while
 * decode_as_stream() and restore_from_archive() share stream_chunk(), which passes windows to a
 * ChunkStream and checks at the end. The routes look up the pattern first, so a record without a
 * decoder fails before any output.
 */
#include "run/chunk_rules.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace zuv {
namespace {

// Large enough that a read costs little beside decoding it, small enough
// that a payload of any size takes little memory.
constexpr std::size_t PIECE_SIZE = std::size_t{1} << 20;

// A payload left in the archive, read a piece at a time as it is decoded.
class ArchivePieces final : public PayloadPieces {
  public:
    ArchivePieces(const InputFile& archive, const RecordHeader& record)
        : archive_(archive), offset_(record.payload_offset), size_(record.payload_size) {}

    [[nodiscard]] std::uint64_t size() const override { return size_; }
    // The view points into piece_, which the next call overwrites, so a piece must be used up
    // before asking for another. A payload of 2.5 MiB comes as two pieces of 1 MiB and one of 512
    // KiB.
    ByteView next() override {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(size_ - read_, PIECE_SIZE));
        piece_.resize(n);
        archive_.read_at(offset_ + read_, piece_);
        read_ += n;
        return piece_;
    }
    [[nodiscard]] bool done() const override { return read_ == size_; }

  private:
    const InputFile& archive_;
    std::uint64_t offset_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    Bytes piece_;
};

}  // namespace

// The returned view points into `buffer` and lives no longer than it. The fixed text takes 21 of
// its 48 characters, leaving 27 for both numbers.
std::string_view record_line(const RecordHeader& record, LineBuffer& buffer) {
    constexpr std::string_view PATTERN = "Chunk pattern ";
    constexpr std::string_view SIZE = ", size ";
    char* p = std::copy(PATTERN.begin(), PATTERN.end(), buffer.data());
    p = std::to_chars(p, buffer.data() + buffer.size(), record.pattern_id).ptr;
    p = std::copy(SIZE.begin(), SIZE.end(), p);
    p = std::to_chars(p, buffer.data() + buffer.size(), record.comp_len).ptr;
    return {buffer.data(), static_cast<std::size_t>(p - buffer.data())};
}

const PatternEntry& pattern_of(const RecordHeader& record) {
    const PatternEntry& entry = PATTERN_DECODERS[record.pattern_id];
    if (entry.decode == nullptr) {
        throw Error(ErrorKind::unsupported, std::to_string(record.pattern_id));
    }
    return entry;
}

void check_chunk(const RecordHeader& record, const ChunkHash& actual) {
    // The length is compared too, so a stored value cut short fails even when the bytes present
    // agree.
    if (record.hash_length != actual.size() || actual != record.hash_stored) {
        throw Error(ErrorKind::corrupt, "Chunk hash mismatch");
    }
}

bool stays_in_archive(const RecordHeader& record, std::uint64_t big_payload) {
    // Called only for its throw.
    pattern_of(record);
    return record.payload_size > big_payload;
}

void decode_into_window(const RecordHeader& record, ByteView payload, DecodeBuffer& out,
                        DecoderContext& ctx) {
    pattern_of(record).decode(payload, out, ctx);
}

void check_in_place(const RecordHeader& record, ByteView chunk, Sha256& sha) {
    sha.reset();
    sha.update(chunk);
    check_chunk(record, sha.first4());
}

namespace {

// Runs `fill`, which writes one chunk into `out`, with `out` handing every
// full window to `stream`, then checks the chunk.
template <class Fill>
void stream_chunk(const RecordHeader& record, DecodeBuffer& out, ChunkStream& stream,
                  const Fill& fill) {
    out.clear();
    out.stream_to(&stream);
    stream.begin(record);
    fill();
    // Hands over the last, partly filled window, which would otherwise be missing from the hash
    // that finish() returns. The check can only follow that, so a mismatch is reported after the
    // stream has been given the whole chunk.
    out.flush();
    out.clear();
    check_chunk(record, stream.finish());
}

}  // namespace

void decode_as_stream(const RecordHeader& record, ByteView payload, DecodeBuffer& out,
                      DecoderContext& ctx, ChunkStream& stream) {
    const PatternEntry& pattern = pattern_of(record);
    stream_chunk(record, out, stream, [&] { pattern.decode(payload, out, ctx); });
}

void restore_from_archive(const RecordHeader& record, const InputFile& archive, DecodeBuffer& out,
                          DecoderContext& ctx, ChunkStream& stream) {
    const PatternEntry& pattern = pattern_of(record);
    if (!pattern.stored) {
        ArchivePieces payload(archive, record);
        stream_chunk(record, out, stream, [&] { pattern.decode_pieces(payload, out, ctx); });
        return;
    }
    stream_chunk(record, out, stream, [&] {
        for (std::uint64_t done = 0; done < record.payload_size;) {
            // The window may grant less than asked, so the loop advances by what it got. The cap
            // at SIZE_MAX keeps the cast from losing high bits where size_t is narrower than 64
            // bits.
            const std::span<std::uint8_t> piece = out.grow_up_to(static_cast<std::size_t>(
                std::min<std::uint64_t>(record.payload_size - done, SIZE_MAX)));
            archive.read_at(record.payload_offset + done, piece);
            done += piece.size();
            out.note_input(done);
        }
    });
}

}  // namespace zuv

// The frame loop: cuts the archive into records, dispatches each payload to
// its pattern's decoder and checks the decoded chunk at once.
//
// Cutting rules for files that end early: every field is cut from the bytes
// that remain, so a short header field is formed from the bytes present and a
// short payload is decoded as it is. The read position advances by the
// declared sizes, in 64 bits, so a short record is always the last one taken.
#include <algorithm>
#include <cstdint>
#include <string>

#include "zuv/chunk_hash.h"
#include "zuv/pattern_decoders.h"
#include "zuv/zuv.h"

namespace zuv {
namespace {

constexpr std::uint64_t MAGIC_SIZE = 3;

// Cuts fields off the archive; reads past the end yield what is there.
class RecordCutter {
  public:
    explicit RecordCutter(ByteView archive) : archive_(archive) {}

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

  private:
    ByteView archive_;
    std::uint64_t pos_ = 0;
};

bool has_magic(ByteView archive) {
    return archive.size() >= MAGIC_SIZE && archive[0] == 'Z' && archive[1] == 'U' &&
           archive[2] == 'V';
}

bool hash_matches(ByteView chunk, ByteView stored) {
    const ChunkHash actual = chunk_hash_first4(chunk);
    return stored.size() == actual.size() &&
           std::equal(stored.begin(), stored.end(), actual.begin());
}

}  // namespace

OutputBuffer decode_archive(ByteView archive, const LogSink& log, std::size_t memory_limit) {
    if (!has_magic(archive)) {
        throw Error("Invalid ZUV header");
    }
    RecordCutter cutter(archive);
    cutter.take(MAGIC_SIZE);
    const std::uint32_t original_size = cutter.take_u32();
    log("Original size: " + std::to_string(original_size));

    OutputBuffer out(memory_limit);
    // The declared size is only a hint, but usually right: reserving it up
    // front spares every later reallocation.
    out.reserve(original_size);
    while (!cutter.at_end()) {
        const std::uint8_t pattern_id = cutter.take(1)[0];
        const std::uint32_t comp_len = cutter.take_u32();
        const ByteView hash_stored = cutter.take(4);
        const ByteView comp_data = cutter.take(comp_len);
        log("Chunk pattern " + std::to_string(pattern_id) + ", size " + std::to_string(comp_len));

        const ChunkDecoder decoder = PATTERN_DECODERS[pattern_id];
        if (decoder == nullptr) {
            throw Error(std::to_string(pattern_id));
        }
        const std::size_t chunk_start = out.size();
        decoder(comp_data, out);
        if (!hash_matches(out.view(chunk_start), hash_stored)) {
            throw Error("Chunk hash mismatch");
        }
    }
    return out;
}

}  // namespace zuv

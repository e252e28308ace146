// Patterns 2 and 6: run-length codes for 0x00 and 0xFF. A marker byte and the
// byte behind it form a pair standing for that many (0 to 255) run bytes;
// every other byte stands for itself. The count byte is never read as a
// marker, a marker that is the payload's last byte stands for itself, and the
// other pattern's marker is an ordinary byte. Every payload decodes.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

#include "decoders/decode_space.h"
#include "decoders/pattern_decoders.h"

namespace zuv {
namespace {

// Most literals and runs in executable code are a few bytes long: copies of
// this many bytes whatever the length compile to two vector moves, where a
// call to memcpy or memset would cost more than the bytes. The bytes written
// past the end are overwritten by what follows or given back.
constexpr std::size_t SHORT = 32;
// The room the fixed-size copies ask for: a short literal and the longest run.
constexpr std::size_t FAST_ROOM = SHORT + 255;

// Copies `n` bytes, fewer than SHORT, with a few fixed-size moves that
// overlap instead of a call: at a payload's end, where a SHORT copy would
// read past it. Tiny records are made of little else.
void copy_short(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
    const auto overlapping = [&](auto word) {
        std::memcpy(dst, src, sizeof word);
        std::memcpy(dst + n - sizeof word, src + n - sizeof word, sizeof word);
    };
    if (n >= 16) {
        overlapping(std::array<std::uint8_t, 16>{});
    } else if (n >= 8) {
        overlapping(std::uint64_t{});
    } else if (n >= 4) {
        overlapping(std::uint32_t{});
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            dst[i] = src[i];
        }
    }
}

// Writes `literal_len` bytes from `literal` and then `run_len` run bytes
// into room grown in steps.
DecodeSpace emit(DecodeBuffer& out, DecodeSpace space, const std::uint8_t* literal,
                 std::size_t literal_len, std::size_t run_len, std::uint8_t run_byte) {
    const std::size_t produced = literal_len + run_len;
    if (space.room < produced) {
        space = make_room(out, space, produced);
    }
    if (literal_len != 0) {
        std::memcpy(space.dst, literal, literal_len);
    }
    if (run_len != 0) {
        std::memset(space.dst + literal_len, run_byte, run_len);
    }
    space.advance(produced);
    return space;
}

// The first MARKER in [pos, end), or nullptr. Markers in code lie a few
// bytes apart, so a few 8-byte words usually find the next one without the
// cost of a call; memchr takes the long stretches.
template <std::uint8_t MARKER>
const std::uint8_t* find_marker(const std::uint8_t* pos, const std::uint8_t* end) {
    static_assert(std::endian::native == std::endian::little, "the lowest byte comes first");
    constexpr std::uint64_t ONES = 0x0101010101010101;
    constexpr std::uint64_t HIGHS = 0x8080808080808080;
    constexpr int WORDS_BEFORE_MEMCHR = 4;
    for (int i = 0; i < WORDS_BEFORE_MEMCHR && end - pos >= 8; ++i, pos += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, pos, sizeof word);
        word ^= ONES * MARKER;
        // The lowest byte that is now zero sets its high bit here; bytes
        // above it may too, but they do not matter.
        const std::uint64_t zeros = (word - ONES) & ~word & HIGHS;
        if (zeros != 0) {
            return pos + std::countr_zero(zeros) / 8;
        }
    }
    return static_cast<const std::uint8_t*>(
        std::memchr(pos, MARKER, static_cast<std::size_t>(end - pos)));
}

// Finds markers and copies the bytes between them in one piece.
// A marker that ends a piece takes its count from the next one; one that
// ends the payload stands for itself. The marker is also the run byte, and
// a constant, which the word search and the run stores fold in.
template <std::uint8_t MARKER>
void expand_runs(PayloadPieces& payload, DecodeBuffer& out) {
    static constexpr std::uint8_t LONE_MARKER = MARKER;  // stands for itself
    DecodeSpace space = space_at_end(out);
    if (payload.size() != 0) {
        // Room from the start, so that a tiny record's bytes take the
        // fixed-size copies too: a byte's worth, so a window with little
        // left is not deferred any sooner than its bytes need.
        space = make_room(out, space, 1);
    }
    std::uint64_t piece_start = 0;
    bool marker_pending = false;
    for (ByteView piece = payload.next(); !piece.empty();
         piece_start += piece.size(), piece = payload.next()) {
        const std::uint8_t* pos = piece.data();
        const std::uint8_t* const end = pos + piece.size();
        if (std::exchange(marker_pending, false)) {
            space = emit(out, space, pos, 0, *pos, MARKER);
            ++pos;
        }
        const bool last = payload.done();
        while (pos != end) {
            const std::uint8_t* const found = find_marker<MARKER>(pos, end);
            const bool pair = found != nullptr && end - found >= 2;
            if (pair && found - pos <= static_cast<std::ptrdiff_t>(SHORT) &&
                space.room >= FAST_ROOM) {
                const auto literal_len = static_cast<std::size_t>(found - pos);
                const std::size_t run_len = found[1];
                if (end - pos >= static_cast<std::ptrdiff_t>(SHORT)) {
                    std::memcpy(space.dst, pos, SHORT);
                } else {
                    copy_short(space.dst, pos, literal_len);
                }
                std::memset(space.dst + literal_len, MARKER, SHORT);
                if (run_len > SHORT) {
                    std::memset(space.dst + literal_len + SHORT, MARKER, run_len - SHORT);
                }
                space.advance(literal_len + run_len);
                pos = found + 2;
                continue;
            }
            if (found == nullptr && end - pos < static_cast<std::ptrdiff_t>(SHORT) &&
                space.room >= FAST_ROOM) {
                // The short rest of the piece, no marker in it.
                const auto literal_len = static_cast<std::size_t>(end - pos);
                copy_short(space.dst, pos, literal_len);
                space.advance(literal_len);
                pos = end;
                continue;
            }
            marker_pending = found != nullptr && !pair && !last;
            // No pair left: the rest, a lone marker at the end included, is
            // copied.
            const std::uint8_t* const literal_end = pair || marker_pending ? found : end;
            const auto literal_len = static_cast<std::size_t>(literal_end - pos);
            if (space.room < literal_len + FAST_ROOM) {
                out.note_input(piece_start + static_cast<std::size_t>(pos - piece.data()));
            }
            space = emit(out, space, pos, literal_len, pair ? literal_end[1] : 0, MARKER);
            pos = pair ? literal_end + 2 : end;
        }
    }
    if (marker_pending) {  // the payload ended with the marker after all
        space = emit(out, space, &LONE_MARKER, 1, 0, MARKER);
    }
    give_back(out, space);
}

}  // namespace

void decode_pattern2_zero_rle_pieces(PayloadPieces& payload, DecodeBuffer& out,
                                     DecoderContext& /*ctx*/) {
    expand_runs<0x00>(payload, out);
}

void decode_pattern6_ff_rle_pieces(PayloadPieces& payload, DecodeBuffer& out,
                                   DecoderContext& /*ctx*/) {
    expand_runs<0xFF>(payload, out);
}

void decode_pattern2_zero_rle(ByteView payload, DecodeBuffer& out, DecoderContext& ctx) {
    WholePayload pieces(payload);
    decode_pattern2_zero_rle_pieces(pieces, out, ctx);
}

void decode_pattern6_ff_rle(ByteView payload, DecodeBuffer& out, DecoderContext& ctx) {
    WholePayload pieces(payload);
    decode_pattern6_ff_rle_pieces(pieces, out, ctx);
}

}  // namespace zuv

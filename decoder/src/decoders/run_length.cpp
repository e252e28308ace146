// Patterns 2 and 6: run-length codes for 0x00 and 0xFF. A marker byte and the
// byte behind it form a pair standing for that many (0 to 255) run bytes;
// every other byte stands for itself. The count byte is never read as a
// marker, a marker that is the payload's last byte stands for itself, and the
// other pattern's marker is an ordinary byte. Every payload decodes.
#include <cstring>

#include "decoders/decode_space.h"
#include "decoders/pattern_decoders.h"

namespace zuv {
namespace {

// Every run fits in this many bytes. Writing that many whatever the count
// compiles to a few vector stores; the bytes past the run are overwritten by
// what follows or given back.
constexpr std::size_t RUN_SPAN = 256;

// Finds markers with memchr, copies the bytes between them in one piece and
// writes each run with one fixed-size fill, into room grown in batches.
void expand_runs(ByteView comp, DecodeBuffer& out, std::uint8_t marker, std::uint8_t run_byte) {
    DecodeSpace space = space_at_end(out);
    const std::uint8_t* pos = comp.data();
    const std::uint8_t* const end = pos + comp.size();
    while (pos != end) {
        const auto* found = static_cast<const std::uint8_t*>(
            std::memchr(pos, marker, static_cast<std::size_t>(end - pos)));
        // No pair left: the rest, a lone marker at the end included, is copied.
        const std::uint8_t* const literal_end = found != nullptr && end - found >= 2 ? found : end;
        const auto literal_len = static_cast<std::size_t>(literal_end - pos);
        const std::size_t run_len = literal_end != end ? literal_end[1] : 0;
        const std::size_t produced = literal_len + run_len;
        // A pair with count 0 asks for nothing, even with the limit reached.
        if (space.room < literal_len + RUN_SPAN && produced != 0) {
            out.note_input(static_cast<std::size_t>(pos - comp.data()));
            space = make_room(out, space, produced);
        }
        if (literal_len != 0) {
            std::memcpy(space.dst, pos, literal_len);
        }
        if (space.room >= literal_len + RUN_SPAN) {
            std::memset(space.dst + literal_len, run_byte, RUN_SPAN);
        } else if (run_len != 0) {  // the last bytes before the window is full
            std::memset(space.dst + literal_len, run_byte, run_len);
        }
        space.advance(produced);
        pos = literal_end != end ? literal_end + 2 : end;
    }
    give_back(out, space);
}

}  // namespace

void decode_pattern2_zero_rle(ByteView comp, DecodeBuffer& out, DecoderContext& /*ctx*/) {
    expand_runs(comp, out, 0x00, 0x00);
}

void decode_pattern6_ff_rle(ByteView comp, DecodeBuffer& out, DecoderContext& /*ctx*/) {
    expand_runs(comp, out, 0xFF, 0xFF);
}

}  // namespace zuv

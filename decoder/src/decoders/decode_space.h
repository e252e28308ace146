// Room grown ahead at the end of a DecodeBuffer and written through a plain
// pointer, so that decoders emitting a byte or two at a time pay a store and
// not a call per write. The space is a value the decoding loop keeps in
// registers; only the cold calls here see the buffer.
//
// The space's bytes are part of the buffer's size until given back, so a
// decoder calls give_back() once it is done, before anything else looks at
// the buffer. Growing takes a step where the buffer's window allows and
// falls back to exactly what is asked for, which the buffer makes room for
// by draining its bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoders/decode_buffer.h"

namespace zuv {

struct DecodeSpace {
    std::uint8_t* dst;
    std::size_t room;

    void advance(std::size_t n) {
        dst += n;
        room -= n;
    }
};

// No room yet, positioned at the end of `out`.
inline DecodeSpace space_at_end(DecodeBuffer& out) { return {out.data() + out.size(), 0}; }

// Drops the unused room from the end of `out`.
void give_back(DecodeBuffer& out, DecodeSpace space);

// Gives back the unused room and returns at least `n` bytes of new room,
// a step in proportion to the output so far where the buffer's window allows.
// A request larger than the window is granted whole; a full window is
// drained as DecodeBuffer::grow does (DeferToCommitter without a sink, as
// for a failed allocation).
DecodeSpace make_room(DecodeBuffer& out, DecodeSpace space, std::size_t n);

}  // namespace zuv

/*
 * Swaps a decoder's leftover room for a fresh step at the buffer's end.
 */
#include "decoders/decode_space.h"

#include <algorithm>
#include <span>

#include "decoder_limits.h"

namespace zuv {

void give_back(DecodeBuffer& out, DecodeSpace space) {
    out.take_back_held_to(out.size() - space.room);
}

DecodeSpace make_room(DecodeBuffer& out, DecodeSpace space, std::size_t n) {
    give_back(out, space);
    std::span<std::uint8_t> grown =
        out.grow_up_to(std::max(n, std::clamp(out.size(), LEAST_OUTPUT_STEP, MOST_OUTPUT_STEP)));
    // The window's tail was too short: the partial growth is undone first, so that grow() drains
    // only written bytes.
    if (grown.size() < n) {
        out.take_back_held_to(out.size() - grown.size());
        grown = {out.grow(n), n};
    }
    return {grown.data(), grown.size()};
}

}  // namespace zuv

#include "decoders/decode_space.h"

#include <algorithm>
#include <span>

namespace zuv {

void give_back(DecodeBuffer& out, DecodeSpace space) {
    out.take_back_held_to(out.size() - space.room);
}

DecodeSpace make_room(DecodeBuffer& out, DecodeSpace space, std::size_t n) {
    constexpr std::size_t FIRST_BATCH = std::size_t{64} << 10;
    constexpr std::size_t LAST_BATCH = std::size_t{16} << 20;
    give_back(out, space);
    std::span<std::uint8_t> grown =
        out.grow_up_to(std::max(n, std::clamp(out.size(), FIRST_BATCH, LAST_BATCH)));
    if (grown.size() < n) {
        out.take_back_held_to(out.size() - grown.size());
        grown = {out.grow(n), n};
    }
    return {grown.data(), grown.size()};
}

}  // namespace zuv

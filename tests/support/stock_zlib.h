// Stock zlib's inflate: the reference the zlib chunk decoder must match in
// what it accepts, in the bytes it gives and in the words it refuses with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "bytes.h"

namespace zuv::test {

struct StockInflate {
    Bytes output;              // what zlib decoded, as far as it got
    std::string error;         // the decoder's words for zlib's verdict; empty: accepted
    bool out_of_room = false;  // zlib stopped at the most it was given room for
};

// Inflates the stream at the start of `payload`, bytes behind it ignored.
// `window_bits`: 15 for a zlib stream, -15 for bare deflate data.
StockInflate stock_inflate(ByteView payload, int window_bits = 15,
                           std::size_t max_output = std::size_t{1} << 20);

std::uint32_t adler32_of(ByteView bytes);

// Deflate data as a zlib stream: a default header, the data and `adler` as
// its trailer.
Bytes zlib_wrap(ByteView deflate, std::uint32_t adler);

}  // namespace zuv::test

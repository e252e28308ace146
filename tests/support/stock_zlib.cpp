/*
 * Runs zlib itself over a payload and reports its output and verdict as a plain result, and builds
 * zlib streams from raw deflate data. The whole input and all the room for output are given to a
 * single inflate() call, so an unfinished stream is final.
 */
#include "stock_zlib.h"

#include <zlib.h>

namespace zuv::test {

StockInflate stock_inflate(ByteView payload, int window_bits, std::size_t max_output) {
    StockInflate result;
    z_stream strm{};
    if (inflateInit2(&strm, window_bits) != Z_OK) {
        result.error = "zlib could not start";
        return result;
    }
    // Kept from call to call: a fresh buffer per stream costs more than
    // inflating a fuzzer's input.
    thread_local Bytes space;
    // Grows only, and each thread has its own, so its size may exceed `max_output`; `avail_out`
    // must therefore come from the argument.
    if (space.size() < max_output) {
        space.resize(max_output);
    }
    strm.next_in = const_cast<Bytef*>(payload.data());  // zlib's API is not const-correct
    strm.avail_in = static_cast<uInt>(payload.size());
    strm.next_out = space.data();
    strm.avail_out = static_cast<uInt>(max_output);
    const int ret = inflate(&strm, Z_FINISH);
    // Copied on failure too, so the bytes restored before an error are kept.
    result.output.assign(space.begin(),
                         space.begin() + static_cast<std::ptrdiff_t>(strm.total_out));
    if (ret == Z_NEED_DICT) {
        result.error = "zlib stream needs a preset dictionary";
    } else if (ret == Z_DATA_ERROR) {
        result.error = std::string("zlib stream is corrupt: ") + strm.msg;
    } else if (ret != Z_STREAM_END) {
        // The error text does not tell a full output buffer from input that ran out; this flag
        // does.
        result.out_of_room = strm.avail_out == 0;
        result.error = payload.empty() ? "zlib stream is empty" : "zlib stream is truncated";
    }
    inflateEnd(&strm);
    return result;
}

std::uint32_t adler32_of(ByteView bytes) {
    return static_cast<std::uint32_t>(
        adler32(adler32(0, nullptr, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

Bytes zlib_wrap(ByteView deflate, std::uint32_t adler) {
    Bytes stream = {0x78, 0x9C};
    stream.insert(stream.end(), deflate.begin(), deflate.end());
    // The checksum goes last, most significant byte first, and is the caller's: it is not compared
    // with the data.
    for (const int shift : {24, 16, 8, 0}) {
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return stream;
}

}  // namespace zuv::test

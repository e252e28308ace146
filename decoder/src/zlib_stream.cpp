// Patterns 3 and 7: one zlib stream (RFC 1950): a two-byte header, deflate
// data, an Adler-32 trailer. The window may be up to 32 KiB and a preset
// dictionary is refused. Decoding stops at the end of the stream: bytes behind
// it are ignored. An empty or truncated payload, a bad header or a bad
// Adler-32 is an error.
//
// Two inflaters: libdeflate, about twice as fast as zlib, decodes whole
// streams into a buffer that must be large enough up front, so it serves the
// common case of a chunk whose size is guessed right. Whenever it cannot
// finish (buffer too small, or any fault in the stream) zlib decodes the
// payload again, streaming, and has the last word on the result and on the
// error text. Both apply the same rules, so the result never depends on which
// one ran.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "zuv/pattern_decoders.h"

namespace zuv {
namespace {

// zlib counts in uInt; larger payloads and outputs are fed in pieces.
constexpr std::size_t MAX_STEP = UINT_MAX;

// Each thread keeps its inflaters for the whole run: allocating a fresh
// state per chunk costs more than inflating a small chunk.
class Inflater {
  public:
    Inflater() {
        if (inflateInit(&strm_) != Z_OK) {
            throw Error("Not enough memory to start a zlib decoder");
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    ~Inflater() { inflateEnd(&strm_); }

    static z_stream& for_this_thread() {
        thread_local Inflater inflater;
        z_stream& strm = inflater.strm_;
        inflateReset(&strm);
        // A failed stream may leave input behind, which reset keeps.
        strm.next_in = nullptr;
        strm.avail_in = 0;
        return strm;
    }

  private:
    z_stream strm_{};
};

libdeflate_decompressor* fast_inflater() {
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    thread_local const std::unique_ptr<libdeflate_decompressor, Free> decompressor(
        libdeflate_alloc_decompressor());
    return decompressor.get();
}

[[noreturn]] void fail_corrupt(const z_stream& strm) {
    throw Error(std::string("zlib stream is corrupt: ") +
                (strm.msg != nullptr ? strm.msg : "invalid data"));
}

// Deflate rarely beats 4:1 on executables.
std::size_t guess_size(ByteView comp) {
    return std::clamp<std::size_t>(comp.size() * 4, 64 * 1024, MAX_STEP);
}

// Tries libdeflate on a buffer of the guessed size; false if it could not
// finish, with `out` as it was.
bool try_fast_inflate(ByteView comp, OutputBuffer& out) {
    libdeflate_decompressor* decompressor = fast_inflater();
    if (decompressor == nullptr) {
        return false;
    }
    const std::size_t start = out.size();
    const std::span<std::uint8_t> space = out.grow_up_to(guess_size(comp));
    std::size_t in_used = 0;
    std::size_t out_used = 0;
    const libdeflate_result result = libdeflate_zlib_decompress_ex(
        decompressor, comp.data(), comp.size(), space.data(), space.size(), &in_used, &out_used);
    out.shrink_to(start + (result == LIBDEFLATE_SUCCESS ? out_used : 0));
    return result == LIBDEFLATE_SUCCESS;
}

void stream_inflate(ByteView comp, OutputBuffer& out) {
    z_stream& strm = Inflater::for_this_thread();
    const std::uint8_t* in = comp.data();
    std::size_t in_left = comp.size();
    std::size_t step = guess_size(comp);
    for (;;) {
        const std::span<std::uint8_t> space = out.grow_up_to(step);
        strm.next_out = space.data();
        strm.avail_out = static_cast<uInt>(space.size());
        int ret = Z_OK;
        while (strm.avail_out != 0 && ret == Z_OK) {
            if (strm.avail_in == 0 && in_left != 0) {
                const std::size_t piece = std::min(in_left, MAX_STEP);
                strm.next_in = const_cast<Bytef*>(in);  // zlib's API is not const-correct
                strm.avail_in = static_cast<uInt>(piece);
                in += piece;
                in_left -= piece;
            }
            ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_BUF_ERROR && strm.avail_in == 0 && in_left == 0) {
                throw Error("zlib stream is truncated");
            }
        }
        out.shrink_to(out.size() - strm.avail_out);
        switch (ret) {
            case Z_STREAM_END:
                return;
            case Z_OK:
            case Z_BUF_ERROR:
                step = std::min(step * 2, MAX_STEP);
                continue;
            case Z_NEED_DICT:
                throw Error("zlib stream needs a preset dictionary");
            case Z_MEM_ERROR:
                throw Error("Not enough memory to inflate the zlib stream");
            default:
                fail_corrupt(strm);
        }
    }
}

}  // namespace

void decode_pattern3_zlib(ByteView comp, OutputBuffer& out) {
    if (comp.empty()) {
        throw Error("zlib stream is empty");
    }
    if (!try_fast_inflate(comp, out)) {
        stream_inflate(comp, out);
    }
}

void decode_pattern7_zero_plus_zlib(ByteView comp, OutputBuffer& out) {
    decode_pattern3_zlib(comp, out);
}

}  // namespace zuv

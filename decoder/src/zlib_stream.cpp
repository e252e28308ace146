// Patterns 3 and 7: one zlib stream (RFC 1950): a two-byte header, deflate
// data, an Adler-32 trailer. The window may be up to 32 KiB and a preset
// dictionary is refused. Decoding stops at the end of the stream: bytes behind
// it are ignored. An empty or truncated payload, a bad header or a bad
// Adler-32 is an error.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "zuv/pattern_decoders.h"

namespace zuv {
namespace {

// zlib counts in uInt; larger payloads and outputs are fed in pieces.
constexpr std::size_t MAX_STEP = UINT_MAX;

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

    z_stream& stream() { return strm_; }

  private:
    z_stream strm_{};
};

[[noreturn]] void fail_corrupt(const z_stream& strm) {
    throw Error(std::string("zlib stream is corrupt: ") +
                (strm.msg != nullptr ? strm.msg : "invalid data"));
}

}  // namespace

void decode_pattern3_zlib(ByteView comp, OutputBuffer& out) {
    if (comp.empty()) {
        throw Error("zlib stream is empty");
    }
    Inflater inflater;
    z_stream& strm = inflater.stream();
    const std::uint8_t* in = comp.data();
    std::size_t in_left = comp.size();
    // Deflate rarely beats 4:1 on executables; a guess too small only costs
    // another round.
    std::size_t step = std::clamp<std::size_t>(comp.size() * 4, 64 * 1024, MAX_STEP);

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
                out.shrink_to(out.size() - strm.avail_out);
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

void decode_pattern7_zero_plus_zlib(ByteView comp, OutputBuffer& out) {
    decode_pattern3_zlib(comp, out);
}

}  // namespace zuv

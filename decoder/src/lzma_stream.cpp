// Pattern 4: one or more LZMA streams back to back, each .xz (with its CRC32,
// CRC64 or SHA-256 check verified) or legacy .lzma, told apart by their first
// bytes. Decoding goes in passes: each pass starts a fresh decoder on the bytes
// that remain and decodes exactly one stream.
//
// Invariants of the passes:
// - An empty payload, or a pass that runs out of bytes before its stream
//   ends, fails the run, in any pass.
// - Any other decoding error fails the run in the first pass; in a later pass
//   it ends decoding, drops that pass's output and the bytes left, and keeps
//   what earlier passes produced (trailing bytes that are no stream at all).
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "zuv/pattern_decoders.h"

namespace zuv {
namespace {

// Each thread keeps its decoder for the whole run: re-initialising the same
// lzma_stream lets liblzma keep its dictionary and state allocations, which
// cost more than decoding a small chunk.
class LzmaDecoder {
  public:
    static LzmaDecoder& for_this_thread() {
        thread_local LzmaDecoder decoder;
        return decoder;
    }

    LzmaDecoder() = default;
    LzmaDecoder(const LzmaDecoder&) = delete;
    LzmaDecoder& operator=(const LzmaDecoder&) = delete;
    ~LzmaDecoder() { lzma_end(&strm_); }

    // Starts a fresh stream. A header can declare a dictionary of up to
    // 4 GiB, which liblzma allocates at once and the output buffer's budget
    // never sees, so the decoder's own memory is held to the same limit.
    lzma_ret restart(std::uint64_t memory_limit) {
        return lzma_auto_decoder(&strm_, memory_limit, 0);
    }

    lzma_stream& stream() { return strm_; }

  private:
    lzma_stream strm_ = LZMA_STREAM_INIT;
};

const char* describe(lzma_ret ret) {
    switch (ret) {
        case LZMA_FORMAT_ERROR:
            return "LZMA data is in no known format";
        case LZMA_OPTIONS_ERROR:
            return "LZMA stream uses unsupported options";
        case LZMA_DATA_ERROR:
            return "LZMA data is corrupt";
        case LZMA_BUF_ERROR:
            return "LZMA stream is truncated";
        case LZMA_MEM_ERROR:
            return "Not enough memory to decode the LZMA stream";
        default:
            return "LZMA decoder failed";
    }
}

// Decodes the one stream at the start of `in` into `out`. Returns LZMA_OK
// with `consumed` set when the stream ended, or the decoder's error.
lzma_ret decode_one_stream(LzmaDecoder& decoder, ByteView in, OutputBuffer& out,
                           std::size_t& consumed) {
    lzma_ret ret = decoder.restart(out.memory_limit());
    if (ret != LZMA_OK) {
        return ret;
    }
    lzma_stream& strm = decoder.stream();
    strm.next_in = in.data();
    strm.avail_in = in.size();
    std::size_t step = std::clamp<std::size_t>(in.size() * 4, 64 * 1024, 64 * 1024 * 1024);
    for (;;) {
        const std::span<std::uint8_t> space = out.grow_up_to(step);
        strm.next_out = space.data();
        strm.avail_out = space.size();
        ret = lzma_code(&strm, LZMA_FINISH);
        out.shrink_to(out.size() - strm.avail_out);
        if (ret == LZMA_STREAM_END) {
            consumed = in.size() - strm.avail_in;
            return LZMA_OK;
        }
        if (ret != LZMA_OK) {
            return ret;
        }
        step = std::min<std::size_t>(step * 2, 256 * 1024 * 1024);
    }
}

}  // namespace

void decode_pattern4_lzma(ByteView comp, OutputBuffer& out) {
    if (comp.empty()) {
        throw Error("LZMA stream is empty");
    }
    LzmaDecoder& decoder = LzmaDecoder::for_this_thread();
    bool first_pass = true;
    while (!comp.empty()) {
        const std::size_t pass_start = out.size();
        std::size_t consumed = 0;
        const lzma_ret ret = decode_one_stream(decoder, comp, out, consumed);
        if (ret == LZMA_OK) {
            comp = comp.subspan(consumed);
            first_pass = false;
            continue;
        }
        if (ret == LZMA_MEMLIMIT_ERROR) {
            throw Error("Not enough memory to decode the LZMA stream: its dictionary needs " +
                        std::to_string(lzma_memusage(&decoder.stream())) + " bytes, and at most " +
                        std::to_string(out.memory_limit()) + " bytes can be held");
        }
        if (first_pass || ret == LZMA_BUF_ERROR || ret == LZMA_MEM_ERROR) {
            throw Error(describe(ret));
        }
        out.shrink_to(pass_start);
        return;
    }
}

}  // namespace zuv

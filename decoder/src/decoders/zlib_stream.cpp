// Patterns 3 and 7: one zlib stream (RFC 1950): a two-byte header, deflate
// data, an Adler-32 trailer. The history a match may reach back into may be
// up to 32 KiB, and a preset dictionary is refused. Decoding stops at the end
// of the stream: bytes behind it are ignored. An empty or truncated payload,
// a bad header or a bad Adler-32 is an error.
//
// A stream is accepted exactly when stock zlib accepts it, with zlib's bytes.
// The fast inflater (about twice zlib's speed) decodes whole streams into the
// room the buffer has; it keeps zlib's rules and gives up on anything else,
// and zlib then decodes the payload again, streaming, and has the last word
// on the result and on the error text. Output that will not fit the window (a
// stream much larger than its chunk's room) goes to zlib at once.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string>

#include "decoder_limits.h"
#include "decoders/pattern_decoders.h"
#include "decoders/zlib_fast_inflate.h"
#include "zuv/error.h"

namespace zuv {

// Each thread of a run keeps its inflaters for the whole run: allocating a
// fresh state per chunk costs more than inflating a small chunk.
struct ZlibState {
    ZlibState() {
        if (inflateInit(&strm) != Z_OK) {
            throw Error(ErrorKind::memory, "Not enough memory to start a zlib decoder");
        }
    }
    ZlibState(const ZlibState&) = delete;
    ZlibState& operator=(const ZlibState&) = delete;
    ~ZlibState() { inflateEnd(&strm); }

    z_stream strm{};
    FastInflater fast;
};

void ZlibStateDeleter::operator()(ZlibState* state) const { delete state; }

namespace {

// zlib counts in uInt; larger payloads and outputs are fed in pieces.
constexpr std::size_t MAX_STEP = UINT_MAX;

ZlibState& zlib_state(DecoderContext& ctx) {
    if (!ctx.zlib) {
        ctx.zlib.reset(new ZlibState);
    }
    return *ctx.zlib;
}

[[noreturn]] void fail_corrupt(const z_stream& strm) {
    throw Error(ErrorKind::corrupt, std::string("zlib stream is corrupt: ") +
                                        (strm.msg != nullptr ? strm.msg : "invalid data"));
}

// Deflate rarely beats 4:1 on executables.
std::size_t guess_size(std::uint64_t payload_size) {
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(payload_size * 4, LEAST_OUTPUT_STEP, MAX_STEP));
}

// Tries the fast inflater on the room the buffer gives for the guessed size;
// false, with the buffer's output as it was, if it gave up.
bool try_fast_inflate(ByteView payload, DecodeBuffer& out, FastInflater& fast) {
    const std::size_t want = guess_size(payload.size());
    const std::span<std::uint8_t> space = out.grow_up_to(want);
    // Growing may have handed earlier bytes on: the space is at the end.
    const std::size_t start = out.size() - space.size();
    // Less room than the guess: the output most likely does not fit, and
    // zlib streams it without a wasted first try.
    const std::optional<std::size_t> produced =
        space.size() < want ? std::nullopt : fast.inflate(payload, space);
    out.take_back_held_to(start + produced.value_or(0));
    return produced.has_value();
}

void stream_inflate(PayloadPieces& payload, DecodeBuffer& out, z_stream& strm) {
    inflateReset(&strm);
    // A failed stream may leave input behind, which reset keeps.
    strm.next_in = nullptr;
    strm.avail_in = 0;
    ByteView piece;
    std::uint64_t given = 0;  // payload bytes handed to zlib so far
    std::size_t step = guess_size(payload.size());
    for (;;) {
        const std::span<std::uint8_t> space = out.grow_up_to(step);
        strm.next_out = space.data();
        strm.avail_out = static_cast<uInt>(space.size());
        int ret = Z_OK;
        while (strm.avail_out != 0 && ret == Z_OK) {
            if (strm.avail_in == 0) {
                if (piece.empty() && !payload.done()) {
                    piece = payload.next();
                }
                const std::size_t n = std::min(piece.size(), MAX_STEP);
                strm.next_in = const_cast<Bytef*>(piece.data());  // zlib's API is not const-correct
                strm.avail_in = static_cast<uInt>(n);
                piece = piece.subspan(n);
                given += n;
            }
            ret = inflate(&strm, Z_NO_FLUSH);
            if (ret == Z_BUF_ERROR && strm.avail_in == 0 && piece.empty() && payload.done()) {
                throw Error(ErrorKind::corrupt, "zlib stream is truncated");
            }
        }
        out.take_back_held_to(out.size() - strm.avail_out);
        out.note_input(given - strm.avail_in);
        switch (ret) {
            case Z_STREAM_END:
                return;
            case Z_OK:
            case Z_BUF_ERROR:
                step = std::min(step * 2, MAX_STEP);
                continue;
            case Z_NEED_DICT:
                throw Error(ErrorKind::unsupported, "zlib stream needs a preset dictionary");
            case Z_MEM_ERROR:
                throw Error(ErrorKind::memory, "Not enough memory to inflate the zlib stream");
            default:
                fail_corrupt(strm);
        }
    }
}

}  // namespace

void decode_pattern3_zlib(ByteView payload, DecodeBuffer& out, DecoderContext& ctx) {
    if (payload.empty()) {
        throw Error(ErrorKind::corrupt, "zlib stream is empty");
    }
    ZlibState& state = zlib_state(ctx);
    if (!try_fast_inflate(payload, out, state.fast)) {
        WholePayload pieces(payload);
        stream_inflate(pieces, out, state.strm);
    }
}

// The fast inflater needs the whole stream: a payload in pieces goes to zlib.
void decode_pattern3_zlib_pieces(PayloadPieces& payload, DecodeBuffer& out, DecoderContext& ctx) {
    if (payload.size() == 0) {
        throw Error(ErrorKind::corrupt, "zlib stream is empty");
    }
    stream_inflate(payload, out, zlib_state(ctx).strm);
}

}  // namespace zuv

// Pattern 4: one or more LZMA streams back to back, each .xz (with its CRC32,
// CRC64 or SHA-256 check verified) or legacy .lzma, told apart by their first
// bytes. Decoding goes stream by stream: each starts a fresh decoder on the
// bytes that remain and decodes exactly one stream.
//
// Invariants of the streams:
// - An empty payload, or a stream that runs out of bytes before its end,
//   fails the run, in any stream.
// - A stream within the formats' own limit (MAX_STREAM_MEMORY) that this
//   machine cannot hold, beyond the run's memory limit or refused by the
//   system, fails the run with the memory error, in any stream: the one
//   outcome that depends on the machine, and it says so.
// - Any other decoding error fails the run in the first stream; in a later
//   one it ends decoding, takes back that stream's output, drops the bytes
//   left, and keeps what earlier streams produced (trailing bytes that are
//   no stream at all). A header that claims more than the formats allow is
//   such an error, on every machine.
// - A stream's decoder memory is charged to the run's memory limit while the
//   stream is decoded and given back when it ends, however it ends.
#include <lzma.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "decoder_limits.h"
#include "decoders/pattern_decoders.h"
#include "zuv/error.h"

namespace zuv {

// Each thread of a run keeps its decoder for the whole run: re-initialising
// the same lzma_stream lets liblzma keep its dictionary and state
// allocations, which cost more than decoding a small chunk.
struct LzmaState {
    LzmaState() = default;
    LzmaState(const LzmaState&) = delete;
    LzmaState& operator=(const LzmaState&) = delete;
    ~LzmaState() { lzma_end(&strm); }

    lzma_stream strm = LZMA_STREAM_INIT;
};

void LzmaStateDeleter::operator()(LzmaState* state) const { delete state; }

namespace {

// The most a valid stream can need, the same on every machine: the largest
// dictionary either format can declare, 4 GiB - 1 (the 32-bit size of a
// .lzma header; an .xz LZMA2 dictionary byte of 40, its largest), and room
// for the decoder's own state and filters (about 64 KiB in liblzma).
constexpr std::uint64_t MAX_DICTIONARY = 0xFFFF'FFFF;
constexpr std::uint64_t MAX_STREAM_MEMORY = MAX_DICTIONARY + (std::uint64_t{1} << 20);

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

ErrorKind kind_of(lzma_ret ret) {
    switch (ret) {
        case LZMA_FORMAT_ERROR:
        case LZMA_DATA_ERROR:
        case LZMA_BUF_ERROR:
            return ErrorKind::corrupt;
        case LZMA_OPTIONS_ERROR:
            return ErrorKind::unsupported;
        case LZMA_MEM_ERROR:
            return ErrorKind::memory;
        default:
            return ErrorKind::internal;
    }
}

// Why a stream's decoding ended before the stream's end.
struct StreamFailure {
    lzma_ret ret;
    // Set when the memory the stream needs exceeds the whole limit.
    std::uint64_t needed = 0;

    // This machine could not hold a stream the formats allow.
    [[nodiscard]] bool out_of_memory() const { return needed != 0 || ret == LZMA_MEM_ERROR; }
};

// The share of the run's memory limit one stream's decoding holds; given
// back when it ends, however it ends, and a decoder beyond
// KEPT_BETWEEN_STREAMS freed with it.
class StreamMemory {
  public:
    StreamMemory(lzma_stream& strm, DecoderContext& ctx) : strm_(strm), ctx_(ctx) {}
    StreamMemory(const StreamMemory&) = delete;
    StreamMemory& operator=(const StreamMemory&) = delete;
    ~StreamMemory() {
        if (lzma_memusage(&strm_) > KEPT_BETWEEN_STREAMS) {
            lzma_end(&strm_);  // leaves `strm_` ready for a fresh start
        }
        ctx_.memory().give_back(held_);
    }

    // Holds `needed` bytes in all, waiting as the thread may. False when
    // `needed` exceeds the whole limit. A thread that may not wait and finds
    // the memory taken leaves the chunk to the committing thread.
    bool hold(std::uint64_t needed) {
        if (needed <= held_) {
            return true;
        }
        if (needed > ctx_.memory().limit()) {
            return false;
        }
        // Holding nothing while it waits, the thread can never block
        // another that waits.
        ctx_.memory().give_back(std::exchange(held_, 0));
        if (!ctx_.take_memory(needed)) {
            throw DeferToCommitter{};
        }
        held_ = needed;
        return true;
    }

  private:
    lzma_stream& strm_;
    DecoderContext& ctx_;
    std::uint64_t held_ = 0;
};

// The payload's bytes as the streams take them: the rest of the current
// piece, and the pieces still to come.
struct StreamInput {
    PayloadPieces& payload;
    ByteView rest;
    std::uint64_t offset = 0;  // of `rest` in the payload, for progress

    // True once no byte of the payload is left for another stream.
    bool used_up() {
        while (rest.empty() && !payload.done()) {
            rest = payload.next();
        }
        return rest.empty();
    }
};

// Decodes the one stream at the start of `in` into `out`; `in` then holds
// the bytes behind it, or the failure tells why it ended early.
std::optional<StreamFailure> decode_one_stream(lzma_stream& strm, StreamInput& in,
                                               DecodeBuffer& out, DecoderContext& ctx) {
    StreamMemory memory(strm, ctx);
    // Starts at the lowest limit: liblzma then stops with
    // LZMA_MEMLIMIT_ERROR as soon as it knows what the stream needs, before
    // allocating it, and goes on once that much is held.
    lzma_ret ret = lzma_auto_decoder(&strm, 1, 0);
    if (ret != LZMA_OK) {
        return StreamFailure{ret};
    }
    in.used_up();
    strm.next_in = in.rest.data();
    strm.avail_in = in.rest.size();
    const auto stream_bytes = [&] { return in.rest.size() - strm.avail_in; };
    std::size_t step = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(in.payload.size() * 4, LEAST_OUTPUT_STEP, LZMA_MOST_FIRST_STEP));
    for (;;) {
        if (strm.avail_in == 0 && !in.payload.done()) {
            in.offset += in.rest.size();
            in.rest = {};
            in.used_up();
            strm.next_in = in.rest.data();
            strm.avail_in = in.rest.size();
        }
        const std::span<std::uint8_t> space = out.grow_up_to(step);
        strm.next_out = space.data();
        strm.avail_out = space.size();
        ret = lzma_code(&strm, in.payload.done() ? LZMA_FINISH : LZMA_RUN);
        out.take_back_held_to(out.size() - strm.avail_out);
        out.note_input(in.offset + stream_bytes());
        if (ret == LZMA_MEMLIMIT_ERROR) {
            const std::uint64_t needed = lzma_memusage(&strm);
            if (needed > MAX_STREAM_MEMORY) {
                return StreamFailure{LZMA_OPTIONS_ERROR};
            }
            if (!memory.hold(needed)) {
                return StreamFailure{ret, needed};
            }
            if (lzma_memlimit_set(&strm, needed) != LZMA_OK) {
                return StreamFailure{LZMA_PROG_ERROR};
            }
            continue;
        }
        if (ret == LZMA_STREAM_END) {
            in.offset += stream_bytes();
            in.rest = in.rest.subspan(stream_bytes());
            return std::nullopt;
        }
        if (ret != LZMA_OK) {
            return StreamFailure{ret};
        }
        step = std::min(step * 2, LZMA_MOST_STEP);
    }
}

[[noreturn]] void fail_run(const StreamFailure& failure) {
    if (failure.needed != 0) {
        throw Error(ErrorKind::memory,
                    // What the run may take varies with its threads' slots: the
                    // text names only what the archive asks, so that it is the
                    // same at any number of cores.
                    "Not enough memory to decode the LZMA stream: its dictionary needs " +
                        readable_size(failure.needed));
    }
    throw Error(kind_of(failure.ret), describe(failure.ret));
}

}  // namespace

void decode_pattern4_lzma_pieces(PayloadPieces& payload, DecodeBuffer& out, DecoderContext& ctx) {
    if (payload.size() == 0) {
        throw Error(ErrorKind::corrupt, "LZMA stream is empty");
    }
    if (!ctx.lzma) {
        ctx.lzma.reset(new LzmaState);
    }
    lzma_stream& strm = ctx.lzma->strm;
    StreamInput in{payload, {}};
    while (!in.used_up()) {
        const bool first_stream = in.offset == 0;
        const std::uint64_t stream_start = out.mark();
        const std::optional<StreamFailure> failure = decode_one_stream(strm, in, out, ctx);
        if (!failure) {
            continue;
        }
        // Other threads' buffers may have been all the system lacked: the
        // committing thread tries once more before the run fails.
        if (failure->ret == LZMA_MEM_ERROR && !ctx.may_wait()) {
            throw DeferToCommitter{};
        }
        if (first_stream || failure->ret == LZMA_BUF_ERROR || failure->out_of_memory()) {
            fail_run(*failure);
        }
        out.take_back_to(stream_start);
        return;
    }
}

void decode_pattern4_lzma(ByteView payload, DecodeBuffer& out, DecoderContext& ctx) {
    WholePayload pieces(payload);
    decode_pattern4_lzma_pieces(pieces, out, ctx);
}

}  // namespace zuv

// Pattern 1: the prefix code described in prefix_code.h, decoded a code
// at a time instead of a bit at a time.
//
// Bits sit left-aligned in a 64-bit word, refilled by one big-endian 8-byte
// load while 8 bytes remain and byte by byte after that. Codes are looked up
// in tables: one on the first 16 bits gives the total length of the next two
// codes, one on the first 12 bits gives a code's output. A zero run's count
// is cut straight out of the word. The end of the data is only tested before
// a code starts, and the word holds zeros past the end, so a code cut short
// decodes exactly as if its missing bits were read as 0.
//
// Speed is bound by the chain from one length lookup to the next, and by the
// variable shifts, which take several micro-operations on one pair of ports.
// Hence two codes per length lookup, a refill per two such steps that the
// next lookup does not wait for, and a multiply in place of a shift where the
// result is not on the chain.
#include "decoders/prefix_code.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "decoders/decode_space.h"
#include "decoders/pattern_decoders.h"

namespace zuv {
namespace {

// Enough to tell every code apart and to hold the longest one without a
// count: prefix 1111 and an 8-bit value.
constexpr int PEEK_BITS = 12;

struct CodeEntry {
    std::uint8_t length = 0;   // bits taken by the code, a zero run's count included
    std::uint8_t out_len = 0;  // bytes of `bytes` written; 0 marks a zero run
    std::array<std::uint8_t, 2> bytes{};
};

constexpr std::array<CodeEntry, std::size_t{1} << PEEK_BITS> CODE_TABLE = [] {
    std::array<CodeEntry, std::size_t{1} << PEEK_BITS> table{};
    for (unsigned peek = 0; peek < table.size(); ++peek) {
        const int leading_ones =
            std::min(std::countl_one(static_cast<std::uint16_t>(peek << (16 - PEEK_BITS))), 4);
        const auto count_code = [](int prefix_bits) {
            return CodeEntry{static_cast<std::uint8_t>(prefix_bits + ZERO_RUN_COUNT_BITS), 0, {}};
        };
        switch (leading_ones) {
            case 0:
                table[peek] = count_code(1);
                break;
            case 1:
                table[peek] = count_code(2);
                break;
            case 2:
                table[peek] = CodeEntry{3, 2, {0xFF, 0xFF}};
                break;
            case 3:
                table[peek] = CodeEntry{
                    4 + LIT_INDEX_BITS,
                    1,
                    {LIT_TABLE[(peek >> (PEEK_BITS - 4 - LIT_INDEX_BITS)) & (LIT_TABLE.size() - 1)],
                     0}};
                break;
            default:
                table[peek] =
                    CodeEntry{4 + BYTE_VALUE_BITS, 1, {static_cast<std::uint8_t>(peek), 0}};
                break;
        }
    }
    return table;
}();

// The first code's prefix and the second code's prefix behind a code of at
// most 12 bits both lie in the top 16 bits.
constexpr int PAIR_PEEK_BITS = 16;

// The total length of the first two codes, or 0 where either is a zero run.
// Not constexpr: 64K entries pass some compilers' limits on constant
// evaluation, and building it at start-up takes microseconds.
const std::array<std::uint8_t, std::size_t{1} << PAIR_PEEK_BITS> PAIR_LENGTH = [] {
    std::array<std::uint8_t, std::size_t{1} << PAIR_PEEK_BITS> table{};
    constexpr int UNUSED_BITS = PAIR_PEEK_BITS - PEEK_BITS;
    for (unsigned peek = 0; peek < table.size(); ++peek) {
        const CodeEntry& first = CODE_TABLE[peek >> UNUSED_BITS];
        const unsigned rest = (peek << first.length) & (table.size() - 1);
        const CodeEntry& second = CODE_TABLE[rest >> UNUSED_BITS];
        if (first.out_len != 0 && second.out_len != 0) {
            table[peek] = static_cast<std::uint8_t>(first.length + second.length);
        }
    }
    return table;
}();

constexpr int WORD_BITS = 64;
constexpr int LONGEST_CODE_BITS = 2 + ZERO_RUN_COUNT_BITS;
// What one step takes: two codes without a count, or one code.
constexpr int LONGEST_STEP_BITS = std::max(2 * PEEK_BITS, LONGEST_CODE_BITS);

// x << n as x * SHIFT_FACTOR[n], for the shifts off the chain.
constexpr std::array<std::uint64_t, PEEK_BITS + 1> SHIFT_FACTOR = [] {
    std::array<std::uint64_t, PEEK_BITS + 1> factors{};
    for (std::size_t n = 0; n < factors.size(); ++n) {
        factors[n] = std::uint64_t{1} << n;
    }
    return factors;
}();

// Written out so that compilers turn it into one load and a byte swap.
std::uint64_t load_be64(const std::uint8_t* p) {
    return (std::uint64_t{p[0]} << 56) | (std::uint64_t{p[1]} << 48) | (std::uint64_t{p[2]} << 40) |
           (std::uint64_t{p[3]} << 32) | (std::uint64_t{p[4]} << 24) | (std::uint64_t{p[5]} << 16) |
           (std::uint64_t{p[6]} << 8) | std::uint64_t{p[7]};
}

// The payload's bits, next bit in the top bit of `bits_`. `avail_` counts the
// payload bits held; the bits below them are zero or the payload's own next
// bits, never anything else, so peeking past `avail_` is always safe.
class BitWord {
  public:
    // Goes on with the next piece of the payload, once every byte of the
    // last one has been loaded.
    void set_piece(ByteView bytes) {
        loaded_before_ += static_cast<std::size_t>(next_ - begin_);
        begin_ = bytes.data();
        next_ = bytes.data();
        end_ = bytes.data() + bytes.size();
        fast_end_ = bytes.size() >= 8 ? end_ - 7 : bytes.data();
    }

    [[nodiscard]] bool can_refill_fast() const { return next_ < fast_end_; }

    // Counts 56 to 63 bits, and all 64 bits of the word are the payload's.
    // Bytes loaded but not counted are loaded again to the same place next
    // time, so or-ing them in twice is harmless.
    void refill_fast() {
        bits_ |= load_be64(next_) >> avail_;
        next_ += static_cast<unsigned>(WORD_BITS - 1 - avail_) >> 3;
        avail_ |= WORD_BITS - 8;
    }

    // Byte by byte, so nothing past the end is read; the word keeps zeros
    // there. Afterwards either 56 to 63 bits are held, as after
    // refill_fast(), or the data is used up, so only the last code can run
    // past the end.
    void refill_tail() {
        while (avail_ < WORD_BITS - 8 && next_ != end_) {
            bits_ |= std::uint64_t{*next_++} << (WORD_BITS - 8 - avail_);
            avail_ += 8;
        }
    }

    // After refill_tail: false once every payload bit has been consumed. A
    // code completed with zero bits leaves `avail_` below zero.
    [[nodiscard]] bool has_bits() const { return avail_ > 0; }
    // After refill_tail: whether the next code is held whole, whatever it is,
    // so that it can be decoded before the next piece is loaded.
    [[nodiscard]] bool holds_longest_code() const { return avail_ >= LONGEST_CODE_BITS; }

    [[nodiscard]] std::uint64_t peek() const { return bits_; }

    // Payload bytes loaded so far: progress, not position.
    [[nodiscard]] std::uint64_t bytes_loaded() const {
        return loaded_before_ + static_cast<std::size_t>(next_ - begin_);
    }

    void consume(int count) {
        bits_ <<= count;
        avail_ -= count;
    }

  private:
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* next_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    const std::uint8_t* fast_end_ = nullptr;  // just past the last place an 8-byte load may start
    std::uint64_t loaded_before_ = 0;         // bytes of the pieces before this one
    std::uint64_t bits_ = 0;
    int avail_ = 0;
};

// Writes a zero run, or a literal in the last bytes of the room. Takes and
// returns the space by value so that the loop can keep it in registers.
DecodeSpace write_carefully(std::uint64_t bits, const CodeEntry& entry, const BitWord& in,
                            DecodeBuffer& out, DecodeSpace space) {
    const std::size_t count =
        entry.out_len != 0 ? entry.out_len : (bits >> (WORD_BITS - entry.length)) & 0xFFFF;
    if (count == 0) {  // an empty run writes nothing and needs no room
        return space;
    }
    if (space.room < count) {
        out.note_input(in.bytes_loaded());
        space = make_room(out, space, count);
    }
    if (entry.out_len != 0) {
        std::memcpy(space.dst, entry.bytes.data(), count);
    } else {
        std::memset(space.dst, 0x00, count);
    }
    space.advance(count);
    return space;
}

// Writes a literal's one byte or FF FF. Both bytes are stored whatever the
// code; a second byte not meant is overwritten or given back later.
inline void put_bytes(const CodeEntry& entry, DecodeSpace& space) {
    std::memcpy(space.dst, entry.bytes.data(), entry.bytes.size());
    space.advance(entry.out_len);
}

// Decodes the code at the top of `bits` and returns its length.
inline int decode_code(std::uint64_t bits, const BitWord& in, DecodeBuffer& out,
                       DecodeSpace& space) {
    const CodeEntry& entry = CODE_TABLE[bits >> (WORD_BITS - PEEK_BITS)];
    if (entry.out_len != 0 && space.room >= entry.bytes.size()) [[likely]] {
        put_bytes(entry, space);
        return entry.length;
    }
    space = write_carefully(bits, entry, in, out, space);
    return entry.length;
}

// Two codes at once where neither is a zero run, else one code. The length
// lookup reads `ahead`, which only needs the step's first 16 bits right, so
// that it can be the word as it was before a refill.
inline void decode_step(std::uint64_t ahead, BitWord& in, DecodeBuffer& out, DecodeSpace& space) {
    const int pair_length = PAIR_LENGTH[ahead >> (WORD_BITS - PAIR_PEEK_BITS)];
    const std::uint64_t bits = in.peek();
    if (pair_length != 0 && space.room >= 4) [[likely]] {
        const CodeEntry& first = CODE_TABLE[bits >> (WORD_BITS - PEEK_BITS)];
        const CodeEntry& second =
            CODE_TABLE[(bits * SHIFT_FACTOR[first.length]) >> (WORD_BITS - PEEK_BITS)];
        put_bytes(first, space);
        put_bytes(second, space);
        in.consume(pair_length);
    } else {
        in.consume(decode_code(bits, in, out, space));
    }
}

}  // namespace

void decode_pattern1_zuv_pieces(PayloadPieces& payload, DecodeBuffer& out,
                                DecoderContext& /*ctx*/) {
    BitWord in;
    DecodeSpace space = space_at_end(out);
    // A refill counts at least 56 bits, enough for two steps, and the end of
    // the data lies beyond them. It leaves 64 of the payload's bits in the
    // word, so after two steps the first 16 are still right: the next length
    // lookup can start before the next refill lands.
    static_assert(2 * LONGEST_STEP_BITS <= WORD_BITS - 8);
    static_assert(WORD_BITS - 2 * LONGEST_STEP_BITS >= PAIR_PEEK_BITS);
    for (;;) {
        in.set_piece(payload.next());
        const bool last = payload.done();
        in.refill_tail();
        while (in.can_refill_fast()) {
            const std::uint64_t ahead = in.peek();
            in.refill_fast();
            decode_step(ahead, in, out, space);
            decode_step(in.peek(), in, out, space);
        }
        if (last) {
            break;
        }
        // The codes held whole; the rest waits for the bits of the next
        // piece, which land right below them.
        for (in.refill_tail(); in.holds_longest_code(); in.refill_tail()) {
            in.consume(decode_code(in.peek(), in, out, space));
        }
    }
    for (in.refill_tail(); in.has_bits(); in.refill_tail()) {
        in.consume(decode_code(in.peek(), in, out, space));
    }
    give_back(out, space);
}

void decode_pattern1_zuv(ByteView payload, DecodeBuffer& out, DecoderContext& ctx) {
    WholePayload pieces(payload);
    decode_pattern1_zuv_pieces(pieces, out, ctx);
}

}  // namespace zuv

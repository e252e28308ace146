// The inflater decodes with zlib's own rules and gives up at the first
// thing out of the ordinary. The rules, as zlib's inflate applies them:
// - header: a multiple of 31, method 8, history of at most 32 KiB, no preset
//   dictionary; trailer: the Adler-32 of the output;
// - block type 3, and stored lengths whose complement does not match, are
//   refused;
// - dynamic headers: at most 286 literal/length and 30 distance codes; the
//   code-length code must be complete; a repeat may neither come first nor
//   run past the last length; the end-of-block code must have a length;
// - literal/length codes must be complete, or one code of one bit; distance
//   codes likewise, or empty; a bit pattern no code covers is refused when
//   it is read;
// - fixed blocks: literal/length symbols 286 and 287 and distance symbols
//   30 and 31 are refused when they are read;
// - a distance may not reach back before the first byte of output.
#include "decoders/zlib_fast_inflate.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

namespace zuv {
namespace {

// Ends the inflation from deep inside it; only on rare paths.
struct GiveUp {};

constexpr unsigned MAX_CODE_BITS = 15;

std::uint64_t load_le64(const std::uint8_t* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (unsigned i = 0; i < sizeof word; ++i) {
            swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
        }
        word = swapped;
    }
    return word;
}

constexpr std::uint64_t low_bits(std::uint64_t value, unsigned n) {
    return value & ((std::uint64_t{1} << n) - 1);
}

// The payload's bits, next bit lowest. Bits above `count_` are zero or the
// payload's own next bits, which a later refill ORs in again unchanged.
class BitInput {
  public:
    explicit BitInput(ByteView in) : in_(in) {}

    // Holds at least 56 bits afterwards: one literal/length code with its
    // extra bits and one distance code with its extra bits (48 at most).
    void refill() {
        if (bytes_left() >= 8) {
            refill_from_word();
            return;
        }
        refill_near_end();
    }
    // The same where at least 8 bytes are known to be left.
    void refill_from_word() {
        bits_ |= load_le64(in_.data() + next_) << count_;
        next_ += (63 - count_) >> 3;
        count_ |= 56;
    }

    // Bytes not yet loaded into the bit buffer.
    [[nodiscard]] std::size_t bytes_left() const { return in_.size() - next_; }

    [[nodiscard]] std::uint64_t bits() const { return bits_; }
    void consume(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    // Reads `n` bits (n <= 32) and consumes them.
    std::uint32_t take(unsigned n) {
        refill();
        const auto value = static_cast<std::uint32_t>(low_bits(bits_, n));
        consume(n);
        return value;
    }

    // Skips to the next byte boundary and then `n` whole bytes, which must be
    // in the payload; returns the offset of the first byte skipped.
    std::size_t skip_bytes(std::size_t n) {
        consume(count_ % 8);
        const std::size_t at = byte_position();
        if (at > in_.size() || in_.size() - at < n) {
            throw GiveUp{};
        }
        next_ = at + n;
        padding_ = 0;
        bits_ = 0;
        count_ = 0;
        return at;
    }

    [[nodiscard]] ByteView bytes() const { return in_; }

  private:
    // The offset of the first byte not yet wholly consumed.
    [[nodiscard]] std::size_t byte_position() const { return next_ + padding_ - (count_ / 8); }

    // Past the end, zero bytes stand in; needing more of them than one refill
    // adds means the payload has certainly run out.
    void refill_near_end() {
        while (count_ <= 56) {
            if (next_ < in_.size()) {
                bits_ |= std::uint64_t{in_[next_++]} << count_;
            } else if (++padding_ > 16) {
                throw GiveUp{};
            }
            count_ += 8;
        }
    }

    ByteView in_;
    std::size_t next_ = 0;
    std::size_t padding_ = 0;
    std::uint64_t bits_ = 0;
    unsigned count_ = 0;
};

// A decoding table entry. Bits 0-7: the bits one symbol takes, its code's
// (at this table's level) and its extra bits together, so that one shift
// consumes both; a subtable link takes the root's bits. Bits 8-11: the
// code's bits alone, below which the extra bits start; for a link, the
// subtable's index bits. Bits 16-30: the value (literal byte, base length
// or distance, code-length symbol, subtable offset). Bit 31 marks a literal,
// so that the common case is a sign test; bit 15 marks anything that is
// neither literal, length nor distance.
constexpr std::uint32_t LITERAL = 1U << 31;
constexpr std::uint32_t EXCEPTIONAL = 1U << 15;
constexpr std::uint32_t SUBTABLE_LINK = EXCEPTIONAL | (1U << 14);
constexpr std::uint32_t END_OF_BLOCK = EXCEPTIONAL | (1U << 13);
constexpr std::uint32_t INVALID_ENTRY = EXCEPTIONAL;

constexpr unsigned entry_bits(std::uint32_t e) { return e & 0xFF; }
constexpr unsigned entry_code_bits(std::uint32_t e) { return (e >> 8) & 0xF; }
constexpr std::uint32_t entry_value(std::uint32_t e) { return (e >> 16) & 0x7FFF; }

// What a symbol means before its code's length is known: flags, value and
// extra bits; adding the code's length twice (once in bits 0-7, once in
// 8-11) completes the entry.
constexpr std::uint32_t meaning(std::uint32_t flags, std::uint32_t value, unsigned extra) {
    return flags | (value << 16) | extra;
}
constexpr std::uint32_t with_code_bits(std::uint32_t meaning, unsigned code_bits) {
    return meaning + (code_bits << 8) + code_bits;
}

constexpr std::array<std::uint16_t, 29> LENGTH_BASE = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> LENGTH_EXTRA = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> DISTANCE_BASE = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> DISTANCE_EXTRA = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                         4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr unsigned LITERAL_LENGTH_SYMBOLS = 288;  // fixed blocks define 286 and 287
constexpr unsigned DISTANCE_SYMBOLS = 32;         // fixed blocks define 30 and 31
constexpr unsigned CODE_LENGTH_SYMBOLS = 19;

// Symbols outside their alphabet are invalid.
constexpr std::array<std::uint32_t, LITERAL_LENGTH_SYMBOLS> LITERAL_LENGTH_MEANINGS = [] {
    std::array<std::uint32_t, LITERAL_LENGTH_SYMBOLS> meanings{};
    for (unsigned s = 0; s < meanings.size(); ++s) {
        if (s < 256) {
            meanings[s] = meaning(LITERAL, s, 0);
        } else if (s == 256) {
            meanings[s] = END_OF_BLOCK;
        } else if (s - 257 < LENGTH_BASE.size()) {
            meanings[s] = meaning(0, LENGTH_BASE[s - 257], LENGTH_EXTRA[s - 257]);
        } else {
            meanings[s] = INVALID_ENTRY;
        }
    }
    return meanings;
}();
constexpr std::array<std::uint32_t, DISTANCE_SYMBOLS> DISTANCE_MEANINGS = [] {
    std::array<std::uint32_t, DISTANCE_SYMBOLS> meanings{};
    for (unsigned s = 0; s < meanings.size(); ++s) {
        meanings[s] = s < DISTANCE_BASE.size() ? meaning(0, DISTANCE_BASE[s], DISTANCE_EXTRA[s])
                                               : INVALID_ENTRY;
    }
    return meanings;
}();
constexpr std::array<std::uint32_t, CODE_LENGTH_SYMBOLS> CODE_LENGTH_MEANINGS = [] {
    std::array<std::uint32_t, CODE_LENGTH_SYMBOLS> meanings{};
    for (unsigned s = 0; s < meanings.size(); ++s) {
        meanings[s] = meaning(0, s, 0);
    }
    return meanings;
}();

enum class Alphabet { CODE_LENGTHS, LITERAL_LENGTH, DISTANCE };

constexpr std::array<std::uint8_t, 256> REVERSED_BYTES = [] {
    std::array<std::uint8_t, 256> reversed{};
    for (unsigned b = 0; b < reversed.size(); ++b) {
        unsigned r = 0;
        for (unsigned i = 0; i < 8; ++i) {
            r |= ((b >> i) & 1U) << (7 - i);
        }
        reversed[b] = static_cast<std::uint8_t>(r);
    }
    return reversed;
}();

// Deflate sends codes highest bit first; the bit buffer reads lowest first.
unsigned reverse_bits(unsigned code, unsigned length) {
    const unsigned reversed16 =
        (unsigned{REVERSED_BYTES[code & 0xFF]} << 8) | REVERSED_BYTES[(code >> 8) & 0xFF];
    return reversed16 >> (16 - length);
}

constexpr unsigned LITERAL_ROOT_BITS = 11;
constexpr unsigned DISTANCE_ROOT_BITS = 8;
constexpr unsigned MAX_CODE_LENGTH_BITS = 7;  // three bits give each code-length code's length
constexpr unsigned CODE_LENGTH_ROOT_BITS = MAX_CODE_LENGTH_BITS;

// Where a built table is read from while one block is decoded; the root's
// size is a constant, so that the mask is one.
template <unsigned ROOT_BITS>
struct DecodeTable {
    const std::uint32_t* entries;

    [[nodiscard]] std::uint32_t lookup(std::uint64_t bits) const {
        return entries[low_bits(bits, ROOT_BITS)];
    }
};

// A two-level decoding table for one prefix code: ROOT_BITS index the
// first level; longer codes go on in subtables of a fixed size. Its memory
// is sized once, for the longest codes of the largest alphabet: at most one
// subtable per symbol.
template <unsigned ROOT_BITS>
class CodeTable {
  public:
    CodeTable(unsigned max_symbols, unsigned max_code_bits)
        : table_((std::size_t{1} << ROOT_BITS) +
                 (max_code_bits > ROOT_BITS ? max_symbols << (max_code_bits - ROOT_BITS) : 0)) {}

    // Builds the table for `lengths` (one per symbol). False when zlib
    // refuses the lengths: an over-subscribed code, or an incomplete one
    // other than what zlib lets through (one code of one bit and, for
    // distances, no code at all).
    bool build(const std::uint8_t* lengths, unsigned count, Alphabet alphabet);

    [[nodiscard]] DecodeTable<ROOT_BITS> view() const { return {table_.data()}; }

  private:
    void fill(const std::uint32_t* meanings, const std::uint8_t* lengths, unsigned count,
              unsigned longest);

    std::vector<std::uint32_t> table_;
};

const std::uint32_t* meanings_of(Alphabet alphabet) {
    switch (alphabet) {
        case Alphabet::CODE_LENGTHS:
            return CODE_LENGTH_MEANINGS.data();
        case Alphabet::LITERAL_LENGTH:
            return LITERAL_LENGTH_MEANINGS.data();
        case Alphabet::DISTANCE:
            return DISTANCE_MEANINGS.data();
    }
    return nullptr;
}

template <unsigned ROOT_BITS>
bool CodeTable<ROOT_BITS>::build(const std::uint8_t* lengths, unsigned count, Alphabet alphabet) {
    std::array<unsigned, MAX_CODE_BITS + 1> per_length{};
    for (unsigned s = 0; s < count; ++s) {
        ++per_length[lengths[s]];
    }
    unsigned longest = MAX_CODE_BITS;
    while (longest > 0 && per_length[longest] == 0) {
        --longest;
    }
    int left = 1;
    for (unsigned len = 1; len <= MAX_CODE_BITS; ++len) {
        left = left * 2 - static_cast<int>(per_length[len]);
        if (left < 0) {
            return false;  // over-subscribed
        }
    }
    if (left > 0) {
        const bool one_bit_code = longest == 1;
        const bool empty_distances = longest == 0 && alphabet == Alphabet::DISTANCE;
        if (alphabet == Alphabet::CODE_LENGTHS || !(one_bit_code || empty_distances)) {
            return false;  // incomplete
        }
        // Only then may root entries go unwritten.
        std::fill_n(table_.begin(), std::size_t{1} << ROOT_BITS, INVALID_ENTRY);
    }
    fill(meanings_of(alphabet), lengths, count, longest);
    return true;
}

// Writes every symbol's entry, symbols taken by code length and then by
// value: the canonical order, in which codes sharing their first root bits
// come one after another, so each subtable is opened by the first of them.
// A root entry is written once, at the slot of its code's bits; the slots
// written so far are doubled for each longer length, which repeats every
// entry at each slot that starts with its code.
template <unsigned ROOT_BITS>
void CodeTable<ROOT_BITS>::fill(const std::uint32_t* meanings, const std::uint8_t* lengths,
                                unsigned count, unsigned longest) {
    std::array<unsigned, MAX_CODE_BITS + 2> first_of_length{};
    for (unsigned s = 0; s < count; ++s) {
        ++first_of_length[lengths[s] + 1];
    }
    first_of_length[1] = 0;  // symbols without a code are left out
    for (unsigned len = 2; len <= MAX_CODE_BITS + 1; ++len) {
        first_of_length[len] += first_of_length[len - 1];
    }
    std::array<std::uint16_t, LITERAL_LENGTH_SYMBOLS> sorted{};
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s] != 0) {
            sorted[first_of_length[lengths[s]]++] = static_cast<std::uint16_t>(s);
        }
    }

    const unsigned root_size = 1U << ROOT_BITS;
    const unsigned sub_bits = longest > ROOT_BITS ? longest - ROOT_BITS : 0;
    const unsigned coded = first_of_length[MAX_CODE_BITS];
    unsigned code = 0;  // canonical, highest bit first
    unsigned len = 0;
    unsigned open_root = root_size;  // the root slot of the subtable being filled
    std::size_t next_subtable = root_size;
    std::uint32_t* const table = table_.data();
    std::size_t filled = 2;  // root slots, for codes of one bit
    const auto double_up_to = [&](std::size_t slots) {
        for (; filled < slots; filled *= 2) {
            std::memcpy(table + filled, table, filled * sizeof *table);
        }
    };
    for (unsigned i = 0; i < coded; ++i) {
        const unsigned symbol = sorted[i];
        code <<= lengths[symbol] - len;
        len = lengths[symbol];
        const unsigned reversed = reverse_bits(code++, len);
        if (len <= ROOT_BITS) {
            double_up_to(std::size_t{1} << len);
            table[reversed] = with_code_bits(meanings[symbol], len);
            continue;
        }
        double_up_to(root_size);
        const unsigned root = reversed & (root_size - 1);
        if (root != open_root) {
            open_root = root;
            table[root] = SUBTABLE_LINK | (static_cast<std::uint32_t>(next_subtable) << 16) |
                          (sub_bits << 8) | ROOT_BITS;
            next_subtable += std::size_t{1} << sub_bits;
        }
        const std::size_t sub = entry_value(table[root]);
        const std::uint32_t e = with_code_bits(meanings[symbol], len - ROOT_BITS);
        for (unsigned slot = reversed >> ROOT_BITS; slot < (1U << sub_bits);
             slot += 1U << (len - ROOT_BITS)) {
            table[sub + slot] = e;
        }
    }
    double_up_to(root_size);
}

constexpr std::size_t WORD = 8;
constexpr std::size_t MAX_MATCH = 258;
// Words a match copy writes at least, so that most matches need no loop.
constexpr std::size_t FIRST_WORDS = 5;
// Room enough for any match copied in words: a longest match and the first
// words, which may start up to two words into a short pattern's copy.
constexpr std::size_t MATCH_ROOM = MAX_MATCH + FIRST_WORDS * WORD;
// Bytes two refills may load: the fast loop refills at most twice a round.
constexpr std::size_t FAST_INPUT_MARGIN = 2 * WORD;

void copy_word(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, WORD); }

// Copies a match where the output has MATCH_ROOM bytes of room. Words
// run past the match's end with bytes that later output overwrites.
void copy_match_in_words(std::uint8_t* to, std::size_t distance, std::size_t length) {
    std::uint8_t* const stop = to + length;
    if (distance == 1) {
        const std::uint64_t repeated = std::uint64_t{to[-1]} * 0x0101010101010101U;
        for (std::size_t i = 0; i < FIRST_WORDS; ++i) {
            std::memcpy(to + i * WORD, &repeated, WORD);
        }
        for (to += FIRST_WORDS * WORD; to < stop; to += WORD) {
            std::memcpy(to, &repeated, WORD);
        }
        return;
    }
    // A pattern shorter than a word is laid down one period at a time until
    // whole periods fill a word; copying from that many bytes back then
    // repeats it in words.
    std::size_t back = distance;
    if (distance < WORD) {
        back = 0;
        while (back < WORD) {
            copy_word(to + back, to + back - distance);
            back += distance;
        }
        to += back;
    }
    const std::uint8_t* const from = to - back;
    static_assert(FIRST_WORDS == 5);
    copy_word(to, from);
    copy_word(to + WORD, from + WORD);
    copy_word(to + 2 * WORD, from + 2 * WORD);
    copy_word(to + 3 * WORD, from + 3 * WORD);
    copy_word(to + 4 * WORD, from + 4 * WORD);
    for (to += FIRST_WORDS * WORD; to < stop; to += WORD) {
        copy_word(to, to - back);
    }
}

// Copies a match byte by byte, which repeats short patterns as deflate
// means them to be; for the last bytes of the output.
void copy_match_exactly(std::uint8_t* to, std::size_t distance, std::size_t length) {
    const std::uint8_t* from = to - distance;
    for (std::size_t i = 0; i < length; ++i) {
        to[i] = from[i];
    }
}

using LiteralTable = DecodeTable<LITERAL_ROOT_BITS>;
using DistanceTable = DecodeTable<DISTANCE_ROOT_BITS>;

// One block's output: its bounds and where the next byte goes.
struct Output {
    std::uint8_t* begin;
    std::uint8_t* at;
    std::uint8_t* end;

    [[nodiscard]] std::size_t produced() const { return static_cast<std::size_t>(at - begin); }
    [[nodiscard]] std::size_t room() const { return static_cast<std::size_t>(end - at); }
};

template <bool NEAR_END>
void refill(BitInput& in) {
    if constexpr (NEAR_END) {
        in.refill();
    } else {
        in.refill_from_word();
    }
}

template <bool NEAR_END>
void put_literal(BitInput& in, Output& out, std::uint32_t e) {
    if constexpr (NEAR_END) {
        if (out.at == out.end) {
            throw GiveUp{};
        }
    }
    in.consume(entry_bits(e));
    *out.at++ = static_cast<std::uint8_t>(e >> 16);
}

// Consumes a link's root bits and returns the entry for the code's
// remaining bits.
template <unsigned ROOT_BITS>
std::uint32_t follow_link(BitInput& in, DecodeTable<ROOT_BITS> table, std::uint32_t link) {
    in.consume(entry_bits(link));
    return table.entries[entry_value(link) + low_bits(in.bits(), entry_code_bits(link))];
}

// Consumes a length's or distance's code and extra bits together and
// returns its value.
std::uint32_t take_value(BitInput& in, std::uint32_t e) {
    const std::uint64_t taken = low_bits(in.bits(), entry_bits(e));
    in.consume(entry_bits(e));
    // Neither flag is set in a length's or distance's entry: no masks needed.
    return (e >> 16) + static_cast<std::uint32_t>(taken >> ((e >> 8) & 63));
}

// Where the decoding of one block stands: the bits at hand and the entry of
// the next symbol, which they hold at least 56 of at the start of a round.
struct Position {
    BitInput in;
    Output out;
    std::uint32_t e;
};

// Decodes rounds of one to three literals or one match. The fast rounds run
// while a round can neither write past MATCH_ROOM bytes of room nor load
// past FAST_INPUT_MARGIN bytes of payload; near either end, every bound is
// checked. Returns false after the end-of-block code, true when the fast
// rounds reach an end first. Works on a local copy of the position: stores
// through the output (bytes may alias anything) would otherwise send it back
// to memory on every symbol.
template <bool NEAR_END>
bool decode_rounds(Position& position, LiteralTable literals, DistanceTable distances) {
    BitInput in = position.in;
    Output out = position.out;
    std::uint32_t e = position.e;
    bool more = true;
    while (NEAR_END || (out.room() >= MATCH_ROOM && in.bytes_left() >= FAST_INPUT_MARGIN)) {
        if ((e & LITERAL) != 0) {
            // 56 bits hold three literal codes.
            put_literal<NEAR_END>(in, out, e);
            e = literals.lookup(in.bits());
            if ((e & LITERAL) != 0) {
                put_literal<NEAR_END>(in, out, e);
                e = literals.lookup(in.bits());
                if ((e & LITERAL) != 0) {
                    put_literal<NEAR_END>(in, out, e);
                    refill<NEAR_END>(in);
                    e = literals.lookup(in.bits());
                    continue;
                }
            }
            refill<NEAR_END>(in);  // for a match's codes
        }
        if ((e & EXCEPTIONAL) != 0) {
            if ((e & SUBTABLE_LINK) == SUBTABLE_LINK) {
                e = follow_link(in, literals, e);
            }
            if ((e & LITERAL) != 0) {
                put_literal<NEAR_END>(in, out, e);
                refill<NEAR_END>(in);
                e = literals.lookup(in.bits());
                continue;
            }
            if ((e & END_OF_BLOCK) == END_OF_BLOCK) {
                in.consume(entry_bits(e));
                more = false;
                break;
            }
            if ((e & EXCEPTIONAL) != 0) {
                throw GiveUp{};
            }
        }
        const std::uint32_t length = take_value(in, e);
        std::uint32_t d = distances.lookup(in.bits());
        if ((d & EXCEPTIONAL) != 0) {
            if ((d & SUBTABLE_LINK) != SUBTABLE_LINK) {
                throw GiveUp{};
            }
            d = follow_link(in, distances, d);
            if ((d & EXCEPTIONAL) != 0) {
                throw GiveUp{};
            }
        }
        const std::uint32_t distance = take_value(in, d);
        if (distance > out.produced()) {
            throw GiveUp{};
        }
        // Looking the next symbol up before the copy lets the two overlap.
        refill<NEAR_END>(in);
        e = literals.lookup(in.bits());
        if constexpr (NEAR_END) {
            if (length > out.room()) {
                throw GiveUp{};
            }
            copy_match_exactly(out.at, distance, length);
        } else {
            copy_match_in_words(out.at, distance, length);
        }
        out.at += length;
    }
    position = {in, out, e};
    return more;
}

// The fast rounds, compiled once more for x86-64 processors with BMI2,
// whose shifts by a register amount leave the flags alone: the bit buffer
// shifts several times a symbol. Chosen once, at run time.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZUV_INFLATE_WITH_BMI2 1
[[gnu::target("bmi2"), gnu::flatten]] bool decode_fast_rounds_bmi2(Position& position,
                                                                   LiteralTable literals,
                                                                   DistanceTable distances) {
    return decode_rounds<false>(position, literals, distances);
}
#endif

bool decode_fast_rounds(Position& position, LiteralTable literals, DistanceTable distances) {
#ifdef ZUV_INFLATE_WITH_BMI2
    static const bool has_bmi2 = __builtin_cpu_supports("bmi2") != 0;
    if (has_bmi2) {
        return decode_fast_rounds_bmi2(position, literals, distances);
    }
#endif
    return decode_rounds<false>(position, literals, distances);
}

// Decodes the codes of one block up to its end-of-block code into `out`,
// which holds `produced` bytes already; returns the new count and leaves
// `input` after the block.
std::size_t inflate_codes(BitInput& input, LiteralTable literals, DistanceTable distances,
                          std::span<std::uint8_t> out, std::size_t produced) {
    Position position{input, {out.data(), out.data() + produced, out.data() + out.size()}, 0};
    position.in.refill();
    position.e = literals.lookup(position.in.bits());
    if (decode_fast_rounds(position, literals, distances)) {
        decode_rounds<true>(position, literals, distances);
    }
    input = position.in;
    return position.out.produced();
}

constexpr unsigned MAX_LITERAL_CODES = 286;
constexpr unsigned MAX_DISTANCE_CODES = 30;

// The code lengths of fixed blocks: literal/length symbols, then distances.
constexpr unsigned FIXED_LONGEST_LITERAL_LENGTH = 9;
constexpr unsigned FIXED_DISTANCE_LENGTH = 5;
constexpr std::array<std::uint8_t, LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS> FIXED_LENGTHS = [] {
    std::array<std::uint8_t, LITERAL_LENGTH_SYMBOLS + DISTANCE_SYMBOLS> lengths{};
    std::fill_n(lengths.begin(), 144, 8);
    std::fill_n(lengths.begin() + 144, 112, FIXED_LONGEST_LITERAL_LENGTH);
    std::fill_n(lengths.begin() + 256, 24, 7);
    std::fill_n(lengths.begin() + 280, 8, 8);
    std::fill_n(lengths.begin() + LITERAL_LENGTH_SYMBOLS, DISTANCE_SYMBOLS, FIXED_DISTANCE_LENGTH);
    return lengths;
}();

}  // namespace

// Kept from stream to stream, so that tables are allocated once per thread.
// The fixed blocks' tables are built once here: small chunks are mostly one
// fixed block, and building the tables would cost more than decoding it.
struct FastInflater::Tables {
    Tables() {
        fixed_literals.build(FIXED_LENGTHS.data(), LITERAL_LENGTH_SYMBOLS,
                             Alphabet::LITERAL_LENGTH);
        fixed_distances.build(FIXED_LENGTHS.data() + LITERAL_LENGTH_SYMBOLS, DISTANCE_SYMBOLS,
                              Alphabet::DISTANCE);
    }

    CodeTable<CODE_LENGTH_ROOT_BITS> code_lengths{CODE_LENGTH_SYMBOLS, MAX_CODE_LENGTH_BITS};
    CodeTable<LITERAL_ROOT_BITS> literals{LITERAL_LENGTH_SYMBOLS, MAX_CODE_BITS};
    CodeTable<DISTANCE_ROOT_BITS> distances{DISTANCE_SYMBOLS, MAX_CODE_BITS};
    CodeTable<LITERAL_ROOT_BITS> fixed_literals{LITERAL_LENGTH_SYMBOLS,
                                                FIXED_LONGEST_LITERAL_LENGTH};
    CodeTable<DISTANCE_ROOT_BITS> fixed_distances{DISTANCE_SYMBOLS, FIXED_DISTANCE_LENGTH};
};

namespace {

class Inflation {
  public:
    Inflation(ByteView payload, std::span<std::uint8_t> out, FastInflater::Tables& tables)
        : in_(payload), out_(out), tables_(tables) {}

    std::size_t run() {
        if (decode_to_trailer() != output_adler()) {
            throw GiveUp{};
        }
        return produced_;
    }

    // Decodes the stream and returns the Adler-32 its trailer holds.
    std::uint32_t decode_to_trailer() {
        check_header();
        bool last = false;
        while (!last) {
            last = in_.take(1) != 0;
            switch (in_.take(2)) {
                case 0:
                    stored_block();
                    break;
                case 1:
                    compressed_block(tables_.fixed_literals, tables_.fixed_distances);
                    break;
                case 2:
                    dynamic_tables();
                    compressed_block(tables_.literals, tables_.distances);
                    break;
                default:
                    throw GiveUp{};
            }
        }
        const std::uint8_t* trailer = in_.bytes().data() + in_.skip_bytes(4);
        return (std::uint32_t{trailer[0]} << 24) | (std::uint32_t{trailer[1]} << 16) |
               (std::uint32_t{trailer[2]} << 8) | trailer[3];
    }

    [[nodiscard]] std::uint32_t output_adler() const {
        return libdeflate_adler32(1, out_.data(), produced_);
    }

  private:
    void check_header() {
        const std::uint32_t header = in_.take(16);
        const std::uint32_t cmf = header & 0xFF;
        const std::uint32_t flg = header >> 8;
        if ((cmf * 256 + flg) % 31 != 0 || (cmf & 0x0F) != 8 || (cmf >> 4) > 7 ||
            (flg & 0x20) != 0) {
            throw GiveUp{};
        }
    }

    void stored_block() {
        in_.skip_bytes(0);
        const std::uint32_t lengths = in_.take(32);
        const std::uint32_t length = lengths & 0xFFFF;
        if (length != ((lengths >> 16) ^ 0xFFFF)) {
            throw GiveUp{};
        }
        const std::size_t from = in_.skip_bytes(length);
        if (length > out_.size() - produced_) {
            throw GiveUp{};
        }
        std::memcpy(out_.data() + produced_, in_.bytes().data() + from, length);
        produced_ += length;
    }

    void dynamic_tables() {
        const unsigned literal_count = in_.take(5) + 257;
        const unsigned distance_count = in_.take(5) + 1;
        const unsigned code_length_count = in_.take(4) + 4;
        if (literal_count > MAX_LITERAL_CODES || distance_count > MAX_DISTANCE_CODES) {
            throw GiveUp{};
        }
        static constexpr std::array<std::uint8_t, CODE_LENGTH_SYMBOLS> ORDER = {
            16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
        std::array<std::uint8_t, CODE_LENGTH_SYMBOLS> code_lengths{};
        for (unsigned i = 0; i < code_length_count; ++i) {
            code_lengths[ORDER[i]] = static_cast<std::uint8_t>(in_.take(3));
        }
        build_or_refuse(tables_.code_lengths, code_lengths.data(), CODE_LENGTH_SYMBOLS,
                        Alphabet::CODE_LENGTHS);

        const unsigned total = literal_count + distance_count;
        std::array<std::uint8_t, MAX_LITERAL_CODES + MAX_DISTANCE_CODES> lengths{};
        const auto code_length_table = tables_.code_lengths.view();
        unsigned have = 0;
        while (have < total) {
            in_.refill();
            const std::uint32_t e = code_length_table.lookup(in_.bits());
            in_.consume(entry_bits(e));
            const unsigned symbol = entry_value(e);
            if (symbol < 16) {
                lengths[have++] = static_cast<std::uint8_t>(symbol);
                continue;
            }
            std::uint8_t repeated = 0;
            unsigned copies = 0;
            if (symbol == 16) {
                if (have == 0) {
                    throw GiveUp{};
                }
                repeated = lengths[have - 1];
                copies = 3 + in_.take(2);
            } else if (symbol == 17) {
                copies = 3 + in_.take(3);
            } else {
                copies = 11 + in_.take(7);
            }
            if (copies > total - have) {
                throw GiveUp{};
            }
            std::fill_n(lengths.begin() + have, copies, repeated);
            have += copies;
        }
        if (lengths[256] == 0) {
            throw GiveUp{};
        }
        build_or_refuse(tables_.literals, lengths.data(), literal_count, Alphabet::LITERAL_LENGTH);
        build_or_refuse(tables_.distances, lengths.data() + literal_count, distance_count,
                        Alphabet::DISTANCE);
    }

    template <unsigned ROOT_BITS>
    static void build_or_refuse(CodeTable<ROOT_BITS>& table, const std::uint8_t* lengths,
                                unsigned count, Alphabet alphabet) {
        if (!table.build(lengths, count, alphabet)) {
            throw GiveUp{};
        }
    }

    void compressed_block(const CodeTable<LITERAL_ROOT_BITS>& literals,
                          const CodeTable<DISTANCE_ROOT_BITS>& distances) {
        produced_ = inflate_codes(in_, literals.view(), distances.view(), out_, produced_);
    }

    BitInput in_;
    std::span<std::uint8_t> out_;
    std::size_t produced_ = 0;
    FastInflater::Tables& tables_;
};

}  // namespace

FastInflater::FastInflater() : tables_(std::make_unique<Tables>()) {}
FastInflater::~FastInflater() = default;

std::optional<std::size_t> FastInflater::inflate(ByteView payload, std::span<std::uint8_t> out) {
    try {
        return Inflation(payload, out, *tables_).run();
    } catch (const GiveUp&) {
        return std::nullopt;
    }
}

std::optional<std::uint32_t> FastInflater::output_adler(ByteView payload,
                                                        std::span<std::uint8_t> out) {
    try {
        Inflation inflation(payload, out, *tables_);
        inflation.decode_to_trailer();
        return inflation.output_adler();
    } catch (const GiveUp&) {
        return std::nullopt;
    }
}

}  // namespace zuv

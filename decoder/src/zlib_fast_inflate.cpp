// The inflater decodes with zlib's own rules and gives up at the first
// thing out of the ordinary. The rules, as zlib's inflate applies them:
// - header: a multiple of 31, method 8, window of at most 32 KiB, no preset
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
#include "zlib_fast_inflate.h"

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

// The payload's bits, next bit lowest. Bits above `count_` are zero or the
// payload's own next bits, which a later refill ORs in again unchanged.
class BitInput {
  public:
    explicit BitInput(ByteView in) : in_(in) {}

    // Holds at least 56 bits afterwards: one literal/length code with its
    // extra bits and one distance code with its extra bits (48 at most).
    void refill() {
        if (in_.size() - next_ >= 8) {
            bits_ |= load_le64(in_.data() + next_) << count_;
            next_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        refill_near_end();
    }

    [[nodiscard]] std::uint64_t bits() const { return bits_; }
    void consume(unsigned n) {
        bits_ >>= n;
        count_ -= n;
    }
    // Reads `n` bits (n <= 32) and consumes them.
    std::uint32_t take(unsigned n) {
        refill();
        const auto value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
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

// A decoding table entry: bits 0-7 the bits to consume, bits 8-10 the kind,
// bits 11-15 the count of extra bits (or of a subtable's index bits), bits
// 16-31 the base value (or the subtable's offset).
enum Kind : std::uint32_t { LITERAL, LENGTH, END_OF_BLOCK, DISTANCE, SUBTABLE, INVALID };

constexpr std::uint32_t entry(std::uint32_t bits, Kind kind, std::uint32_t extra,
                              std::uint32_t base) {
    return bits | (kind << 8) | (extra << 11) | (base << 16);
}
constexpr unsigned entry_bits(std::uint32_t e) { return e & 0xFF; }
constexpr Kind entry_kind(std::uint32_t e) { return static_cast<Kind>((e >> 8) & 7); }
constexpr unsigned entry_extra(std::uint32_t e) { return (e >> 11) & 31; }
constexpr std::uint32_t entry_base(std::uint32_t e) { return e >> 16; }

constexpr std::uint32_t INVALID_ENTRY = entry(0, INVALID, 0, 0);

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

enum class Alphabet { CODE_LENGTHS, LITERAL_LENGTH, DISTANCE };

// What a symbol of `alphabet` means, with `bits` to consume for its code.
// Symbols outside the alphabet (fixed blocks define 286, 287, 30 and 31)
// are invalid.
std::uint32_t symbol_entry(Alphabet alphabet, unsigned symbol, unsigned bits) {
    switch (alphabet) {
        case Alphabet::CODE_LENGTHS:
            return entry(bits, LITERAL, 0, symbol);
        case Alphabet::LITERAL_LENGTH:
            if (symbol < 256) {
                return entry(bits, LITERAL, 0, symbol);
            }
            if (symbol == 256) {
                return entry(bits, END_OF_BLOCK, 0, 0);
            }
            if (symbol - 257 < LENGTH_BASE.size()) {
                return entry(bits, LENGTH, LENGTH_EXTRA[symbol - 257], LENGTH_BASE[symbol - 257]);
            }
            return entry(bits, INVALID, 0, 0);
        case Alphabet::DISTANCE:
            if (symbol < DISTANCE_BASE.size()) {
                return entry(bits, DISTANCE, DISTANCE_EXTRA[symbol], DISTANCE_BASE[symbol]);
            }
            return entry(bits, INVALID, 0, 0);
    }
    return INVALID_ENTRY;
}

unsigned reverse_bits(unsigned code, unsigned length) {
    unsigned reversed = 0;
    for (unsigned i = 0; i < length; ++i) {
        reversed = (reversed << 1) | ((code >> i) & 1U);
    }
    return reversed;
}

// Where a built table is read from while one block is decoded.
struct DecodeTable {
    const std::uint32_t* entries;
    unsigned root_bits;

    // Decodes one symbol from `in`, which holds enough bits, and returns its
    // entry with the code's bits consumed.
    std::uint32_t decode(BitInput& in) const {
        std::uint32_t e = entries[in.bits() & ((1U << root_bits) - 1)];
        if (entry_kind(e) == SUBTABLE) {
            in.consume(root_bits);
            e = entries[entry_base(e) + (in.bits() & ((1U << entry_extra(e)) - 1))];
        }
        in.consume(entry_bits(e));
        return e;
    }
};

// A two-level decoding table for one prefix code: `root_bits` index the
// first level; longer codes go on in subtables of a fixed size.
class CodeTable {
  public:
    explicit CodeTable(unsigned root_bits) : root_bits_(root_bits) {}

    // Builds the table for `lengths` (one per symbol). False when zlib
    // refuses the lengths: an over-subscribed code, or an incomplete one
    // other than what `allow_incomplete` lets through (one code of one bit
    // and, for distances, no code at all).
    bool build(const std::uint8_t* lengths, unsigned count, Alphabet alphabet);

    [[nodiscard]] DecodeTable view() const { return {table_.data(), root_bits_}; }

  private:
    [[nodiscard]] std::uint32_t root_mask() const { return (1U << root_bits_) - 1; }

    unsigned root_bits_;
    std::vector<std::uint32_t> table_;
};

bool CodeTable::build(const std::uint8_t* lengths, unsigned count, Alphabet alphabet) {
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
    }

    // Canonical codes: the first code of each length.
    std::array<unsigned, MAX_CODE_BITS + 1> next_code{};
    for (unsigned len = 2; len <= MAX_CODE_BITS; ++len) {
        next_code[len] = (next_code[len - 1] + per_length[len - 1]) << 1;
    }

    const unsigned sub_bits = longest > root_bits_ ? longest - root_bits_ : 0;
    table_.assign(std::size_t{1} << root_bits_, INVALID_ENTRY);
    for (unsigned s = 0; s < count; ++s) {
        const unsigned len = lengths[s];
        if (len == 0) {
            continue;
        }
        const unsigned code = reverse_bits(next_code[len]++, len);
        if (len <= root_bits_) {
            const std::uint32_t e = symbol_entry(alphabet, s, len);
            for (unsigned i = code; i < (1U << root_bits_); i += 1U << len) {
                table_[i] = e;
            }
            continue;
        }
        const unsigned root = code & root_mask();
        if (entry_kind(table_[root]) != SUBTABLE) {
            table_[root] = entry(0, SUBTABLE, sub_bits, static_cast<std::uint32_t>(table_.size()));
            table_.resize(table_.size() + (std::size_t{1} << sub_bits), INVALID_ENTRY);
        }
        const std::uint32_t e = symbol_entry(alphabet, s, len - root_bits_);
        const std::size_t sub = entry_base(table_[root]);
        for (unsigned i = code >> root_bits_; i < (1U << sub_bits); i += 1U << (len - root_bits_)) {
            table_[sub + i] = e;
        }
    }
    return true;
}

constexpr std::size_t WORD = 8;

// Copies in words where the source lies a word or more behind and the output
// has room for the last word's overhang; byte by byte otherwise, which
// repeats short patterns as deflate means them to be.
void copy_match(std::uint8_t* to, std::size_t distance, std::size_t length, std::size_t room) {
    const std::uint8_t* from = to - distance;
    if (distance >= WORD && room >= length + WORD) {
        for (std::size_t i = 0; i < length; i += WORD) {
            std::memcpy(to + i, from + i, WORD);
        }
        return;
    }
    for (std::size_t i = 0; i < length; ++i) {
        to[i] = from[i];
    }
}

// Extra bits already in the buffer after one refill.
std::uint32_t take_buffered(BitInput& in, unsigned n) {
    const auto value = static_cast<std::uint32_t>(in.bits() & ((std::uint64_t{1} << n) - 1));
    in.consume(n);
    return value;
}

// Decodes the codes of one block up to its end-of-block code into `out`,
// which holds `produced` bytes already; returns the new count. Works on local
// copies of the input and the output position: stores through the output
// (bytes may alias anything) would otherwise send them back to memory on
// every symbol.
std::size_t inflate_codes(BitInput& input, DecodeTable literals, DecodeTable distances,
                          std::span<std::uint8_t> out, std::size_t produced) {
    BitInput in = input;
    std::uint8_t* const begin = out.data();
    std::uint8_t* const end = begin + out.size();
    std::uint8_t* at = begin + produced;
    for (;;) {
        in.refill();
        std::uint32_t symbol = literals.decode(in);
        // Up to three literals per refill: 56 bits hold three codes.
        for (int more = 2; entry_kind(symbol) == LITERAL; --more) {
            if (at == end) {
                throw GiveUp{};
            }
            *at++ = static_cast<std::uint8_t>(entry_base(symbol));
            if (more == 0) {
                break;
            }
            symbol = literals.decode(in);
        }
        const Kind kind = entry_kind(symbol);
        if (kind != LENGTH) {
            if (kind == LITERAL) {
                continue;
            }
            if (kind == END_OF_BLOCK) {
                break;
            }
            throw GiveUp{};
        }
        in.refill();  // for the length's extra bits and the distance
        const std::uint32_t length = entry_base(symbol) + take_buffered(in, entry_extra(symbol));
        const std::uint32_t distance_symbol = distances.decode(in);
        if (entry_kind(distance_symbol) != DISTANCE) {
            throw GiveUp{};
        }
        const std::uint32_t distance =
            entry_base(distance_symbol) + take_buffered(in, entry_extra(distance_symbol));
        const auto room = static_cast<std::size_t>(end - at);
        if (distance > static_cast<std::size_t>(at - begin) || length > room) {
            throw GiveUp{};
        }
        copy_match(at, distance, length, room);
        at += length;
    }
    input = in;
    return static_cast<std::size_t>(at - begin);
}

constexpr unsigned LITERAL_ROOT_BITS = 10;
constexpr unsigned DISTANCE_ROOT_BITS = 8;
constexpr unsigned MAX_LITERAL_CODES = 286;
constexpr unsigned MAX_DISTANCE_CODES = 30;

}  // namespace

// Kept from stream to stream, so that tables are allocated once per thread.
struct FastInflater::Tables {
    CodeTable code_lengths{7};
    CodeTable literals{LITERAL_ROOT_BITS};
    CodeTable distances{DISTANCE_ROOT_BITS};
};

namespace {

class Inflation {
  public:
    Inflation(ByteView comp, std::span<std::uint8_t> out, FastInflater::Tables& tables)
        : in_(comp),
          out_(out),
          code_lengths_(tables.code_lengths),
          literals_(tables.literals),
          distances_(tables.distances) {}

    std::size_t run() {
        check_header();
        bool last = false;
        while (!last) {
            last = in_.take(1) != 0;
            switch (in_.take(2)) {
                case 0:
                    stored_block();
                    break;
                case 1:
                    fixed_tables();
                    compressed_block();
                    break;
                case 2:
                    dynamic_tables();
                    compressed_block();
                    break;
                default:
                    throw GiveUp{};
            }
        }
        const std::uint8_t* trailer = in_.bytes().data() + in_.skip_bytes(4);
        const std::uint32_t expected = (std::uint32_t{trailer[0]} << 24) |
                                       (std::uint32_t{trailer[1]} << 16) |
                                       (std::uint32_t{trailer[2]} << 8) | trailer[3];
        if (libdeflate_adler32(1, out_.data(), produced_) != expected) {
            throw GiveUp{};
        }
        return produced_;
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

    void fixed_tables() {
        std::array<std::uint8_t, 288 + 32> lengths{};
        std::fill_n(lengths.begin(), 144, 8);
        std::fill_n(lengths.begin() + 144, 112, 9);
        std::fill_n(lengths.begin() + 256, 24, 7);
        std::fill_n(lengths.begin() + 280, 8, 8);
        std::fill_n(lengths.begin() + 288, 32, 5);
        build_or_refuse(literals_, lengths.data(), 288, Alphabet::LITERAL_LENGTH);
        build_or_refuse(distances_, lengths.data() + 288, 32, Alphabet::DISTANCE);
    }

    void dynamic_tables() {
        const unsigned literal_count = in_.take(5) + 257;
        const unsigned distance_count = in_.take(5) + 1;
        const unsigned code_length_count = in_.take(4) + 4;
        if (literal_count > MAX_LITERAL_CODES || distance_count > MAX_DISTANCE_CODES) {
            throw GiveUp{};
        }
        static constexpr std::array<std::uint8_t, 19> ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                               11, 4,  12, 3, 13, 2, 14, 1, 15};
        std::array<std::uint8_t, 19> code_lengths{};
        for (unsigned i = 0; i < code_length_count; ++i) {
            code_lengths[ORDER[i]] = static_cast<std::uint8_t>(in_.take(3));
        }
        build_or_refuse(code_lengths_, code_lengths.data(), 19, Alphabet::CODE_LENGTHS);

        const unsigned total = literal_count + distance_count;
        std::array<std::uint8_t, MAX_LITERAL_CODES + MAX_DISTANCE_CODES> lengths{};
        unsigned have = 0;
        while (have < total) {
            in_.refill();
            const unsigned symbol = entry_base(code_lengths_.view().decode(in_));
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
        build_or_refuse(literals_, lengths.data(), literal_count, Alphabet::LITERAL_LENGTH);
        build_or_refuse(distances_, lengths.data() + literal_count, distance_count,
                        Alphabet::DISTANCE);
    }

    static void build_or_refuse(CodeTable& table, const std::uint8_t* lengths, unsigned count,
                                Alphabet alphabet) {
        if (!table.build(lengths, count, alphabet)) {
            throw GiveUp{};
        }
    }

    void compressed_block() {
        produced_ = inflate_codes(in_, literals_.view(), distances_.view(), out_, produced_);
    }

    BitInput in_;
    std::span<std::uint8_t> out_;
    std::size_t produced_ = 0;
    CodeTable& code_lengths_;
    CodeTable& literals_;
    CodeTable& distances_;
};

}  // namespace

FastInflater::FastInflater() : tables_(std::make_unique<Tables>()) {}
FastInflater::~FastInflater() = default;

std::optional<std::size_t> FastInflater::inflate(ByteView comp, std::span<std::uint8_t> out) {
    try {
        return Inflation(comp, out, *tables_).run();
    } catch (const GiveUp&) {
        return std::nullopt;
    }
}

}  // namespace zuv

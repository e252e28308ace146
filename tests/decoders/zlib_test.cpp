// Patterns 3 and 7: one zlib stream, trailing bytes ignored, every malformed
// stream refused with a text that says what is wrong, and exactly the streams
// stock zlib refuses refused, including those a lenient inflater would take.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "decoders/zlib_fast_inflate.h"
#include "run/restore.h"
#include "zlib_verdict.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::bytes_of;
using test::concat;
using test::zlib_compress;

using Result = test::ZlibVerdict;

// Decodes held whole (the fast inflater's path), or streamed through a
// window small enough that every test stream is handed on (zlib's path).
Result inflate_chunk(const Bytes& payload, bool streamed = false) {
    return test::zlib_verdict(payload, streamed ? 256 : 0);
}

// The size of 3 MiB takes the plain text far past one buffer's worth, and both ways of decoding
// must give the same bytes. A decoder that treated the payload as a chain of streams, the way gzip
// members are chained, would fail on the payload with a second stream behind the first.
TEST(Zlib, DecodesOneStreamAndIgnoresWhatFollows) {
    const Bytes plain = test::code_like_bytes(3 << 20, 7);  // several output growth steps
    const Bytes stream = zlib_compress(plain, 9);
    for (const bool streamed : {false, true}) {
        EXPECT_EQ(inflate_chunk(stream, streamed).output, plain);
        EXPECT_EQ(inflate_chunk(concat({stream, bytes_of("trailing bytes")}), streamed).output,
                  plain);
        EXPECT_EQ(
            inflate_chunk(concat({stream, zlib_compress(bytes_of("second"))}), streamed).output,
            plain);
        // Compressing nothing still gives a full stream with header, empty block and trailer, so
        // the verdict must be no bytes and no error, unlike that of a payload of zero bytes.
        EXPECT_EQ(inflate_chunk(zlib_compress({}), streamed), Result{});
    }
}

// Calls the decoder through the pattern table with a buffer that already holds bytes. The decoder
// has to append, because writing from the start of the buffer would lose the prefix.
TEST(Zlib, KeepsTheOutputAlreadyInTheBuffer) {
    MemoryLimit memory(default_memory_limit());
    DecoderContext ctx(memory, true);
    DecodeBuffer out(test::UNBOUNDED_WINDOW);
    out.append(bytes_of("before|"));
    PATTERN_DECODERS[7].decode(zlib_compress(bytes_of("after")), out, ctx);
    EXPECT_TRUE(std::ranges::equal(out.view(), bytes_of("before|after")));
}

TEST(Zlib, RefusesMalformedStreams) {
    const Bytes stream = zlib_compress(bytes_of("some text that compresses, some text"));
    // The trailer holds the Adler-32 highest byte first, so this changes the lowest bit of the
    // checksum and leaves the deflate data intact. The fault can only show after everything has
    // been decoded.
    Bytes bad_adler = stream;
    bad_adler[bad_adler.size() - 1] ^= 0x01;
    Bytes bad_check = stream;
    bad_check[1] ^= 1;  // header check bits no longer a multiple of 31
    // A valid header asking for a 64 KiB history: CINFO 8.
    const Bytes big_history = {0x88, 0x1C, 0x03, 0x00};
    // FDICT set, with a valid check.
    const Bytes preset_dict = {0x78, 0xBB, 0x00, 0x00, 0x00, 0x01};
    struct Case {
        const char* name;
        Bytes payload;
        std::string error;
    };
    // The two hand-made headers pass the check on purpose: 0x881C is 34844 = 31 * 1124 and 0x78BB
    // is 30907 = 31 * 997. Only the field under test can therefore cause the refusal. An empty
    // payload has a text of its own, while a payload cut after its first byte or later counts as
    // truncated.
    const std::vector<Case> cases = {
        {"empty", {}, "zlib stream is empty"},
        {"header only", Bytes(stream.begin(), stream.begin() + 2), "zlib stream is truncated"},
        {"no trailer", Bytes(stream.begin(), stream.end() - 4), "zlib stream is truncated"},
        {"bad adler", bad_adler, "zlib stream is corrupt: incorrect data check"},
        {"bad header", bad_check, "zlib stream is corrupt: incorrect header check"},
        {"history", big_history, "zlib stream is corrupt: invalid window size"},
        {"dictionary", preset_dict, "zlib stream needs a preset dictionary"},
    };
    for (const Case& c : cases) {
        for (const bool streamed : {false, true}) {
            EXPECT_EQ(inflate_chunk(c.payload, streamed).error, c.error) << c.name;
        }
    }
}

// Starts at length 1 because the empty payload is refused with another text, and stops one byte
// short of the whole stream. The cuts fall in the header, in the codes and inside the four trailer
// bytes, and all must read as truncation, not corruption.
TEST(Zlib, EveryTruncationFails) {
    const Bytes stream = zlib_compress(test::code_like_bytes(5000, 3));
    for (std::size_t len = 1; len < stream.size(); ++len) {
        EXPECT_EQ(inflate_chunk(Bytes(stream.begin(), stream.begin() + len)).error,
                  "zlib stream is truncated")
            << len;
    }
}

// Deflate data written by hand, for the constructs no encoder emits.
class BitWriter {
  public:
    // `count` bits of `value`, lowest first: header fields and extra bits.
    BitWriter& bits(std::uint32_t value, unsigned count) {
        // For example, bits(1, 2) writes a 1 and then a 0.
        for (unsigned i = 0; i < count; ++i) {
            put((value >> i) & 1U);
        }
        return *this;
    }
    // A prefix code, highest bit first, as deflate packs codes.
    BitWriter& code(std::uint32_t code, unsigned length) {
        // Counts down from length - 1 to 0. Testing before the decrement keeps the unsigned index
        // from wrapping, and a length of 0 writes nothing. For example, code(1, 5) writes 0, 0, 0,
        // 0, 1.
        for (unsigned i = length; i-- > 0;) {
            put((code >> i) & 1U);
        }
        return *this;
    }
    // Moves to the next byte boundary, as the length fields of a stored block require. After the 3
    // header bits, used_ goes from 3 to (3 + 7) / 8 * 8 = 8, and a position already on a boundary
    // stays put. The skipped bits are zero because put() adds each byte as 0.
    BitWriter& align() {
        used_ = (used_ + 7) / 8 * 8;
        return *this;
    }
    // A last byte that is only partly used has zeros in its upper bits, so whatever is appended to
    // a copy starts on a byte boundary.
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

  private:
    // Fills each byte from its lowest bit up, adding a new byte just when the position is on a
    // boundary. That keeps bytes_ at used_ / 8 rounded up, which back() relies on. Writing 1, 1, 0
    // gives 0x03.
    void put(unsigned bit) {
        if (used_ % 8 == 0) {
            bytes_.push_back(0);
        }
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bit << (used_ % 8)));
        ++used_;
    }

    Bytes bytes_;
    // Position in bits, counting the ones align() skipped.
    std::size_t used_ = 0;
};

// The canonical code deflate gives each symbol of `lengths`.
struct PrefixCode {
    // Indexed by symbol, where 0 means the symbol has no code. It must stay declared before codes,
    // whose initializer reads its size after the argument has been moved away.
    std::vector<unsigned> lengths;
    std::vector<std::uint32_t> codes;

    // Does not check that the lengths form a complete code, which is what lets the tests describe
    // incomplete ones. Lengths may be at most 16, the last index of the two tables.
    explicit PrefixCode(std::vector<unsigned> of) : lengths(std::move(of)), codes(lengths.size()) {
        std::vector<std::uint32_t> first(17, 0);
        std::vector<unsigned> count(17, 0);
        for (const unsigned len : lengths) {
            ++count[len];
        }
        // Symbols without a code must not take up code space, or first[1] would no longer start at
        // 0.
        count[0] = 0;
        for (unsigned len = 1; len <= 16; ++len) {
            // The first code of a length is the one after the last shorter code, with a zero bit
            // appended. With one symbol of length 1 and two of length 2, first[1] is 0 and
            // first[2] is (0 + 1) << 1 = 2, so the codes are 0, 10 and 11.
            first[len] = (first[len - 1] + count[len - 1]) << 1;
        }
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            if (lengths[s] != 0) {
                // Symbols of equal length take consecutive codes in symbol order, so the loop has
                // to run upwards.
                codes[s] = first[lengths[s]]++;
            }
        }
    }
    // Writes no bits at all for a symbol whose length is 0.
    void write(BitWriter& w, unsigned symbol) const { w.code(codes[symbol], lengths[symbol]); }
};

// Lengths with the given symbols set, all others 0.
std::vector<unsigned> lengths_of(std::size_t count,
                                 const std::vector<std::pair<unsigned, unsigned>>& set) {
    std::vector<unsigned> lengths(count, 0);
    for (const auto& [symbol, length] : set) {
        lengths[symbol] = length;
    }
    return lengths;
}

constexpr unsigned END_OF_BLOCK = 256;
// Length symbol 257 takes no extra bits, so the distance code follows it directly.
constexpr unsigned LENGTH_3 = 257;

// A final dynamic block's header: the 5-bit counts as written (out of range
// on purpose in some cases), a code-length code of `precode` lengths (by
// symbol) and its symbols, each a (symbol, extra bits) pair.
BitWriter dynamic_header(unsigned hlit, unsigned hdist, const std::vector<unsigned>& precode,
                         const std::vector<std::pair<unsigned, unsigned>>& symbols) {
    // The order in which deflate sends the lengths of the code-length code. The precode argument
    // is indexed by symbol, so it is reordered here.
    static constexpr std::array<unsigned, 19> ORDER = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};
    BitWriter w;
    // Final block, type 2. The fields hold counts less their minimum: hlit + 257 literal/length
    // codes, hdist + 1 distance codes, and 19 code-length codes, so that no length in ORDER is
    // left out.
    w.bits(1, 1).bits(2, 2).bits(hlit, 5).bits(hdist, 5).bits(19 - 4, 4);
    for (const unsigned symbol : ORDER) {
        w.bits(precode[symbol], 3);
    }
    const PrefixCode code(precode);
    for (const auto& [symbol, extra] : symbols) {
        code.write(w, symbol);
        // Symbols 16, 17 and 18 are repeats, and the extra value is the raw field, not the repeat
        // count. For example, symbol 18 with 127 stands for 11 + 127 = 138 zeros.
        if (symbol >= 16) {
            w.bits(extra, symbol == 16 ? 2 : symbol == 17 ? 3 : 7);
        }
    }
    return w;
}

// The same with every length stated on its own (a 4-bit code for each of 0
// to 15), for the literal/length and distance codes given.
BitWriter dynamic_header(const PrefixCode& literals, const PrefixCode& distances) {
    // Deflate sends both sets of lengths as one sequence, literal/length first, and the counts in
    // the header tell where the second begins.
    std::vector<std::pair<unsigned, unsigned>> symbols;
    for (const auto* code : {&literals, &distances}) {
        for (const unsigned len : code->lengths) {
            symbols.emplace_back(len, 0);
        }
    }
    // The literal/length code needs at least 257 entries and the distance code at least one, or
    // these subtractions wrap. Sixteen codes of 4 bits fill the code space exactly, so the
    // code-length code is complete and a fault can only lie in the codes it describes.
    return dynamic_header(static_cast<unsigned>(literals.lengths.size() - 257),
                          static_cast<unsigned>(distances.lengths.size() - 1),
                          lengths_of(19, {{0, 4},
                                          {1, 4},
                                          {2, 4},
                                          {3, 4},
                                          {4, 4},
                                          {5, 4},
                                          {6, 4},
                                          {7, 4},
                                          {8, 4},
                                          {9, 4},
                                          {10, 4},
                                          {11, 4},
                                          {12, 4},
                                          {13, 4},
                                          {14, 4},
                                          {15, 4}}),
                          symbols);
}

// A final fixed block's header.
BitWriter fixed_header() {
    BitWriter w;
    w.bits(1, 1).bits(1, 2);
    return w;
}

// Writes a symbol in deflate's fixed code. For example, 'a' (97) is 0x30 + 97 = 0x91 in 8 bits,
// and the end of the block is seven zero bits. Symbols 286 and 287 get the codes 0xC6 and 0xC7
// although they stand for no length. Extra bits are not written, so a length symbol that has them
// would need them added by the caller.
void fixed_literal_length(BitWriter& w, unsigned symbol) {
    if (symbol < 144) {
        w.code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        w.code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        w.code(symbol - 256, 7);
    } else {
        w.code(0xC0 + symbol - 280, 8);
    }
}

// The deflate data as a zlib stream whose Adler-32 is that of `output`: what
// an inflater that let the fault pass would produce, so only the rule stops
// it.
Bytes zlib_stream(const BitWriter& deflate, const Bytes& output) {
    // The inner call gives Adler-32's starting value, 1, which is also the checksum of an empty
    // output.
    const uLong adler =
        adler32(adler32(0, nullptr, 0), output.data(), static_cast<uInt>(output.size()));
    // 0x7801 is 30721 = 31 * 991, so the header passes its check. The deflate bytes end on a whole
    // byte, where the trailer has to start.
    Bytes stream = concat({{0x78, 0x01}, deflate.bytes()});
    for (const int shift : {24, 16, 8, 0}) {
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return stream;
}

// A literal 'a', then a match of length 3 whose distance code is written by
// `distance`, then the end of the block, in a dynamic block with these
// distance lengths.
Bytes a_then_match(const std::vector<unsigned>& distance_lengths,
                   const std::function<void(BitWriter&, const PrefixCode&)>& distance) {
    // Lengths 1, 2 and 2 make a complete code: LENGTH_3 is 0, 'a' is 10 and the end of the block
    // is 11. The literal side is thus valid, and the outcome depends on the distance side alone.
    const PrefixCode literals(lengths_of(258, {{'a', 2}, {END_OF_BLOCK, 2}, {LENGTH_3, 1}}));
    const PrefixCode distances(distance_lengths);
    BitWriter w = dynamic_header(literals, distances);
    literals.write(w, 'a');
    literals.write(w, LENGTH_3);
    distance(w, distances);
    literals.write(w, END_OF_BLOCK);
    // One 'a' and a match of 3 at distance 1 make four bytes.
    return zlib_stream(w, bytes_of("aaaa"));
}

struct HandBuiltCase {
    // Only a pointer is kept, so names have to be string literals or otherwise outlive the case.
    const char* name;
    Bytes payload;
    std::string error;  // empty: accepted
    // Refused cases leave this out, which makes the test also check that a refusal hands back no
    // bytes.
    Bytes output{};
};

// Each case breaks one rule and expects the text for that rule, so a refusal for some other reason
// fails the test too.
std::vector<HandBuiltCase> refused_by_stock_zlib() {
    const std::string corrupt = "zlib stream is corrupt: ";
    std::vector<HandBuiltCase> cases;

    BitWriter fixed_286 = fixed_header();
    fixed_literal_length(fixed_286, 'a');
    fixed_literal_length(fixed_286, 286);
    fixed_literal_length(fixed_286, END_OF_BLOCK);
    cases.push_back({"fixed literal/length symbol 286", zlib_stream(fixed_286, bytes_of("a")),
                     corrupt + "invalid literal/length code"});

    BitWriter fixed_287 = fixed_header();
    fixed_literal_length(fixed_287, 287);
    cases.push_back({"fixed literal/length symbol 287", zlib_stream(fixed_287, {}),
                     corrupt + "invalid literal/length code"});

    // Fixed distance codes are 5 bits long and so have 32 patterns, but only 0 to 29 stand for a
    // distance.
    for (const unsigned symbol : {30U, 31U}) {
        BitWriter w = fixed_header();
        fixed_literal_length(w, 'a');
        fixed_literal_length(w, LENGTH_3);
        w.code(symbol, 5);
        fixed_literal_length(w, END_OF_BLOCK);
        cases.push_back({symbol == 30 ? "fixed distance symbol 30" : "fixed distance symbol 31",
                         zlib_stream(w, bytes_of("aaaa")), corrupt + "invalid distance code"});
    }

    // Two codes of one bit are complete, so in the next two cases only the counts are wrong: 30 +
    // 257 = 287 where 286 is the most, and 30 + 1 = 31 where 30 is the most. No lengths need to
    // follow, as the counts are refused first.
    const std::vector<unsigned> zero_or_one = lengths_of(19, {{0, 1}, {1, 1}});
    cases.push_back({"287 literal/length codes",
                     zlib_stream(dynamic_header(30, 0, zero_or_one, {}), {}),
                     corrupt + "too many length or distance symbols"});
    cases.push_back({"31 distance codes", zlib_stream(dynamic_header(0, 30, zero_or_one, {}), {}),
                     corrupt + "too many length or distance symbols"});

    // The header announces 257 + 1 = 258 lengths, but two repeats of 138 zeros make 276.
    cases.push_back(
        {"repeat past the last length",
         zlib_stream(
             dynamic_header(0, 0, lengths_of(19, {{0, 1}, {18, 1}}), {{18, 127}, {18, 127}}), {}),
         corrupt + "invalid bit length repeat"});
    // Symbol 16 copies the previous length, and here there is none.
    cases.push_back(
        {"repeat before any length",
         zlib_stream(dynamic_header(0, 0, lengths_of(19, {{0, 1}, {16, 1}}), {{16, 0}}), {}),
         corrupt + "invalid bit length repeat"});
    // A lone one-bit code is tolerated for literals and distances but not for the code-length
    // code. All 258 lengths are still supplied, so the stream is not simply short of data.
    cases.push_back({"code-length code of one code",
                     zlib_stream(dynamic_header(0, 0, lengths_of(19, {{1, 1}}),
                                                std::vector(258, std::pair{1U, 0U})),
                                 {}),
                     corrupt + "invalid code lengths set"});

    // A single one-bit distance code is allowed although incomplete, so the cases using it can
    // fail only on their literal/length side.
    const PrefixCode one_distance(lengths_of(1, {{0, 1}}));
    cases.push_back(
        {"no end-of-block code",
         zlib_stream(
             dynamic_header(PrefixCode(lengths_of(257, {{'a', 1}, {'b', 1}})), one_distance), {}),
         corrupt + "invalid code -- missing end-of-block"});
    // Two codes of 2 bits cover half of the code space. Incomplete codes are let through only when
    // they consist of a single one-bit code.
    cases.push_back(
        {"incomplete literal/length code",
         zlib_stream(dynamic_header(PrefixCode(lengths_of(257, {{'a', 2}, {END_OF_BLOCK, 2}})),
                                    one_distance),
                     {}),
         corrupt + "invalid literal/lengths set"});
    cases.push_back(
        {"incomplete distance code",
         zlib_stream(dynamic_header(PrefixCode(lengths_of(257, {{END_OF_BLOCK, 1}, {'a', 1}})),
                                    PrefixCode(lengths_of(2, {{0, 2}, {1, 2}}))),
                     {}),
         corrupt + "invalid distances set"});

    // One code of one bit leaves the other one-bit pattern unused.
    BitWriter only_end =
        dynamic_header(PrefixCode(lengths_of(257, {{END_OF_BLOCK, 1}})), one_distance);
    // The only code in use is 0, so a 1 bit matches no symbol.
    only_end.code(1, 1);
    cases.push_back({"unused code of a one-code literal/length tree", zlib_stream(only_end, {}),
                     corrupt + "invalid literal/length code"});
    cases.push_back({"unused code of a one-code distance tree",
                     a_then_match({1}, [](BitWriter& w, const PrefixCode&) { w.code(1, 1); }),
                     corrupt + "invalid distance code"});
    // A block may come without any distance code as long as no match needs one. Here a match does,
    // so whatever bit follows it is invalid.
    cases.push_back({"distance from an empty distance code",
                     a_then_match({0}, [](BitWriter& w, const PrefixCode&) { w.code(0, 1); }),
                     corrupt + "invalid distance code"});

    // One byte has been written when the match asks for distance 2, so its source would begin
    // before the output.
    BitWriter too_far = fixed_header();
    fixed_literal_length(too_far, 'a');
    fixed_literal_length(too_far, LENGTH_3);
    too_far.code(1, 5);  // distance 2
    fixed_literal_length(too_far, END_OF_BLOCK);
    cases.push_back({"distance before the first byte", zlib_stream(too_far, bytes_of("aaaa")),
                     corrupt + "invalid distance too far back"});

    BitWriter stored;
    // The second field must be the complement of the first, which for length 1 is 0xFFFE.
    stored.bits(1, 1).bits(0, 2).align().bits(1, 16).bits(0x0000, 16).bits('a', 8);
    cases.push_back({"stored lengths that do not match", zlib_stream(stored, bytes_of("a")),
                     corrupt + "invalid stored block lengths"});
    BitWriter type_3;
    type_3.bits(1, 1).bits(3, 2);
    cases.push_back({"block type 3", zlib_stream(type_3, {}), corrupt + "invalid block type"});
    return cases;
}

// The permitted neighbours of the refused cases, there to catch an inflater that is too strict.
std::vector<HandBuiltCase> accepted_by_stock_zlib() {
    std::vector<HandBuiltCase> cases;
    cases.push_back({"the used code of a one-code distance tree",
                     a_then_match({1}, [](BitWriter& w, const PrefixCode& d) { d.write(w, 0); }),
                     "", bytes_of("aaaa")});
    BitWriter no_match = dynamic_header(PrefixCode(lengths_of(257, {{'a', 1}, {END_OF_BLOCK, 1}})),
                                        PrefixCode(lengths_of(1, {})));
    // Symbol 'a' sorts before END_OF_BLOCK and so gets code 0, leaving 1 for the end: two
    // literals, then the end.
    no_match.code(0, 1).code(0, 1).code(1, 1);
    cases.push_back({"an empty distance code never used", zlib_stream(no_match, bytes_of("aa")), "",
                     bytes_of("aa")});
    BitWriter stored;
    // 0xFFFD is the complement of the length 2.
    stored.bits(1, 1).bits(0, 2).align().bits(2, 16).bits(0xFFFD, 16).bits('o', 8).bits('k', 8);
    cases.push_back({"a stored block", zlib_stream(stored, bytes_of("ok")), "", bytes_of("ok")});
    BitWriter far = fixed_header();
    fixed_literal_length(far, 'a');
    fixed_literal_length(far, 'b');
    fixed_literal_length(far, 285);  // length 258
    far.code(1, 5);                  // distance 2
    fixed_literal_length(far, END_OF_BLOCK);
    // Two literals and a match of 258 make 260 bytes. At distance 2 the match soon reads bytes it
    // has itself written, so the pair repeats to the end.
    Bytes ab(260);
    for (std::size_t i = 0; i < ab.size(); ++i) {
        ab[i] = i % 2 == 0 ? 'a' : 'b';
    }
    cases.push_back({"a fixed block with an overlapping match", zlib_stream(far, ab), "", ab});
    return cases;
}

// Runs every hand-built stream through both ways of decoding and compares error and output, then
// gives the accepted ones to the fast inflater directly.
TEST(Zlib, RefusesAndAcceptsExactlyWhatStockZlibDoes) {
    const std::vector<HandBuiltCase> accepted = accepted_by_stock_zlib();
    std::vector<HandBuiltCase> cases = refused_by_stock_zlib();
    cases.insert(cases.end(), accepted.begin(), accepted.end());
    for (const HandBuiltCase& c : cases) {
        for (const bool streamed : {false, true}) {
            const Result r = inflate_chunk(c.payload, streamed);
            EXPECT_EQ(r.error, c.error) << c.name << (streamed ? ", streamed" : "");
            EXPECT_EQ(r.output, c.output) << c.name << (streamed ? ", streamed" : "");
        }
    }
    // zlib would restore them too, so only this tells that the fast
    // inflater took them rather than giving up.
    FastInflater fast;
    // One inflater serves all the streams in turn, so tables left from one block must not affect
    // the next stream.
    for (const HandBuiltCase& c : accepted) {
        // The room is larger than any of these outputs, so the returned count, not the size of the
        // buffer, has to tell how much was produced.
        Bytes space(std::max<std::size_t>(c.output.size(), 64 << 10));
        const std::optional<std::size_t> produced = fast.inflate(c.payload, space);
        // Must be an ASSERT, since the result is dereferenced on the next line and an inflater
        // that gave up returns no value.
        ASSERT_EQ(produced, c.output.size()) << c.name << ": the fast inflater gave up";
        space.resize(*produced);
        EXPECT_EQ(space, c.output) << c.name;
    }
}

// One pattern-3 record: 2000 bytes of 0xFF compressed in a fixed-code block,
// with one bit flipped that turns a length code into symbol 287. A lenient
// inflater restores the very bytes of the original from it.
Bytes flipped_bit_archive() {
    const std::string hex =
        "5a5556000007d00300000026198132706805fb3f0a46c1381805a360148c82210f00afadc89a4fec4a9f6de4"
        "d00409e71f8a14e5eaf9";
    Bytes archive;
    // Takes two digits per byte, so the text needs an even number of them.
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        archive.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return archive;
}

// Checks the whole run, not just the decoder: the error must come out of decode_archive with its
// text unchanged, with one thread or two. The record's 2000 bytes do not fit a window of 256, so
// that setting covers the streamed path.
TEST(Zlib, AFlippedBitThatStockZlibRefusesFailsTheRun) {
    for (const unsigned threads : {1U, 2U}) {
        for (const std::size_t window : {std::size_t{256}, DEFAULT_WINDOW}) {
            // Stays empty if nothing is thrown, so a run that wrongly succeeds fails the
            // comparison as well.
            std::string error;
            try {
                decode_archive(flipped_bit_archive(), [](std::string_view) {},
                               {.threads = threads, .window = window});
            } catch (const Error& e) {
                error = e.what();
            }
            EXPECT_EQ(error, "zlib stream is corrupt: invalid literal/length code")
                << threads << " threads, window " << window;
        }
    }
}

}  // namespace
}  // namespace zuv

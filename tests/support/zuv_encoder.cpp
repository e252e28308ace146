/*
 * Turns plain bytes into the payload form of a chosen pattern and joins such payloads into ZUV
 * archives in memory. encode_payload picks the encoder for a pattern number, chunk pairs its
 * result with the hash of the plain bytes, and build_archive writes the magic, the size and the
 * records in the order given. zlib and liblzma make the stream payloads, while the run and bit
 * codes are produced here. Nothing is kept between calls, and a library encoder that fails ends in
 * an exception, not in partial output.
 */
#include "zuv_encoder.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <stdexcept>
#include <utility>

#include "decoders/prefix_code.h"

namespace zuv::test {
namespace {

// Big-endian: 0x00010203 is appended as 00 01 02 03.
void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Packs bits most significant first; the last byte is padded with zero bits,
// which the pattern-1 decoder reads as an empty zero run.
class BitWriter {
  public:
    // Writes the low `count` bits of `value`, highest first; bits above them are ignored.
    void put(std::uint32_t value, unsigned count) {
        while (count != 0) {
            --count;
            // pending_ needs no clearing after a full byte, since eight more shifts push the old
            // bits out.
            pending_ = static_cast<std::uint8_t>((pending_ << 1) | ((value >> count) & 1U));
            if (++pending_bits_ == 8) {
                bytes_.push_back(pending_);
                pending_bits_ = 0;
            }
        }
    }

    // Ends the writer's use, as the bytes are moved out. With only 110 pending, the last byte
    // becomes 0xC0.
    Bytes finish() {
        if (pending_bits_ != 0) {
            bytes_.push_back(static_cast<std::uint8_t>(pending_ << (8 - pending_bits_)));
        }
        return std::move(bytes_);
    }

  private:
    Bytes bytes_;
    std::uint8_t pending_ = 0;
    unsigned pending_bits_ = 0;
};

// Gives 0 when the byte at `from` is not `value` or `from` is at the end.
std::size_t run_length(ByteView plain, std::size_t from, std::uint8_t value) {
    std::size_t end = from;
    while (end < plain.size() && plain[end] == value) {
        ++end;
    }
    return end - from;
}

// Takes an encoder already set up and finishes it in a single call, so `out` must hold the whole
// stream: half as much again as the input, plus 1024 bytes for headers and tiny inputs.
Bytes finish_lzma(lzma_stream& strm, ByteView plain) {
    Bytes out(plain.size() + plain.size() / 2 + 1024);
    strm.next_in = plain.data();
    strm.avail_in = plain.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    out.resize(out.size() - strm.avail_out);
    // Comes before the check so that the encoder's memory is freed on the throwing path too.
    lzma_end(&strm);
    if (ret != LZMA_STREAM_END) {
        throw std::runtime_error("lzma encoder failed");
    }
    return out;
}

}  // namespace

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes concat(const std::vector<Bytes>& parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

Bytes zlib_compress(ByteView plain, int level) {
    // `size` goes in as the room available and comes back as the length written, hence the resize
    // below.
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, plain.data(), static_cast<uLong>(plain.size()), level) !=
        Z_OK) {
        throw std::runtime_error("zlib encoder failed");
    }
    out.resize(size);
    return out;
}

Bytes xz_compress(ByteView plain, std::uint32_t check) {
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_easy_encoder(&strm, 6, static_cast<lzma_check>(check)) != LZMA_OK) {
        throw std::runtime_error("xz encoder failed");
    }
    return finish_lzma(strm, plain);
}

Bytes lzma_alone_compress(ByteView plain) {
    lzma_options_lzma options;
    lzma_lzma_preset(&options, 6);
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&strm, &options) != LZMA_OK) {
        throw std::runtime_error("lzma encoder failed");
    }
    return finish_lzma(strm, plain);
}

Bytes lzma_declaring(ByteView plain, std::uint32_t dictionary) {
    Bytes stream = lzma_alone_compress(plain);
    // The .lzma header is one properties byte, then the dictionary size in little-endian order:
    // 0x00010000 becomes 00 00 01 00 in bytes 1 to 4.
    for (int i = 0; i < 4; ++i) {
        stream[1 + i] = static_cast<std::uint8_t>(dictionary >> (8 * i));
    }
    return stream;
}

Bytes prefix_code_compress(ByteView plain) {
    constexpr std::size_t MAX_COUNT = 0xFFFF;
    BitWriter bits;
    for (std::size_t i = 0; i < plain.size();) {
        const std::uint8_t byte = plain[i];
        const std::size_t zeros = run_length(plain, i, 0x00);
        const auto* in_table = std::find(LIT_TABLE.begin(), LIT_TABLE.end(), byte);
        if (zeros >= 2) {  // a lone zero is shorter as a table byte
            // The count field caps a run, so 65,536 zeros become one run of 65,535 and a lone
            // zero, which the next pass writes as a single byte.
            const std::size_t count = std::min(zeros, MAX_COUNT);
            bits.put(0b0, 1);
            bits.put(static_cast<std::uint32_t>(count), ZERO_RUN_COUNT_BITS);
            i += count;
        } else if (byte == 0xFF && i + 1 < plain.size() && plain[i + 1] == 0xFF) {
            bits.put(0b110, 3);
            i += 2;
        } else if (in_table != LIT_TABLE.end()) {
            bits.put(0b1110, 4);
            bits.put(static_cast<std::uint32_t>(in_table - LIT_TABLE.begin()), LIT_INDEX_BITS);
            ++i;
        } else {
            bits.put(0b1111, 4);
            bits.put(byte, BYTE_VALUE_BITS);
            ++i;
        }
    }
    return bits.finish();
}

Bytes prefix_code_zero_runs(std::size_t runs) {
    constexpr std::size_t CODE_BITS = 17;  // prefix 0, then a count of all ones
    // Rounded up to whole bytes: one run is 17 bits and takes three bytes, 7F FF 80.
    Bytes out((runs * CODE_BITS + 7) / 8, 0);
    for (std::size_t bit = 0; bit < runs * CODE_BITS; ++bit) {
        // Only the first bit of each code, its prefix, stays 0.
        if (bit % CODE_BITS != 0) {
            out[bit / 8] |= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
    }
    return out;
}

Bytes run_length_compress(ByteView plain, std::uint8_t marker) {
    constexpr std::size_t MAX_COUNT = 0xFF;
    Bytes out;
    for (std::size_t i = 0; i < plain.size();) {
        if (plain[i] != marker) {
            out.push_back(plain[i++]);
            continue;
        }
        const std::size_t run = run_length(plain, i, marker);
        // Only a run of exactly one may be bare here; a lone marker with data behind it needs its
        // count of 1, or the next byte would be taken for the count.
        if (i + run == plain.size() && run == 1) {
            out.push_back(marker);
            break;
        }
        // Long runs are split: 300 markers become the counts 255 and 45.
        for (std::size_t left = run; left != 0;) {
            const std::size_t count = std::min(left, MAX_COUNT);
            out.push_back(marker);
            out.push_back(static_cast<std::uint8_t>(count));
            left -= count;
        }
        i += run;
    }
    return out;
}

Bytes encode_payload(std::uint8_t pattern, ByteView plain) {
    switch (pattern) {
        case 0:
        case 5:
            return Bytes(plain.begin(), plain.end());
        case 1:
            return prefix_code_compress(plain);
        case 2:
            return run_length_compress(plain, 0x00);
        case 6:
            return run_length_compress(plain, 0xFF);
        case 3:
        case 7:
            return zlib_compress(plain);
        case 4:
            return xz_compress(plain);
        default:
            throw std::invalid_argument("no test encoder for pattern " + std::to_string(pattern));
    }
}

// The hash covers the plain bytes, not the encoded payload.
Record chunk(std::uint8_t pattern, ByteView plain) {
    return Record{pattern, encode_payload(pattern, plain), chunk_hash_first4(plain), std::nullopt};
}

Bytes build_archive(const std::vector<Record>& records, std::uint32_t original_size) {
    Bytes out = bytes_of("ZUV");
    put_u32(out, original_size);
    for (const Record& record : records) {
        out.push_back(record.pattern);
        // An override changes only the declared length; the payload below is still written in
        // full.
        put_u32(out, record.comp_len.value_or(static_cast<std::uint32_t>(record.payload.size())));
        out.insert(out.end(), record.hash.begin(), record.hash.end());
        out.insert(out.end(), record.payload.begin(), record.payload.end());
    }
    return out;
}

// Repeats build_archive's record layout by hand, so the two must change together.
Bytes tiny_records_archive(std::uint32_t count) {
    const Bytes plain = code_like_bytes(count);
    Bytes out = bytes_of("ZUV");
    put_u32(out, count);
    for (const std::uint8_t byte : plain) {
        const Record record = chunk(0, ByteView(&byte, 1));
        out.push_back(record.pattern);
        put_u32(out, 1);
        out.insert(out.end(), record.hash.begin(), record.hash.end());
        out.push_back(byte);
    }
    return out;
}

// The standard fixes mt19937's output, so a seed gives the same bytes everywhere. Adding or
// reordering draws changes all data after that point. Size does not affect the draws, so a shorter
// result is a prefix of a longer one with the same seed.
Bytes code_like_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    out.reserve(size);
    while (out.size() < size) {
        const std::uint32_t kind = rng() % 16;
        std::size_t run = 1 + rng() % 48;
        if (kind < 11) {  // instructions: skewed towards a few common bytes
            static constexpr std::uint8_t COMMON[] = {0x48, 0x89, 0x8B, 0xE8,
                                                      0x0F, 0x44, 0x24, 0xC3};
            for (; run != 0; --run) {
                out.push_back(rng() % 3 == 0 ? COMMON[rng() % 8]
                                             : static_cast<std::uint8_t>(rng()));
            }
        } else if (kind < 14) {  // padding and zeroed data
            out.insert(out.end(), run * 4, 0x00);
        } else {
            out.insert(out.end(), run, 0xFF);
        }
    }
    // The last run may overshoot by up to 191 bytes; this cuts it to the exact size.
    out.resize(size);
    return out;
}

}  // namespace zuv::test

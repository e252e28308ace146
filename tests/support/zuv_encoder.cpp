#include "zuv_encoder.h"

#include <lzma.h>
#include <zlib.h>

#include <random>
#include <stdexcept>

namespace zuv::test {
namespace {

void put_u32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

Bytes finish_lzma(lzma_stream& strm, ByteView plain) {
    Bytes out(plain.size() + plain.size() / 2 + 1024);
    strm.next_in = plain.data();
    strm.avail_in = plain.size();
    strm.next_out = out.data();
    strm.avail_out = out.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    out.resize(out.size() - strm.avail_out);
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

Bytes encode_payload(std::uint8_t pattern, ByteView plain) {
    switch (pattern) {
        case 0:
        case 5:
            return Bytes(plain.begin(), plain.end());
        case 3:
        case 7:
            return zlib_compress(plain);
        case 4:
            return xz_compress(plain);
        default:
            throw std::invalid_argument("no test encoder for pattern " + std::to_string(pattern));
    }
}

Record chunk(std::uint8_t pattern, ByteView plain) {
    return Record{pattern, encode_payload(pattern, plain), chunk_hash_first4(plain), std::nullopt};
}

Bytes build_archive(const std::vector<Record>& records, std::uint32_t original_size) {
    Bytes out = bytes_of("ZUV");
    put_u32(out, original_size);
    for (const Record& record : records) {
        out.push_back(record.pattern);
        put_u32(out, record.comp_len.value_or(static_cast<std::uint32_t>(record.payload.size())));
        out.insert(out.end(), record.hash.begin(), record.hash.end());
        out.insert(out.end(), record.payload.begin(), record.payload.end());
    }
    return out;
}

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
    out.resize(size);
    return out;
}

}  // namespace zuv::test

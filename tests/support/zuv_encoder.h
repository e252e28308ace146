// Test-side archive encoder: builds ZUV archives, valid or deliberately
// broken, from plain bytes. The stream payloads come from zlib's and
// liblzma's own encoders.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "bytes.h"
#include "chunk_hash.h"

namespace zuv::test {

Bytes bytes_of(std::string_view text);
Bytes concat(const std::vector<Bytes>& parts);

// Payload encoders, one per payload form.
Bytes zlib_compress(ByteView plain, int level = 6);
Bytes xz_compress(ByteView plain, std::uint32_t check = 4 /* LZMA_CHECK_CRC64 */);
Bytes lzma_alone_compress(ByteView plain);
// A .lzma stream of `plain` whose header declares a dictionary of
// `dictionary` bytes; the data, made with a small one, decodes the same.
Bytes lzma_declaring(ByteView plain, std::uint32_t dictionary);
// Pattern 1: zero runs, FF FF pairs, table bytes by index, other bytes in full.
Bytes prefix_code_compress(ByteView plain);
// Pattern 1 straight from the code: `runs` runs of 65,535 zero bytes (17
// bits each), for chunks far too large to build from plain bytes.
Bytes prefix_code_zero_runs(std::size_t runs);
// Patterns 2 and 6: runs of `marker` as (marker, count) pairs, except a
// single marker that ends the input, which is written bare.
Bytes run_length_compress(ByteView plain, std::uint8_t marker);

// Encodes `plain` in the payload form of `pattern` (0 to 7).
Bytes encode_payload(std::uint8_t pattern, ByteView plain);

struct Record {
    std::uint8_t pattern = 0;
    Bytes payload;
    ChunkHash hash{};
    // Overrides the declared payload length (to claim more than is there).
    std::optional<std::uint32_t> comp_len;
};

// A record whose payload decodes to `plain`, with the right check value.
Record chunk(std::uint8_t pattern, ByteView plain);

// The 7-byte header followed by the records; `original_size` defaults to the
// sum of nothing (0) unless given.
Bytes build_archive(const std::vector<Record>& records, std::uint32_t original_size = 0);

// `count` stored records of one byte each, the bytes of code_like_bytes():
// a log line apiece, as long runs log them. Built without a Record each, so
// millions fit.
Bytes tiny_records_archive(std::uint32_t count);

// A deterministic mix of the byte patterns executables have: literal-heavy
// runs, zero padding and FF FF pairs.
Bytes code_like_bytes(std::size_t size, std::uint32_t seed = 1);

}  // namespace zuv::test

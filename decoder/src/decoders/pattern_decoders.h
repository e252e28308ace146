// The chunk decoders and the table that picks one by pattern identifier.
#pragma once

#include <array>
#include <cstddef>

#include "bytes.h"
#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "decoders/payload_pieces.h"

namespace zuv {

// A chunk decoder appends the chunk decoded from `payload` to `out` and leaves
// what `out` held before untouched. It throws Error when the payload is
// rejected. Appending (rather than returning a fresh string) lets the
// pipeline decode a batch of chunks into one buffer.
using ChunkDecoder = void (*)(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);

// Stored bytes: the chunk is the payload. A run never calls this (see
// PatternEntry::stored); it serves what decodes a payload on its own:
// tests, fuzz targets and benchmarks.
void decode_pattern0_stored(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);
// Prefix bit code: zero runs, FF FF pairs, table bytes and plain bytes.
void decode_pattern1_zuv(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);
// Run-length codes for 0x00 and 0xFF bytes.
void decode_pattern2_zero_rle(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);
void decode_pattern6_ff_rle(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);
// One zlib stream; bytes after its end are ignored.
void decode_pattern3_zlib(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);
// One or more .xz or legacy .lzma streams back to back.
void decode_pattern4_lzma(ByteView payload, DecodeBuffer& out, DecoderContext& ctx);

// The same decoders over a payload read in pieces, for payloads too large to
// hold whole; the same output and the same errors. Stored bytes have none:
// the run reads them straight into the output.
using PiecesDecoder = void (*)(PayloadPieces& payload, DecodeBuffer& out, DecoderContext& ctx);
void decode_pattern1_zuv_pieces(PayloadPieces& payload, DecodeBuffer& out, DecoderContext& ctx);
void decode_pattern2_zero_rle_pieces(PayloadPieces& payload, DecodeBuffer& out,
                                     DecoderContext& ctx);
void decode_pattern6_ff_rle_pieces(PayloadPieces& payload, DecodeBuffer& out, DecoderContext& ctx);
void decode_pattern3_zlib_pieces(PayloadPieces& payload, DecodeBuffer& out, DecoderContext& ctx);
void decode_pattern4_lzma_pieces(PayloadPieces& payload, DecodeBuffer& out, DecoderContext& ctx);

struct PatternEntry {
    ChunkDecoder decode = nullptr;  // nullptr: the identifier has no decoder
    PiecesDecoder decode_pieces = nullptr;
    // The chunk is the payload itself, so a run skips `decode`: it checks and
    // writes the payload where it was read into the batch, and reads one too
    // large for the window from the archive straight into the output.
    bool stored = false;
};

inline constexpr std::size_t PATTERN_COUNT = 256;

inline constexpr std::array<PatternEntry, PATTERN_COUNT> PATTERN_DECODERS = [] {
    std::array<PatternEntry, PATTERN_COUNT> table{};
    table[0] = {decode_pattern0_stored, nullptr, true};
    table[1] = {decode_pattern1_zuv, decode_pattern1_zuv_pieces};
    table[2] = {decode_pattern2_zero_rle, decode_pattern2_zero_rle_pieces};
    table[3] = {decode_pattern3_zlib, decode_pattern3_zlib_pieces};
    table[4] = {decode_pattern4_lzma, decode_pattern4_lzma_pieces};
    table[6] = {decode_pattern6_ff_rle, decode_pattern6_ff_rle_pieces};
    // Pattern 5's payload is stored bytes like pattern 0's, and pattern 7's a
    // zlib stream like pattern 3's: one decoder serves each pair.
    table[5] = table[0];
    table[7] = table[3];
    return table;
}();

}  // namespace zuv

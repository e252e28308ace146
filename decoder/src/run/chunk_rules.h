// What the format asks of every record, in the order it asks it: the
// record's line is logged, its pattern's decoder is looked up (an identifier
// without one fails with the identifier alone), the payload is decoded, and
// the first four bytes of the SHA-256 of the result must equal the stored
// check value ("Chunk hash mismatch" otherwise; a value cut short by the end
// of the file never matches). How a record is cut from a file that ends
// early (short fields formed from the bytes present, a short payload decoded
// as it is) is the RecordReader's, in record_reader.h. The pipeline decides
// where and when each step runs; the steps themselves are here.
#pragma once

#include <array>
#include <string_view>

#include "decoders/decode_buffer.h"
#include "decoders/decoder_context.h"
#include "decoders/pattern_decoders.h"
#include "digest/sha256.h"
#include "files/input_file.h"
#include "run/chunk_stream.h"
#include "run/record_reader.h"

namespace zuv {

// Room for the longest record line.
using LineBuffer = std::array<char, 48>;

// "Chunk pattern {pattern_id}, size {comp_len}", written into `buffer`.
std::string_view record_line(const RecordHeader& record, LineBuffer& buffer);

// The record's decoder; throws Error with the identifier when there is none.
const PatternEntry& pattern_of(const RecordHeader& record);

// Throws "Chunk hash mismatch" unless `actual` is the stored check value.
void check_chunk(const RecordHeader& record, const ChunkHash& actual);

// Whether a record just cut leaves its payload in the archive, to be read
// only when its turn comes: one larger than `big_payload`. Looks up the
// decoder first, so a record without one fails (throws) before its payload
// is read.
bool stays_in_archive(const RecordHeader& record, std::uint64_t big_payload);

// Checks a chunk where it lies in memory.
void check_in_place(const RecordHeader& record, ByteView chunk, Sha256& sha);

// Decodes `payload` and appends the chunk to `out`, which has no stream;
// the caller checks it (check_in_place). Throws DeferToCommitter when the
// chunk outgrows the window; `out` may then hold part of it.
void decode_into_window(const RecordHeader& record, ByteView payload, DecodeBuffer& out,
                        DecoderContext& ctx);

// Decodes `payload` through `out` into `stream`, whatever its size, and
// checks the chunk.
void decode_as_stream(const RecordHeader& record, ByteView payload, DecodeBuffer& out,
                      DecoderContext& ctx, ChunkStream& stream);

// A record whose payload stayed in the archive through `out` into `stream`:
// stored bytes are read straight into the window; other payloads are read a
// piece at a time and decoded as they come.
void restore_from_archive(const RecordHeader& record, const InputFile& archive, DecodeBuffer& out,
                          DecoderContext& ctx, ChunkStream& stream);

}  // namespace zuv

/*
 * Passes each piece of a chunk to the hash and to the output, then reports progress. begin()
 * resets the hash and sets the first mark, take() feeds both sides, and finish() reads the check
 * value. Pieces below HASH_IN_BACKGROUND are hashed on the calling thread.
 */
#include "run/large_chunk_writer.h"

#include <new>
#include <system_error>

#include "decoder_limits.h"

namespace zuv {
LargeChunkWriter::~LargeChunkWriter() = default;

BackgroundHash* LargeChunkWriter::background() {
    if (!background_ && !no_background_) {
        try {
            background_ = std::make_unique<BackgroundHash>(sha_);
        } catch (const std::system_error&) {
            // Remembered, so later pieces are hashed inline without trying again.
            no_background_ = true;
        } catch (const std::bad_alloc&) {
            no_background_ = true;
        }
    }
    return background_.get();
}

void LargeChunkWriter::begin(const RecordHeader& record) {
    payload_offset_ = record.payload_offset;
    sha_.reset();
    // Taking back before the decoder has set a mark returns to the chunk's start.
    mark_sha_ = sha_;
    out_.mark();
}

void LargeChunkWriter::take(ByteView bytes, std::uint64_t input_consumed) {
    progress_.check_cancel();
    BackgroundHash* hash = bytes.size() >= HASH_IN_BACKGROUND ? background() : nullptr;
    if (hash == nullptr) {
        sha_.update(bytes);
        out_.write(bytes);
    } else {
        hash->start(bytes);
        try {
            out_.write(bytes);
        } catch (...) {
            hash->wait();  // the bytes must outlive the hashing
            throw;
        }
        // The hash must be settled before the next piece, a mark or finish() uses it.
        hash->wait();
    }
    progress_.advance(out_.size(), payload_offset_ + input_consumed);
}

void LargeChunkWriter::mark() {
    mark_sha_ = sha_;
    out_.mark();
}

void LargeChunkWriter::take_back_to_mark() {
    sha_ = mark_sha_;
    out_.take_back_to_mark();
}

ChunkHash LargeChunkWriter::finish() { return sha_.first4(); }

}  // namespace zuv

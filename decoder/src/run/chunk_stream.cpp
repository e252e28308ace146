/*
 * Streams one chunk at a time to the output while computing its check value, the first four bytes
 * of its SHA-256. After begin(), each piece passes through take(), and finish() closes the
 * output's side before returning the value. Snapshots save the hash state together with the
 * output's position, so a rewind keeps the two in step.
 */
#include "run/chunk_stream.h"

#include <system_error>

namespace zuv {
namespace {

// Below this a piece is hashed where it is: waking a thread would cost more.
constexpr std::size_t BACKGROUND_PIECE = std::size_t{256} << 10;

}  // namespace

ChunkStream::~ChunkStream() = default;

BackgroundHash* ChunkStream::background() {
    if (!background_ && !no_background_) {
        try {
            background_ = std::make_unique<BackgroundHash>(sha_);
        } catch (const std::system_error&) {
            // Remembered, so that later pieces are hashed inline without trying to start a thread
            // again.
            no_background_ = true;
        }
    }
    return background_.get();
}

void ChunkStream::begin(const RecordHeader& record) {
    payload_offset_ = record.payload_offset;
    sha_.reset();
    // A rewind before any snapshot() goes back to the start of this chunk.
    snapshot_sha_ = sha_;
    output_.begin_streamed(record.number);
    output_.snapshot();
}

void ChunkStream::take(ByteView bytes, std::uint64_t input_consumed) {
    progress_.check_cancel();
    BackgroundHash* hash = bytes.size() >= BACKGROUND_PIECE ? background() : nullptr;
    if (hash == nullptr) {
        sha_.update(bytes);
        output_.write(bytes);
    } else {
        hash->start(bytes);
        try {
            output_.write(bytes);
        } catch (...) {
            hash->wait();  // the bytes must outlive the hashing
            throw;
        }
        // The next piece, a snapshot or finish() uses the hash state, so this piece must be in it
        // first.
        hash->wait();
    }
    progress_.advance(output_.size(), payload_offset_ + input_consumed);
}

void ChunkStream::snapshot() {
    snapshot_sha_ = sha_;
    output_.snapshot();
}

void ChunkStream::rewind_to_snapshot() {
    sha_ = snapshot_sha_;
    output_.rewind_to_snapshot();
}

ChunkHash ChunkStream::finish() {
    output_.end_streamed();
    return sha_.first4();
}

}  // namespace zuv

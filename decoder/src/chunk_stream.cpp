/*
 * Feeds each decoded piece to the chunk's hash and to the output together, so that one saved pair
 * of hash state and output size can undo both.
 */
#include "zuv/chunk_stream.h"

namespace zuv {

void ChunkStream::begin(std::uint64_t payload_offset) {
    sha_.reset();
    payload_offset_ = payload_offset;
    // Until snapshot() is called, a rewind returns to the chunk's start.
    snapshot_sha_ = sha_;
    snapshot_size_ = output_.size();
}

void ChunkStream::take(ByteView bytes, std::uint64_t input_consumed) {
    progress_.check_cancel();
    sha_.update(bytes);
    output_.write(bytes);
    progress_.advance(output_.size(), payload_offset_ + input_consumed);
}

void ChunkStream::snapshot() {
    snapshot_sha_ = sha_;
    snapshot_size_ = output_.size();
}

void ChunkStream::rewind_to_snapshot() {
    sha_ = snapshot_sha_;
    output_.truncate(snapshot_size_);
}

}  // namespace zuv

#include "run/chunk_stream.h"

namespace zuv {

void ChunkStream::begin(std::uint64_t payload_offset) {
    payload_offset_ = payload_offset;
    if (hashing_) {
        sha_.reset();
        snapshot_sha_ = sha_;
    }
    snapshot_size_ = output_ != nullptr ? output_->size() : 0;
}

void ChunkStream::take(ByteView bytes, std::uint64_t input_consumed) {
    if (progress_.cancelled() || (stop_ != nullptr && stop_->load(std::memory_order_relaxed))) {
        throw CancelledError();
    }
    if (hashing_) {
        sha_.update(bytes);
    }
    if (output_ != nullptr) {
        output_->write(bytes);
    }
    if (reports_) {
        progress_.advance(output_ != nullptr ? output_->size() : 0,
                          payload_offset_ + input_consumed);
    }
}

void ChunkStream::snapshot() {
    if (hashing_) {
        snapshot_sha_ = sha_;
    }
    snapshot_size_ = output_ != nullptr ? output_->size() : 0;
}

void ChunkStream::rewind_to_snapshot() {
    if (hashing_) {
        sha_ = snapshot_sha_;
    }
    if (output_ != nullptr) {
        output_->truncate(snapshot_size_);
    }
}

}  // namespace zuv

#include "run/chunk_stream.h"

namespace zuv {

void ChunkStream::begin(const RecordHeader& record) {
    payload_offset_ = record.payload_offset;
    sha_.reset();
    snapshot_sha_ = sha_;
    output_.begin_streamed(record.number);
    output_.snapshot();
}

void ChunkStream::take(ByteView bytes, std::uint64_t input_consumed) {
    progress_.check_cancel();
    sha_.update(bytes);
    output_.write(bytes);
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

#include "run/committer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "run/chunk_rules.h"

namespace zuv {
namespace {

// A chunk streamed by the committing thread is handed on in pieces of at
// most this many bytes: small enough that a piece is still in cache when it
// is hashed and written, large enough that handing it to the hashing thread
// costs little beside it.
constexpr std::size_t STREAM_PIECE = std::size_t{1} << 20;

}  // namespace

Committer::Committer(const InputFile& archive, RestoreSink& output, const LogSink& log,
                     RunProgress& progress, DecoderContext& ctx, std::size_t window)
    : archive_(archive),
      output_(output),
      log_(log),
      progress_(progress),
      ctx_(ctx),
      stream_(output, progress),
      stream_buffer_(std::min(window, STREAM_PIECE)) {}

void Committer::log_line(const BatchRecord& record) const {
    LineBuffer line;
    log_(record_line(record.header, line));
}

ByteView Committer::hold(ByteView held, ByteView chunk) {
    if (chunk.empty()) {
        return held;
    }
    if (!held.empty() && held.data() + held.size() == chunk.data()) {
        return {held.data(), held.size() + chunk.size()};
    }
    write_held(held);
    return chunk;
}

void Committer::write_held(ByteView& held) {
    if (!held.empty()) {
        output_.write(held);
    }
    held = {};
}

void Committer::commit_large(const Batch& batch, const BatchRecord& record) {
    if (record.in_archive) {
        restore_from_archive(record.header, archive_, stream_buffer_, ctx_, stream_);
    } else {
        decode_as_stream(record.header, batch.payload_of(record), stream_buffer_, ctx_, stream_);
    }
}

void Committer::commit(Batch& batch, bool first_logged) {
    progress_.check_cancel();
    // Checked chunks not yet written, one after another in memory: a run
    // of small records is written at once.
    ByteView held;
    bool first = true;
    for (const BatchRecord& record : batch.records) {
        if (!std::exchange(first, false) || !first_logged) {
            log_line(record);
        }
        progress_.at_record(record.header.number, record.header.offset);
        if (record.outcome == Outcome::Done) {
            const ByteView chunk = batch.chunk_of(record);
            if (record.took_back) {
                output_.note_taken_back(record.header.number, chunk.size());
            }
            held = hold(held, chunk);
            continue;
        }
        write_held(held);
        switch (record.outcome) {
            case Outcome::Large:
                commit_large(batch, record);
                break;
            case Outcome::Failed:
                std::rethrow_exception(batch.failure);
            default:
                progress_.check_cancel();  // left undecoded by a cancel
                throw Error(ErrorKind::internal, "Internal error: a record was not decoded");
        }
    }
    write_held(held);
    if (batch.failure) {
        std::rethrow_exception(batch.failure);  // reading failed after the records
    }
    if (!batch.records.empty()) {
        const RecordHeader& last = batch.records.back().header;
        progress_.advance(output_.size(),
                          std::min(last.payload_offset + last.comp_len, archive_.size()));
    }
}

}  // namespace zuv

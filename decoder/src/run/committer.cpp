#include "run/committer.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "run/chunk_rules.h"

namespace zuv {

Committer::Committer(const InputFile& archive, RestoreSink& output, const LogSink& log,
                     RunProgress& progress, DecoderContext& ctx, std::size_t window)
    : archive_(archive),
      output_(output),
      log_(log),
      progress_(progress),
      ctx_(ctx),
      stream_(output, progress),
      stream_buffer_(window) {}

void Committer::log_line(const BatchRecord& record) const {
    LineBuffer line;
    log_(record_line(record.header, line));
}

void Committer::write_held(const Batch& batch, std::size_t begin, std::size_t end) {
    if (end != begin) {
        output_.write(batch.output.view().subspan(begin, end - begin));
    }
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
    std::size_t held_begin = 0;  // chunks in the batch's output not yet written
    std::size_t held_end = 0;
    bool first = true;
    for (const BatchRecord& record : batch.records) {
        if (!std::exchange(first, false) || !first_logged) {
            log_line(record);
        }
        progress_.at_record(record.header.number, record.header.offset);
        if (record.outcome == Outcome::Done) {
            held_end = record.out_end;
            continue;
        }
        write_held(batch, held_begin, held_end);
        held_begin = held_end;
        switch (record.outcome) {
            case Outcome::Large:
                commit_large(batch, record);
                break;
            case Outcome::Failed:
                std::rethrow_exception(batch.failure);
            default:
                progress_.check_cancel();  // left undecoded by a cancel
                throw Error("Internal error: a record was not decoded");
        }
    }
    write_held(batch, held_begin, held_end);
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

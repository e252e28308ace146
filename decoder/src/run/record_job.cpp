#include "run/record_job.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "decoder_limits.h"
#include "run/slot_plan.h"

namespace zuv {
namespace {

// Room for the longest record line.
using LineBuffer = std::array<char, 48>;

std::string_view record_line(const RecordHeader& record, LineBuffer& buffer) {
    constexpr std::string_view PATTERN = "Chunk pattern ";
    constexpr std::string_view SIZE = ", size ";
    char* p = std::copy(PATTERN.begin(), PATTERN.end(), buffer.data());
    p = std::to_chars(p, buffer.data() + buffer.size(), record.pattern_id).ptr;
    p = std::copy(SIZE.begin(), SIZE.end(), p);
    p = std::to_chars(p, buffer.data() + buffer.size(), record.comp_len).ptr;
    return {buffer.data(), static_cast<std::size_t>(p - buffer.data())};
}

void check_decoder(const RecordJob& record) {
    if (record.pattern().decode == nullptr) {
        throw Error(ErrorKind::unsupported, std::to_string(record.header.pattern_id));
    }
}

void check_chunk(const RecordHeader& record, const ChunkHash& actual) {
    // Compared as one word: with millions of small records a call to memcmp
    // for four bytes shows.
    if (record.hash_length != actual.size() ||
        std::bit_cast<std::uint32_t>(actual) != std::bit_cast<std::uint32_t>(record.hash_stored)) {
        throw Error(ErrorKind::corrupt, "Chunk hash mismatch");
    }
}

// A payload left in the archive, read a piece at a time as it is decoded.
class ArchivePieces final : public PayloadPieces {
  public:
    ArchivePieces(const InputFile& archive, const RecordHeader& record)
        : archive_(archive), offset_(record.payload_offset), size_(record.payload_size) {}

    [[nodiscard]] std::uint64_t size() const override { return size_; }
    ByteView next() override {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(size_ - read_, ARCHIVE_READ));
        piece_.resize(n);
        archive_.read_at(offset_ + read_, piece_);
        read_ += n;
        return piece_;
    }
    [[nodiscard]] bool done() const override { return read_ == size_; }

  private:
    const InputFile& archive_;
    std::uint64_t offset_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    Bytes piece_;
};

// Memory other batches held may have been all that lacked: a chunk a batch
// could not decode for want of memory is the committing thread's to try
// once more, and only its refusal is the run's.
bool for_want_of_memory(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const Error& error) {
        return error.kind() == ErrorKind::memory;
    } catch (...) {
        return false;
    }
}

// Checks the record has a decoder and reads its payload into the batch, or
// leaves a big payload in the archive, as one the batch has no room for;
// the new state.
RecordState cut_record(RecordJob& record, RecordReader& reader, std::uint64_t left_in_archive) {
    // Before the payload is read: a record without a decoder fails first.
    check_decoder(record);
    if (record.header.payload_size <= left_in_archive) {
        try {
            record.payload_at = static_cast<std::uint32_t>(reader.payload_at(record.header));
            return RecordState::Cut;
        } catch (const std::bad_alloc&) {
        }
    }
    record.in_archive = true;
    return RecordState::Large;
}

void decode_record(Batch& batch, RecordJob& record, DecoderContext& ctx) {
    if (record.pattern().stored) {
        record.state = RecordState::Decoded;  // checked where it was read: no copy
        return;
    }
    DecodeBuffer& decoded = batch.decoded;
    const std::size_t begin = decoded.size();
    const std::uint64_t take_backs = decoded.take_backs();
    std::exception_ptr failure;
    try {
        record.pattern().decode(batch.payload_of(record), decoded, ctx);
        record.decoded_begin = static_cast<std::uint32_t>(begin);
        record.decoded_end = static_cast<std::uint32_t>(decoded.size());
        record.taken_back = decoded.take_backs() != take_backs;
        record.state = RecordState::Decoded;
        return;
    } catch (const DeferToCommitter&) {
    } catch (...) {
        failure = std::current_exception();
    }
    decoded.take_back_held_to(begin);
    if (failure && !for_want_of_memory(failure)) {
        batch.failure = failure;
        record.state = RecordState::Failed;
        return;
    }
    record.state = RecordState::Large;
}

// `run` with `chunk` after it, when it follows it in memory (or either is
// empty): bytes that can be handed on at once.
std::optional<ByteView> joined(ByteView run, ByteView chunk) {
    if (chunk.empty()) {
        return run;
    }
    if (run.empty()) {
        return chunk;
    }
    if (run.data() + run.size() == chunk.data()) {
        return ByteView(run.data(), run.size() + chunk.size());
    }
    return std::nullopt;
}

// Checks the Decoded chunks; a mismatch is the batch's failure, ahead of
// any met by a later record.
void check_records(Batch& batch, Sha256& sha) {
    // Kept here: a record's state, a byte, could alias the batch's fields.
    bool one_run = true;
    ByteView chunks;
    for (RecordJob& record : batch.records) {
        if (record.state != RecordState::Decoded) {
            one_run = false;
            continue;
        }
        const ByteView chunk = batch.chunk_of(record);
        try {
            sha.reset();
            sha.update(chunk);
            check_chunk(record.header, sha.first4());
            record.state = RecordState::Checked;
        } catch (...) {
            batch.failure = std::current_exception();
            record.state = RecordState::Failed;
            batch.one_run = false;
            return;
        }
        const std::optional<ByteView> run = joined(chunks, chunk);
        one_run = one_run && run && !record.taken_back;
        if (run) {
            chunks = *run;
        }
    }
    batch.one_run = one_run;
    batch.chunks = chunks;
}

// A chunk the batch could not hold, decoded as it is written: `fill`
// writes it into `buffer`, which drains every full window into `writer`.
template <class Fill>
class LargeDecode final : public LargeChunk {
  public:
    LargeDecode(const RecordHeader& record, DecodeBuffer& buffer, LargeChunkWriter& writer,
                const Fill& fill)
        : record_(record), buffer_(buffer), writer_(writer), fill_(fill) {}

    void write() override {
        buffer_.clear();
        buffer_.drain_to(&writer_);
        writer_.begin(record_);
        fill_();
        buffer_.flush();
        buffer_.clear();
        check_chunk(record_, writer_.finish());
    }

  private:
    const RecordHeader& record_;
    DecodeBuffer& buffer_;
    LargeChunkWriter& writer_;
    const Fill& fill_;
};

}  // namespace

void cut_batch(Batch& batch, RecordReader& reader, BatchCut cut) {
    batch.records.clear();
    // Room for a whole batch once: growing would copy the records cut and
    // touch fresh pages for them again.
    batch.records.reserve(BATCH_RECORDS);
    batch.decoded.clear();
    batch.failure = nullptr;
    // A batch ends at BATCH_RECORDS records: with small records a whole
    // cut read ahead would be read again by the next batch. Its room is
    // taken before the reader moves on.
    reader.read_into(batch.input, std::min(cut.bytes, reader.bytes_for(BATCH_RECORDS)),
                     cut.bytes + static_cast<std::size_t>(cut.left_in_archive));
    // Decoded bytes the records cut are expected to take, and the most one
    // of them is: the next is taken to be as large.
    std::uint64_t expected = 0;
    std::uint64_t largest = 0;
    try {
        while (!reader.at_end() && !reader.past_first_read() &&
               batch.records.size() < BATCH_RECORDS && expected + largest <= cut.window) {
            // The header is read into its place. One that cannot be read is
            // no record: it ends the batch with its failure, after the
            // records before it.
            RecordJob& record = batch.records.emplace_back();
            try {
                reader.next(record.header);
            } catch (...) {
                batch.records.pop_back();
                throw;
            }
            try {
                record.state = cut_record(record, reader, cut.left_in_archive);
            } catch (...) {
                record.state = RecordState::Failed;
                throw;
            }
            if (record.state == RecordState::Large) {
                // Ends the batch: the reader's later reads append to its
                // input, and must not take in this payload.
                break;
            }
            if (cut.ratios != nullptr && !record.pattern().stored) {
                const std::uint64_t chunk =
                    cut.ratios->expected(record.header.pattern_id, record.header.payload_size);
                expected += chunk;
                largest = std::max(largest, chunk);
            }
        }
    } catch (...) {
        batch.failure = std::current_exception();
    }
}

// With small records each of the two loops keeps its own code in cache, and
// setting up a check costs more than the hashing it does.
void decode_batch(Batch& batch, DecodingThread& thread, const RunProgress& progress,
                  ChunkRatios* learnt) {
    // What the whole chunks of the last pattern met decoded to from their
    // payloads, learnt at each change of pattern: once a batch in the common
    // case of one pattern.
    std::uint8_t pattern = 0;
    std::uint64_t payload = 0;
    std::uint64_t decoded = 0;
    const auto learn = [&] {
        if (learnt != nullptr) {
            learnt->learn(pattern, payload, decoded);
        }
        payload = decoded = 0;
    };
    for (RecordJob& record : batch.records) {
        if (progress.cancelled()) {
            break;  // the records left Cut are never committed
        }
        if (record.state == RecordState::Cut) {
            if (record.header.pattern_id != pattern) {
                learn();
                pattern = record.header.pattern_id;
            }
            decode_record(batch, record, thread.ctx);
            if (record.state == RecordState::Decoded && !record.pattern().stored) {
                decoded += record.decoded_end - record.decoded_begin;
                payload += record.header.payload_size;
            }
        }
        if (record.state == RecordState::Failed) {
            break;
        }
    }
    learn();
    check_records(batch, thread.sha);
}

Committer::Committer(const InputFile& archive, Destination& out, const LogSink& log,
                     RunProgress& progress, DecoderContext& ctx, std::size_t window)
    : archive_(archive),
      out_(out),
      log_(log),
      progress_(progress),
      ctx_(ctx),
      writer_(out, progress),
      large_buffer_(std::min(window, LARGE_CHUNK_PIECE)) {
    gathered_.reserve(GATHERED);
}

void Committer::log_first_line(Batch& batch) {
    if (log_) {
        LineBuffer line;
        log_(record_line(batch.records.front().header, line));
    }
    batch.first_line_logged = true;
}

void Committer::gather(ByteView chunk) {
    if (chunk.size() >= GATHERED_BELOW) {
        hand_on_gathered();
        out_.hand_on({.chunk = chunk});
        return;
    }
    if (gathered_.size() + chunk.size() > GATHERED) {
        hand_on_gathered();
    }
    gathered_.insert(gathered_.end(), chunk.begin(), chunk.end());
}

void Committer::hand_on_gathered() {
    if (!gathered_.empty()) {
        out_.hand_on({.chunk = gathered_});
        gathered_.clear();
    }
}

void Committer::commit_large(const Batch& batch, const RecordJob& record) {
    const RecordHeader& header = record.header;
    const PatternEntry& pattern = record.pattern();
    DecodeBuffer& buffer = large_buffer_;
    const auto hand_on = [&](const auto& fill) {
        LargeDecode large(header, buffer, writer_, fill);
        out_.hand_on({.number = header.number, .large = &large});
    };
    if (!record.in_archive) {
        hand_on([&] { pattern.decode(batch.payload_of(record), buffer, ctx_); });
    } else if (!pattern.stored) {
        ArchivePieces payload(archive_, header);
        hand_on([&] { pattern.decode_pieces(payload, buffer, ctx_); });
    } else {
        // Read from the archive straight into the window.
        hand_on([&] {
            for (std::uint64_t done = 0; done < header.payload_size;) {
                const std::span<std::uint8_t> piece = buffer.grow_up_to(static_cast<std::size_t>(
                    std::min<std::uint64_t>(header.payload_size - done, SIZE_MAX)));
                archive_.read_at(header.payload_offset + done, piece);
                done += piece.size();
                buffer.note_input(done);
            }
        });
    }
}

void Committer::commit(Batch& batch) {
    progress_.check_cancel();
    if (batch.one_run && !log_) {
        commit_one_run(batch);
    } else {
        commit_each(batch);
    }
    if (batch.failure) {
        hand_on_gathered();
        std::rethrow_exception(batch.failure);  // reading failed after the records
    }
    if (!batch.records.empty()) {
        const RecordHeader& last = batch.records.back().header;
        progress_.advance(out_.size() + gathered_.size(),
                          std::min(last.payload_offset + last.comp_len, archive_.size()));
    }
}

void Committer::commit_one_run(Batch& batch) {
    batch.first_line_logged = false;
    if (!batch.records.empty()) {
        const RecordHeader& last = batch.records.back().header;
        progress_.at_record(last.number, last.offset);
    }
    // Nothing reads the lines, so where the writes fall shows nowhere.
    hand_on_gathered();
    if (!batch.chunks.empty()) {
        out_.hand_on({.chunk = batch.chunks});
    }
    for (RecordJob& record : batch.records) {
        record.state = RecordState::Committed;
    }
}

void Committer::commit_each(Batch& batch) {
    const bool first_logged = std::exchange(batch.first_line_logged, false);
    for (RecordJob& record : batch.records) {
        if (log_ && (!first_logged || &record != &batch.records.front())) {
            LineBuffer line;
            log_(record_line(record.header, line));
        }
        progress_.at_record(record.header.number, record.header.offset);
        switch (record.state) {
            case RecordState::Checked:
                if (record.taken_back) {
                    // Alone: the device's checking pass notes its length.
                    hand_on_gathered();
                    out_.hand_on({.number = record.header.number,
                                  .chunk = batch.chunk_of(record),
                                  .taken_back = true});
                } else {
                    gather(batch.chunk_of(record));
                }
                break;
            case RecordState::Large:
                hand_on_gathered();
                try {
                    commit_large(batch, record);
                } catch (...) {
                    batch.failure = std::current_exception();
                    record.state = RecordState::Failed;
                    throw;
                }
                break;
            case RecordState::Failed:
                hand_on_gathered();
                std::rethrow_exception(batch.failure);
            default:
                hand_on_gathered();
                progress_.check_cancel();  // left undecoded by a cancel
                throw Error(ErrorKind::internal, "Internal error: a record was not decoded");
        }
        record.state = RecordState::Committed;
    }
}

}  // namespace zuv

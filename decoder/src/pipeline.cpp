// Batches of records decoded on every core, committed in record order.
//
// Records are cut from the archive in batches of a share of the window in
// payload bytes, and each batch is decoded into a buffer of its own, reused from
// batch to batch, so a small record costs no allocation, no lock and no
// wake-up of its own. The calling thread commits batches in order: it logs
// each record's line, writes the chunks, rethrows the first failure, and
// itself decodes, as a stream, the records a batch could not hold: payloads
// larger than half the window and chunks that outgrew the batch's window.
//
// Invariants:
// - At most SLOTS_PER_THREAD batches per worker are out at once, so memory
//   is bounded by the slots and one streaming window, whatever the output.
// - Only the calling thread logs and writes, in record order, so the sink
//   and the output see exactly what a one-thread run gives them.
// - A record's line is logged as soon as every earlier record has committed:
//   the first record of the next batch is logged before its batch is
//   waited for.
// - When the next batch to commit has not been handed out, the calling
//   thread cuts and decodes it itself; so a run with no worker (one thread
//   asked for, or none could be started) simply runs on the calling thread.
// - On failure or cancel every worker stops after its batch and is joined
//   before the error leaves this file.
#include "zuv/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "zuv/chunk_rules.h"
#include "zuv/chunk_stream.h"
#include "zuv/decoder_context.h"

namespace zuv {
namespace {

// Payload bytes a batch is cut to: enough that a batch of small records
// costs one hand-out, few enough that threads share the work evenly. With
// the default window, a sixteenth of it.
constexpr std::size_t BATCH_PAYLOAD_SHARE = 16;
constexpr std::size_t BATCH_RECORDS = 4096;
// Payloads above half the window stay in the archive until their turn to
// commit.
constexpr std::size_t BIG_PAYLOAD_SHARE = 2;
constexpr std::size_t SLOTS_PER_THREAD = 2;

enum class Outcome : std::uint8_t {
    Pending,    // not decoded (the run was cancelled, or an earlier record failed)
    Done,       // decoded and checked into the batch's output
    Deferred,   // outgrew the window: decode as a stream from the batch's input
    InArchive,  // payload left in the archive: restore from there
    Failed,     // the batch's failure belongs to this record
};

struct BatchRecord {
    RecordHeader header;
    std::size_t payload_at = 0;  // in Batch::input
    std::size_t out_begin = 0;   // in Batch::output
    std::size_t out_end = 0;
    Outcome outcome = Outcome::Pending;
};

struct Batch {
    explicit Batch(std::size_t window) : output(window) {}

    std::vector<BatchRecord> records;
    Bytes input;
    OutputBuffer output;
    // A record's failure, or one reading the archive after the records.
    std::exception_ptr failure;
    bool done = false;

    [[nodiscard]] ByteView payload_of(const BatchRecord& record) const {
        return ByteView(input).subspan(record.payload_at,
                                       static_cast<std::size_t>(record.header.payload_size));
    }
};

// One thread's decoding state, ended with the thread.
struct DecodingThread {
    explicit DecodingThread(MemoryLimit& memory, bool may_wait) : ctx(memory, may_wait) {}
    DecoderContext ctx;
    Sha256 sha;
};

class Pipeline {
  public:
    Pipeline(const InputFile& archive, RecordReader& reader, RestoredOutput& output,
             const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned threads,
             std::size_t window)
        : archive_(archive),
          reader_(reader),
          output_(output),
          log_(log),
          progress_(progress),
          memory_(memory),
          batch_payload_(std::max<std::size_t>(1, window / BATCH_PAYLOAD_SHARE)),
          big_payload_(window / BIG_PAYLOAD_SHARE),
          committer_(memory, true),
          stream_(output, progress),
          stream_buffer_(window) {
        const std::size_t slots = SLOTS_PER_THREAD * std::max(1U, threads);
        slots_.reserve(slots);
        for (std::size_t i = 0; i < slots; ++i) {
            slots_.emplace_back(window);
        }
        workers_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                break;  // the calling thread does what the missing workers would
            }
        }
    }
    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;
    ~Pipeline() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    void commit_all() {
        for (std::size_t index = 0;; ++index) {
            Batch* batch = next_to_commit(index);
            if (batch == nullptr) {
                return;
            }
            commit(*batch);
            {
                const std::lock_guard lock(mutex_);
                batch->done = false;
                ++committed_;
            }
            room_.notify_one();
        }
    }

  private:
    Batch& slot(std::size_t index) { return slots_[index % slots_.size()]; }
    // Callers hold the mutex.
    [[nodiscard]] bool all_handed_out() const { return read_failed_ || reader_.at_end(); }

    // Cuts the next batch off the archive into `batch`. Callers hold the
    // mutex: records are cut in order.
    void cut(Batch& batch) {
        batch.records.clear();
        batch.input.clear();
        batch.output.clear();
        batch.failure = nullptr;
        try {
            std::uint64_t payload = 0;
            while (!reader_.at_end() && payload < batch_payload_ &&
                   batch.records.size() < BATCH_RECORDS) {
                const RecordHeader header = reader_.next();
                BatchRecord& record = batch.records.emplace_back();
                record.header = header;
                if (header.payload_size > big_payload_) {
                    record.outcome = Outcome::InArchive;
                    break;
                }
                record.payload_at = batch.input.size();
                try {
                    reader_.copy_payload(header, batch.input);
                } catch (...) {
                    record.outcome = Outcome::Failed;
                    throw;
                }
                payload += header.payload_size;
            }
        } catch (...) {
            batch.failure = std::current_exception();
            read_failed_ = true;
        }
    }

    void decode(Batch& batch, DecodingThread& thread) const {
        for (BatchRecord& record : batch.records) {
            if (progress_.cancelled()) {
                return;
            }
            if (record.outcome == Outcome::Failed) {
                return;  // reading its payload failed
            }
            if (record.outcome == Outcome::InArchive) {
                continue;
            }
            record.out_begin = batch.output.size();
            try {
                decode_into_window(record.header, batch.payload_of(record), batch.output,
                                   thread.ctx, thread.sha);
                record.out_end = batch.output.size();
                record.outcome = Outcome::Done;
            } catch (const DeferToCommitter&) {
                batch.output.shrink_to(record.out_begin);
                record.outcome = Outcome::Deferred;
            } catch (const std::bad_alloc&) {
                // The calling thread tries again with its streaming window.
                batch.output.shrink_to(record.out_begin);
                record.outcome = Outcome::Deferred;
            } catch (...) {
                batch.failure = std::current_exception();
                record.outcome = Outcome::Failed;
                return;
            }
        }
    }

    void work() {
        try {
            DecodingThread thread(memory_, false);
            for (;;) {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] {
                    return stopping_ || all_handed_out() ||
                           handed_out_ < committed_ + slots_.size();
                });
                if (stopping_ || all_handed_out()) {
                    return;
                }
                Batch& batch = slot(handed_out_++);
                cut(batch);
                lock.unlock();
                decode(batch, thread);
                lock.lock();
                batch.done = true;
                lock.unlock();
                ready_.notify_one();
            }
        } catch (const std::bad_alloc&) {
            // No state for this worker: the others and the calling thread
            // take its share. It holds no batch here.
        } catch (const Error&) {
        }
    }

    // The batch with the given index once it is decoded, or nullptr after
    // the last one.
    Batch* next_to_commit(std::size_t index) {
        std::unique_lock lock(mutex_);
        Batch& batch = slot(index);
        if (index == handed_out_) {
            if (all_handed_out()) {
                return nullptr;
            }
            ++handed_out_;
            cut(batch);
            lock.unlock();
            decode(batch, committer_);
            first_line_logged_ = false;
            return &batch;
        }
        if (!batch.done && !batch.records.empty()) {
            // Every earlier record has committed: the first record's line
            // can be shown while its batch is still being decoded.
            lock.unlock();
            log_line(batch.records.front());
            first_line_logged_ = true;
            lock.lock();
        } else {
            first_line_logged_ = false;
        }
        ready_.wait(lock, [&] { return batch.done; });
        return &batch;
    }

    void log_line(const BatchRecord& record) {
        LineBuffer line;
        log_(record_line(record.header, line));
    }

    void write_held(const Batch& batch, std::size_t begin, std::size_t end) {
        if (end != begin) {
            output_.write(batch.output.view().subspan(begin, end - begin));
        }
    }

    void commit(Batch& batch) {
        progress_.check_cancel();
        std::size_t held_begin = 0;  // chunks in the batch's output not yet written
        std::size_t held_end = 0;
        bool first = true;
        for (const BatchRecord& record : batch.records) {
            if (!std::exchange(first, false) || !first_line_logged_) {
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
                case Outcome::Deferred:
                    decode_as_stream(record.header, batch.payload_of(record), stream_buffer_,
                                     committer_.ctx, stream_);
                    break;
                case Outcome::InArchive:
                    restore_from_archive(record.header, archive_, stream_buffer_, committer_.ctx,
                                         stream_);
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

    const InputFile& archive_;
    RecordReader& reader_;
    RestoredOutput& output_;
    const LogSink& log_;
    RunProgress& progress_;
    MemoryLimit& memory_;
    const std::size_t batch_payload_;
    const std::uint64_t big_payload_;

    std::mutex mutex_;
    std::condition_variable ready_;  // a batch is decoded
    std::condition_variable room_;   // a batch is committed, or the run stops
    std::vector<Batch> slots_;
    std::size_t handed_out_ = 0;
    std::size_t committed_ = 0;
    bool read_failed_ = false;
    bool stopping_ = false;

    // The calling thread's own state.
    DecodingThread committer_;
    ChunkStream stream_;
    OutputBuffer stream_buffer_;
    bool first_line_logged_ = false;

    std::vector<std::thread> workers_;
};

}  // namespace

void run_pipeline(const InputFile& archive, RecordReader& reader, RestoredOutput& output,
                  const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned threads,
                  std::size_t window) {
    Pipeline pipeline(archive, reader, output, log, progress, memory, threads, window);
    pipeline.commit_all();
}

}  // namespace zuv

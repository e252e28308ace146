// Batches of records decoded on every core, committed in record order.
//
// Records are cut from the archive in batches of a share of the window in
// payload bytes, and each batch is decoded into a buffer of its own, reused
// from batch to batch, so a small record costs no allocation, no lock and no
// wake-up of its own. The calling thread commits batches in order: it logs
// each record's line, writes the chunks and rethrows the first failure.
//
// A chunk a batch cannot hold (one that outgrows the window, or a payload
// larger than half the window, left in the archive) is "large": it goes to a
// queue of checks, where a worker decodes it as a stream and hashes it,
// writing nothing, while the calling thread decodes it once more and writes
// it when its turn comes. So the SHA-256 of large chunks runs on every core
// and beside the writing. A check nobody has started when its turn comes is
// done by the calling thread in the same pass as the writing.
//
// Invariants:
// - At most SLOTS_PER_THREAD batches per worker are out at once, so memory
//   is bounded by the slots and a streaming window per thread, whatever the
//   output.
// - Only the calling thread logs and writes, in record order, so the sink
//   and the output see exactly what a one-thread run gives them; a record's
//   error is the same whichever thread met it, as every thread runs the same
//   decoder on the same payload.
// - A record's line is logged as soon as every earlier record has committed:
//   the first record of the next batch is logged before its batch is waited
//   for.
// - When the next batch to commit has not been handed out, the calling
//   thread cuts and decodes it itself; so a run with no worker (one thread
//   asked for, or none could be started) simply runs on the calling thread.
// - A queued check points into a batch that is not committed yet; a batch is
//   reused only once each of its checks is over or taken off the queue.
// - On failure or cancel every worker stops within a window and is joined
//   before the error leaves this file.
#include "run/pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "decoders/decoder_context.h"
#include "run/chunk_rules.h"
#include "run/chunk_stream.h"

namespace zuv {
namespace {

// Payload bytes a batch is cut to: enough that a batch of small records
// costs one hand-out, few enough that threads share the work evenly. With
// the default window, a sixteenth of it.
constexpr std::size_t BATCH_PAYLOAD_SHARE = 16;
constexpr std::size_t BATCH_RECORDS = 4096;
// Payloads above half the window stay in the archive until they are needed.
constexpr std::size_t BIG_PAYLOAD_SHARE = 2;
constexpr std::size_t SLOTS_PER_THREAD = 2;

enum class Outcome : std::uint8_t {
    Pending,  // not decoded (the run was cancelled, or an earlier record failed)
    Done,     // decoded and checked into the batch's output
    Large,    // too large for the batch: checked and written as a stream
    Failed,   // the batch's failure belongs to this record
};

// Where the check of a large chunk stands. Guarded by the pipeline's mutex.
enum class Check : std::uint8_t {
    Queued,     // waiting for a worker
    Running,    // a worker is on it
    Passed,     // the chunk matched its check value
    Failed,     // the record's failure is in check_failure
    Unchecked,  // left to the calling thread, which checks as it writes
};

struct BatchRecord {
    RecordHeader header;
    std::size_t payload_at = 0;  // in Batch::input
    std::size_t out_begin = 0;   // in Batch::output
    std::size_t out_end = 0;
    Outcome outcome = Outcome::Pending;
    bool in_archive = false;  // the payload was not read into the batch
    Check check = Check::Queued;
    std::exception_ptr check_failure;
};

struct Batch {
    explicit Batch(std::size_t window) : output(window) {}

    std::vector<BatchRecord> records;
    Bytes input;
    DecodeBuffer output;
    // A record's failure, or one reading the archive after the records.
    std::exception_ptr failure;
    bool done = false;

    [[nodiscard]] ByteView payload_of(const BatchRecord& record) const {
        return ByteView(input).subspan(record.payload_at,
                                       static_cast<std::size_t>(record.header.payload_size));
    }
};

struct CheckTask {
    const Batch* batch;
    BatchRecord* record;
};

// One thread's decoding state, ended with the thread. Its stream hashes large
// chunks and writes nothing.
struct DecodingThread {
    DecodingThread(MemoryLimit& memory, bool may_wait, RunProgress& progress,
                   const std::atomic<bool>& stop, std::size_t window)
        : ctx(memory, may_wait),
          check_stream(nullptr, progress, false, &stop),
          check_buffer(window) {}
    DecoderContext ctx;
    Sha256 sha;
    ChunkStream check_stream;
    DecodeBuffer check_buffer;
};

class Pipeline {
  public:
    Pipeline(const InputFile& archive, RecordReader& reader, RestoreSink& output,
             const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned threads,
             std::size_t window)
        : archive_(archive),
          reader_(reader),
          output_(output),
          log_(log),
          progress_(progress),
          memory_(memory),
          window_(window),
          batch_payload_(std::max<std::size_t>(1, window / BATCH_PAYLOAD_SHARE)),
          big_payload_(window / BIG_PAYLOAD_SHARE),
          committer_(memory, true, progress, stopping_, window),
          stream_(&output, progress, true),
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
            room_.notify_all();
        }
    }

  private:
    Batch& slot(std::size_t index) { return slots_[index % slots_.size()]; }
    // Callers hold the mutex.
    [[nodiscard]] bool all_handed_out() const { return cut_over_ || reader_.at_end(); }
    [[nodiscard]] bool has_room() const {
        return !all_handed_out() && handed_out_ < committed_ + slots_.size();
    }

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
                if (PATTERN_DECODERS[header.pattern_id].decode == nullptr) {
                    // Fails whatever its payload, which is never read.
                    record.outcome = Outcome::Failed;
                    pattern_of(header);
                }
                if (header.payload_size > big_payload_) {
                    record.outcome = Outcome::Large;
                    record.in_archive = true;
                    queue_check(batch, record);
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
            cut_over_ = true;
        }
    }

    // Callers hold the mutex.
    void queue_check(const Batch& batch, BatchRecord& record) {
        record.check = Check::Queued;
        checks_.push_back({&batch, &record});
    }

    // Decodes the batch's records into its output, leaving large ones to the
    // checks.
    void decode(Batch& batch, DecodingThread& thread) {
        for (BatchRecord& record : batch.records) {
            if (progress_.cancelled()) {
                return;
            }
            if (record.outcome == Outcome::Failed) {
                return;  // no decoder, or reading its payload failed
            }
            if (record.outcome == Outcome::Large) {
                continue;
            }
            record.out_begin = batch.output.size();
            try {
                decode_into_window(record.header, batch.payload_of(record), batch.output,
                                   thread.ctx, thread.sha);
                record.out_end = batch.output.size();
                record.outcome = Outcome::Done;
                continue;
            } catch (const DeferToCommitter&) {
            } catch (const std::bad_alloc&) {
                // Tried again as a stream, in the window's memory.
            } catch (...) {
                batch.output.shrink_to(record.out_begin);
                batch.failure = std::current_exception();
                record.outcome = Outcome::Failed;
                return;
            }
            batch.output.shrink_to(record.out_begin);
            record.outcome = Outcome::Large;
            {
                const std::lock_guard lock(mutex_);
                queue_check(batch, record);
            }
            room_.notify_one();
        }
    }

    // Decodes a large chunk through `stream` (which hashes, writes, or both).
    void stream_large(const Batch& batch, const BatchRecord& record, DecodeBuffer& buffer,
                      DecoderContext& ctx, ChunkStream& stream) const {
        if (record.in_archive) {
            restore_from_archive(record.header, archive_, buffer, ctx, stream);
        } else {
            decode_as_stream(record.header, batch.payload_of(record), buffer, ctx, stream);
        }
    }

    void run_check(const CheckTask& task, DecodingThread& thread) {
        Check verdict = Check::Passed;
        std::exception_ptr failure;
        try {
            stream_large(*task.batch, *task.record, thread.check_buffer, thread.ctx,
                         thread.check_stream);
        } catch (const DeferToCommitter&) {
            verdict = Check::Unchecked;  // memory others hold: the calling thread waits for it
        } catch (const std::bad_alloc&) {
            verdict = Check::Unchecked;
        } catch (...) {
            verdict = Check::Failed;
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex_);
            task.record->check = verdict;
            task.record->check_failure = failure;
        }
        ready_.notify_all();
    }

    void work() {
        try {
            DecodingThread thread(memory_, false, progress_, stopping_, window_);
            for (;;) {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stopping_ || !checks_.empty() || has_room(); });
                if (stopping_) {
                    return;
                }
                if (!checks_.empty()) {
                    const CheckTask task = checks_.front();
                    checks_.pop_front();
                    task.record->check = Check::Running;
                    lock.unlock();
                    run_check(task, thread);
                    continue;
                }
                Batch& batch = slot(handed_out_++);
                cut(batch);
                lock.unlock();
                decode(batch, thread);
                lock.lock();
                batch.done = true;
                lock.unlock();
                ready_.notify_all();
            }
        } catch (const std::bad_alloc&) {
            // No state for this worker: the others and the calling thread
            // take its share. It holds no batch and no check here.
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

    // Writes a large chunk, checking it here unless a worker does.
    void commit_large(const Batch& batch, BatchRecord& record) {
        std::unique_lock lock(mutex_);
        if (record.check == Check::Queued) {
            std::erase_if(checks_, [&](const CheckTask& task) { return task.record == &record; });
            record.check = Check::Unchecked;
        }
        const bool checked_elsewhere = record.check != Check::Unchecked;
        lock.unlock();

        stream_.set_hashing(!checked_elsewhere);
        stream_large(batch, record, stream_buffer_, committer_.ctx, stream_);
        if (!checked_elsewhere) {
            return;
        }
        lock.lock();
        ready_.wait(lock, [&] { return record.check != Check::Running; });
        const Check verdict = record.check;
        lock.unlock();
        if (verdict == Check::Failed) {
            std::rethrow_exception(record.check_failure);
        }
        if (verdict == Check::Unchecked) {
            // The worker gave up; the bytes are written, so check them alone.
            stream_large(batch, record, committer_.check_buffer, committer_.ctx,
                         committer_.check_stream);
        }
    }

    void commit(Batch& batch) {
        progress_.check_cancel();
        std::size_t held_begin = 0;  // chunks in the batch's output not yet written
        std::size_t held_end = 0;
        bool first = true;
        for (BatchRecord& record : batch.records) {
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

    const InputFile& archive_;
    RecordReader& reader_;
    RestoreSink& output_;
    const LogSink& log_;
    RunProgress& progress_;
    MemoryLimit& memory_;
    const std::size_t window_;
    const std::size_t batch_payload_;
    const std::uint64_t big_payload_;

    std::mutex mutex_;
    std::condition_variable ready_;  // a batch is decoded or a check is over
    std::condition_variable room_;   // a slot or a check is free, or the run stops
    std::vector<Batch> slots_;
    std::deque<CheckTask> checks_;
    std::size_t handed_out_ = 0;
    std::size_t committed_ = 0;
    bool cut_over_ = false;  // a record fails whatever follows it
    // Also read, without the mutex, by the streams of running checks.
    std::atomic<bool> stopping_{false};

    // The calling thread's own state.
    DecodingThread committer_;
    ChunkStream stream_;
    DecodeBuffer stream_buffer_;
    bool first_line_logged_ = false;

    std::vector<std::thread> workers_;
};

}  // namespace

void run_pipeline(const InputFile& archive, RecordReader& reader, RestoreSink& output,
                  const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned threads,
                  std::size_t window) {
    Pipeline pipeline(archive, reader, output, log, progress, memory, threads, window);
    pipeline.commit_all();
}

}  // namespace zuv

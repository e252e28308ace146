// Batches of records decoded on every core, committed in record order.
//
// Records are cut from the archive in batches of a share of the window. A
// batch's bytes are read into an input buffer of its own by the thread that
// then decodes them, and its payloads are decoded from where they were read
// into an output buffer of its own; both are reused from batch to batch, so
// a small record costs no allocation, no copy, no lock and no wake-up of its
// own. This file schedules: it cuts batches and hands them to the threads.
// The Committer (committer.h) takes them in order on the calling thread: it
// logs each record's line, writes the chunks and rethrows the first
// failure.
//
// A chunk a batch cannot hold (one that outgrows the window, or a payload
// larger than half the window, left in the archive) is "large": the
// committing thread decodes it when its turn comes, as a stream through a
// window, hashing each piece as it writes it.
//
// Invariants:
// - Every byte written is a byte that was hashed where it lies in memory,
//   and every payload is read from the archive once: a batch's chunks are
//   hashed in the batch's output (a stored chunk in its input), which is
//   then written; a large chunk is hashed by the committing thread piece by
//   piece as it writes it. So whatever happens to the archive during the
//   run, what is written is what was checked.
// - At most SLOTS_PER_THREAD batches per thread are out at once, so memory
//   is bounded by the slots and one streaming window, whatever the output.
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
//   While it waits for a batch it decodes the next one not handed out, so
//   a worker per core but one keeps every core busy without a thread more
//   than there are cores.
// - A write that fails stops the run at once (files/output_file.h), ahead
//   of any later record's failure.
// - On failure or cancel every worker stops within a batch and is joined
//   before the error leaves this file.
#include "run/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "run/batch.h"
#include "run/chunk_rules.h"
#include "run/committer.h"

namespace zuv {
namespace {

// Archive bytes a batch is cut to: enough that a batch of small records
// costs one hand-out and one write of half a MiB, few enough that threads
// share the work evenly. With the default window, an eighth of it. The
// batch's last record takes in what it needs beyond them.
constexpr std::size_t BATCH_SHARE = 8;
constexpr std::size_t BATCH_RECORDS = 4096;
// Payloads above half the window stay in the archive until they are needed.
constexpr std::size_t BIG_PAYLOAD_SHARE = 2;
constexpr std::size_t SLOTS_PER_THREAD = 2;

class Pipeline {
  public:
    Pipeline(const InputFile& archive, RecordReader& reader, RestoreSink& output,
             const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned workers,
             std::size_t window)
        : reader_(reader),
          progress_(progress),
          memory_(memory),
          batch_bytes_(std::max<std::size_t>(1, window / BATCH_SHARE)),
          big_payload_(window / BIG_PAYLOAD_SHARE),
          own_(memory, true),
          committer_(archive, output, log, progress, own_.ctx, window) {
        const std::size_t slots = SLOTS_PER_THREAD * (workers + 1);
        slots_.reserve(slots);
        for (std::size_t i = 0; i < slots; ++i) {
            slots_.emplace_back(window);
        }
        workers_.reserve(workers);
        for (unsigned i = 0; i < workers; ++i) {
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
            bool first_logged = false;
            Batch* batch = next_to_commit(index, first_logged);
            if (batch == nullptr) {
                return;
            }
            committer_.commit(*batch, first_logged);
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
        batch.output.clear();
        batch.failure = nullptr;
        reader_.read_into(batch.input, batch_bytes_);
        try {
            while (!reader_.at_end() && !reader_.past_first_read() &&
                   batch.records.size() < BATCH_RECORDS) {
                // A header that cannot be read ends the batch with its
                // failure, after the records before it.
                const RecordHeader header = reader_.next();
                BatchRecord& record = batch.records.emplace_back();
                record.header = header;
                record.outcome = Outcome::Failed;  // should cutting it throw
                if (stays_in_archive(record.header, big_payload_)) {
                    // Ends the batch: the reader's later reads append to
                    // its input, and must not take in this payload.
                    record.outcome = Outcome::Large;
                    record.in_archive = true;
                    break;
                }
                record.payload_at = reader_.payload_at(record.header);
                record.outcome = Outcome::Pending;
            }
        } catch (...) {
            batch.failure = std::current_exception();
            cut_over_ = true;
        }
    }

    // Decodes the batch's records into its output, leaving to the committing
    // thread those the output cannot hold, then checks them: with small
    // records each of the two loops keeps its own code in cache, and setting
    // up a check costs more than the hashing it does.
    void decode(Batch& batch, DecodingThread& thread) {
        check_records(batch, thread.sha, decode_records(batch, thread.ctx));
    }

    // Returns how many records lead the batch before the first one that
    // failed or was left undecoded by a cancel.
    std::size_t decode_records(Batch& batch, DecoderContext& ctx) {
        std::size_t index = 0;
        for (; index < batch.records.size(); ++index) {
            BatchRecord& record = batch.records[index];
            if (progress_.cancelled() || record.outcome == Outcome::Failed) {
                break;  // a cancel, no decoder, or reading its payload failed
            }
            if (record.outcome == Outcome::Large) {
                continue;
            }
            record.out_begin = batch.output.size();
            try {
                if (pattern_of(record.header).stored) {
                    // Checked and written where it was read: no copy.
                    record.stored = true;
                } else {
                    const std::uint64_t drops = batch.output.drops();
                    decode_into_window(record.header, batch.payload_of(record), batch.output, ctx);
                    record.out_end = batch.output.size();
                    record.took_back = batch.output.drops() != drops;
                }
                record.outcome = Outcome::Done;
                continue;
            } catch (const DeferToCommitter&) {
            } catch (const std::bad_alloc&) {
                // Tried again as a stream, in the window's memory.
            } catch (...) {
                batch.output.shrink_to(record.out_begin);
                batch.failure = std::current_exception();
                record.outcome = Outcome::Failed;
                break;
            }
            batch.output.shrink_to(record.out_begin);
            record.outcome = Outcome::Large;
        }
        return index;
    }

    // Checks the chunks of the first `count` records. A mismatch is the
    // batch's failure, ahead of any met by a later record.
    static void check_records(Batch& batch, Sha256& sha, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index) {
            BatchRecord& record = batch.records[index];
            if (record.outcome != Outcome::Done) {
                continue;
            }
            try {
                check_in_place(record.header, batch.chunk_of(record), sha);
            } catch (...) {
                batch.failure = std::current_exception();
                record.outcome = Outcome::Failed;
                return;
            }
        }
    }

    // Hands out the next batch, cuts and decodes it with `thread`'s state,
    // and marks it done. Called and returns with `lock` held; the decoding
    // runs without it.
    void take_next(std::unique_lock<std::mutex>& lock, DecodingThread& thread) {
        Batch& batch = slot(handed_out_++);
        cut(batch);
        lock.unlock();
        decode(batch, thread);
        lock.lock();
        batch.done = true;
    }

    void work() {
        try {
            DecodingThread thread(memory_, false);
            for (;;) {
                std::unique_lock lock(mutex_);
                room_.wait(lock, [&] { return stopping_ || has_room(); });
                if (stopping_) {
                    return;
                }
                take_next(lock, thread);
                lock.unlock();
                ready_.notify_all();
            }
        } catch (const std::bad_alloc&) {
            // No state for this worker: the others and the calling thread
            // take its share. It holds no batch here.
        } catch (const Error&) {
        }
    }

    // The batch with the given index once it is decoded, or nullptr after
    // the last one. `first_logged`: its first record's line is logged.
    Batch* next_to_commit(std::size_t index, bool& first_logged) {
        std::unique_lock lock(mutex_);
        Batch& batch = slot(index);
        if (index == handed_out_) {
            if (all_handed_out()) {
                return nullptr;
            }
            ++handed_out_;
            cut(batch);
            lock.unlock();
            decode(batch, own_);
            return &batch;
        }
        if (!batch.done && !batch.records.empty()) {
            // Every earlier record has committed: the first record's line
            // can be shown while its batch is still being decoded.
            lock.unlock();
            committer_.log_line(batch.records.front());
            first_logged = true;
            lock.lock();
        }
        while (!batch.done && has_room()) {
            take_next(lock, own_);
        }
        ready_.wait(lock, [&] { return batch.done; });
        return &batch;
    }

    RecordReader& reader_;
    RunProgress& progress_;
    MemoryLimit& memory_;
    const std::size_t batch_bytes_;
    const std::uint64_t big_payload_;

    std::mutex mutex_;
    std::condition_variable ready_;  // a batch is decoded
    std::condition_variable room_;   // a slot is free, or the run stops
    std::vector<Batch> slots_;
    std::size_t handed_out_ = 0;
    std::size_t committed_ = 0;
    bool cut_over_ = false;  // a record fails whatever follows it
    bool stopping_ = false;

    DecodingThread own_;  // the calling thread's
    Committer committer_;
    std::vector<std::thread> workers_;
};

}  // namespace

void run_pipeline(const InputFile& archive, RecordReader& reader, RestoreSink& output,
                  const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned workers,
                  std::size_t window) {
    Pipeline pipeline(archive, reader, output, log, progress, memory, workers, window);
    pipeline.commit_all();
}

}  // namespace zuv

// Batches of records decoded on every core, committed in record order.
//
// Records are cut from the archive in batches of a share of the window (the
// first few smaller, so that the first write comes soon), each ending before
// a record its window is not expected to hold decoded (chunk_ratios.h). A
// batch's bytes are read into an input buffer of its own by the thread that
// then decodes them, and its payloads are decoded from where they were read
// into a buffer of its own; both are reused from batch to batch, so a small
// record costs no allocation, no copy, no lock and no wake-up of its own.
// This file only schedules: it keeps the slots, starts the threads, hands
// batches out and waits for them. What happens to a record, from its cut to
// its commit, and which thread may do what, is the record job's
// (record_job.h).
//
// Invariants:
// - Every byte written is a byte that was hashed where it lies in memory,
//   and every payload is read from the archive once (record_job.h). So
//   whatever happens to the archive during the run, what is written is what
//   was checked.
// - The slots, each a window of decoded bytes with its input, are one
//   budget for the run with the threads' states (slot_plan.h), so memory
//   is bounded by run_budget(), or one thread's two slots of the least
//   window where that is more, and one large chunk's window, whatever the
//   output and the number of cores.
// - Only the committing thread logs and writes, in record order, so the sink
//   and the output see exactly what a one-thread run gives them; a record's
//   error is the same whichever thread met it, as every thread runs the same
//   decoder on the same payload.
// - A record's line is logged as soon as every earlier record has committed:
//   the first record of the next batch is logged before its batch is waited
//   for.
// - When the next batch to commit has not been handed out, the committing
//   thread cuts and decodes it itself; so a run with no worker (one thread
//   asked for, none could be started, or every one stopped for want of
//   memory) simply runs on the committing thread.
//   While it waits for a batch it decodes the next one not handed out, so
//   a worker per core but one keeps every core busy without a thread more
//   than there are cores; but only while that leaves a slot for every
//   worker, as its commits wait while it decodes.
// - A write that fails stops the run at once (files/output_file.h), ahead
//   of any later record's failure.
// - On failure or cancel every worker stops within a batch and is joined
//   before the error leaves this file.
#include "run/pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "decoder_limits.h"
#include "run/record_job.h"
#include "run/slot_plan.h"
#include "run/thread_room.h"
#include "run/window_scan.h"
#include "spare_thread.h"

namespace zuv {
namespace {

std::size_t run_budget(const MemoryLimit& memory) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(RUN_BUDGET, memory.limit() / 2));
}

// The run's budget, set aside from its memory limit for as long as the
// slots are there. All of it, whatever share the slots take: what is left
// for LZMA dictionaries, and so whether one fits, then depends on the
// archive and the memory alone, never on the number of cores.
class SlotMemory {
  public:
    explicit SlotMemory(MemoryLimit& memory) : memory_(memory), bytes_(run_budget(memory)) {
        memory_.set_aside(bytes_);
    }
    SlotMemory(const SlotMemory&) = delete;
    SlotMemory& operator=(const SlotMemory&) = delete;
    ~SlotMemory() { memory_.put_back(bytes_); }

  private:
    MemoryLimit& memory_;
    std::size_t bytes_;
};

class Pipeline {
  public:
    Pipeline(const InputFile& archive, RecordReader& reader, Destination& sink, const LogSink& log,
             RunProgress& progress, MemoryLimit& memory, unsigned workers, SlotPlan plan)
        : reader_(reader),
          progress_(progress),
          cut_{.bytes = std::max<std::size_t>(1, plan.window / BATCH_SHARE),
               .left_in_archive = plan.window / LEFT_IN_ARCHIVE_SHARE,
               .window = plan.window,
               .ratios = &ratios_},
          slot_memory_(memory),
          committing_(memory, true),
          committer_(archive, sink, log, progress, committing_.ctx, plan.window) {
        const std::size_t slots = plan.slots;
        slots_.reserve(slots);
        for (std::size_t i = 0; i < slots; ++i) {
            slots_.emplace_back(plan.window);
        }
        // No more workers than the plan has room for, nor than there are
        // slots to fill beside the one being committed. Their states are
        // made here, before any starts; a worker whose state or thread
        // cannot be had is one the committing thread does without.
        const std::size_t wanted = std::min<std::size_t>({workers, plan.threads - 1, slots - 1});
        try {
            states_.reserve(wanted);
            while (states_.size() < wanted) {
                states_.emplace_back(memory, false);
            }
        } catch (const std::bad_alloc&) {
        }
        workers_.reserve(states_.size());
        for (DecodingThread& state : states_) {
            std::thread worker = spare_thread([this, &state] { work(state); });
            if (!worker.joinable()) {
                break;
            }
            workers_.push_back(std::move(worker));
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
                committer_.finish();
                return;
            }
            committer_.commit(*batch);
            {
                const std::lock_guard lock(mutex_);
                batch->done = false;
                ++committed_;
            }
            room_.notify_one();  // one slot is free: one worker can go on
        }
    }

  private:
    Batch& slot(std::size_t index) { return slots_[index % slots_.size()]; }
    // Callers hold the mutex.
    [[nodiscard]] bool all_handed_out() const { return ended_; }
    [[nodiscard]] bool has_room() const {
        return !all_handed_out() && handed_out_ < committed_ + slots_.size();
    }
    // The committing thread may decode a batch and still leave a slot for
    // every worker: while it is away its commits wait, and a worker with no
    // slot to fill would wait with them.
    [[nodiscard]] bool room_to_help() const {
        return has_room() && handed_out_ + 1 + workers_.size() <= committed_ + slots_.size();
    }

    // Hands out the next batch if `room()` still holds once this thread
    // has the turn to cut, cuts it, decodes it with `thread`'s state and
    // marks it done; false when there was no room after all. The cut holds
    // only the cut mutex, so that commits and finished batches never wait
    // for it. Called and returns with `lock` held. Throws std::bad_alloc,
    // handing nothing out, when the batch's room cannot be had.
    template <class Room>
    bool take_next(std::unique_lock<std::mutex>& lock, DecodingThread& thread, const Room& room) {
        lock.unlock();
        std::unique_lock cutting(cut_mutex_);
        lock.lock();
        if (!room()) {
            return false;
        }
        // No other batch is cut meanwhile: the slot, the reader and the
        // index are this thread's until the batch is handed out.
        const std::size_t index = handed_out_;
        Batch& batch = slot(index);
        lock.unlock();
        try {
            cut_batch(batch, reader_,
                      {.bytes = std::max<std::size_t>(
                           1, cut_.bytes >> (RAMP_STEPS - std::min(index, RAMP_STEPS))),
                       .left_in_archive = cut_.left_in_archive,
                       .window = cut_.window,
                       .ratios = cut_.ratios});
        } catch (...) {
            lock.lock();
            throw;
        }
        // A record fails whatever follows it.
        const bool ended = batch.failure != nullptr || reader_.at_end();
        lock.lock();
        ++handed_out_;
        ended_ = ended;
        lock.unlock();
        cutting.unlock();
        decode_batch(batch, thread, progress_, &ratios_);
        lock.lock();
        batch.done = true;
        return true;
    }

    // A worker that cannot get the room for a batch stops: the batch is
    // left for the committing thread, so the run goes on with fewer threads.
    void work(DecodingThread& thread) {
        for (;;) {
            std::unique_lock lock(mutex_);
            room_.wait(lock, [&] { return stopping_ || has_room(); });
            if (stopping_) {
                return;
            }
            try {
                if (!take_next(lock, thread, [&] { return !stopping_ && has_room(); })) {
                    continue;
                }
            } catch (const std::bad_alloc&) {
                return;
            }
            lock.unlock();
            ready_.notify_one();  // only the committing thread waits for a batch
        }
    }

    // The batch with the given index once it is decoded, or nullptr after
    // the last one.
    Batch* next_to_commit(std::size_t index) {
        std::unique_lock lock(mutex_);
        // No one else has it, unless another thread cuts it meanwhile:
        // decode it here.
        if (index == handed_out_ && take_next(lock, committing_, [&] {
                return index == handed_out_ && !all_handed_out();
            })) {
            return &slot(index);
        }
        if (index == handed_out_) {
            return nullptr;
        }
        Batch& batch = slot(index);
        log_first_line_early(lock, batch);
        help_until_done(lock, batch);
        return &batch;
    }

    // Every earlier record has committed: the first record's line can be
    // shown while its batch is still being decoded.
    void log_first_line_early(std::unique_lock<std::mutex>& lock, Batch& batch) {
        if (batch.done || batch.records.empty()) {
            return;
        }
        lock.unlock();
        committer_.log_first_line(batch);
        lock.lock();
    }

    // Decodes batches not yet handed out while `batch` is being decoded
    // elsewhere, then waits for it.
    // Helping is not needed: a batch whose room cannot be had is left
    // until its turn comes.
    void help_until_done(std::unique_lock<std::mutex>& lock, const Batch& batch) {
        try {
            while (!batch.done && room_to_help() &&
                   take_next(lock, committing_, [&] { return !batch.done && room_to_help(); })) {
            }
        } catch (const std::bad_alloc&) {
        }
        ready_.wait(lock, [&] { return batch.done; });
    }

    RecordReader& reader_;
    RunProgress& progress_;
    ChunkRatios ratios_;
    const BatchCut cut_;
    SlotMemory slot_memory_;

    std::mutex cut_mutex_;  // held alone while a batch is cut; taken before mutex_
    std::mutex mutex_;
    std::condition_variable ready_;  // a batch is decoded
    std::condition_variable room_;   // a slot is free, or the run stops
    std::vector<Batch> slots_;
    std::size_t handed_out_ = 0;
    std::size_t committed_ = 0;
    // Every batch is handed out: the archive's end, or a failure.
    bool ended_ = reader_.at_end();
    bool stopping_ = false;

    DecodingThread committing_;  // the committing thread's
    Committer committer_;
    std::vector<DecodingThread> states_;  // the workers', one each
    std::vector<std::thread> workers_;
};

}  // namespace

void run_pipeline(const InputFile& archive, RecordReader& reader, Destination& sink,
                  const LogSink& log, RunProgress& progress, MemoryLimit& memory, unsigned workers,
                  std::size_t window) {
    const std::size_t budget = run_budget(memory);
    const std::size_t needed = window_for_payloads(archive, reader.position());
    SlotPlan plan = plan_slots(workers + 1, budget, std::min(window, MAX_WINDOW), needed);
    // A worker's two slots are counted as its own too, beside its stack and
    // arena: more than it needs, never less. The slots are planned for the
    // workers that can start, with windows no larger than those they were
    // counted with.
    const unsigned started = workers_with_room(plan.threads - 1, plan.window, 2);
    if (started + 1 < plan.threads) {
        plan = plan_slots(started + 1, budget, plan.window, needed);
    }
    Pipeline pipeline(archive, reader, sink, log, progress, memory, plan.threads - 1, plan);
    pipeline.commit_all();
}

}  // namespace zuv

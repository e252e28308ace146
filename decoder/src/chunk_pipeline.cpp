// Parallel chunk decoding with an in-order commit.
//
// Workers take records from the cutter in order and decode and check them
// into a ring of slots; the calling thread commits the slots in record order:
// it logs the record's line, rethrows its failure or adds its chunk to the
// restored file. Invariants:
// - A record is handed out only while fewer than the ring's size are waiting
//   for their commit, so memory stays bounded and little work is wasted past
//   a failing record.
// - The committer is woken for batches, never left asleep while finished
//   records wait and none can be added to them.
// - Only the calling thread logs, so the sink needs no locking and sees the
//   lines of a one-thread run, in the same order.
// - On failure every worker stops before its next record and is joined
//   before the error leaves this file.
#include "chunk_pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "zuv/chunk_hash.h"
#include "zuv/pattern_decoders.h"

namespace zuv {
namespace {

// A checked chunk: a stored payload referenced in place, or decoded bytes.
using Chunk = std::variant<ByteView, OutputBuffer>;

void check(ByteView chunk, ByteView hash_stored) {
    const ChunkHash actual = chunk_hash_first4(chunk);
    if (!std::ranges::equal(actual, hash_stored)) {
        throw Error("Chunk hash mismatch");
    }
}

Chunk decode_and_check(const ChunkRecord& record, const std::shared_ptr<MemoryBudget>& budget) {
    const ChunkDecoder decoder = PATTERN_DECODERS[record.pattern_id];
    if (decoder == nullptr) {
        throw Error(std::to_string(record.pattern_id));
    }
    // A stored payload is its own decoded chunk: reference it, never copy it.
    if (decoder == decode_pattern0_raw || decoder == decode_pattern5_literal) {
        check(record.comp_data, record.hash_stored);
        return record.comp_data;
    }
    OutputBuffer out(budget);
    try {
        decoder(record.comp_data, out);
    } catch (const std::bad_alloc&) {
        throw MemoryLimitError("Not enough memory to decode chunk " +
                               std::to_string(record.pattern_id));
    }
    check(out.view(), record.hash_stored);
    out.trim();
    return out;
}

std::string record_line(const ChunkRecord& record) {
    return "Chunk pattern " + std::to_string(record.pattern_id) + ", size " +
           std::to_string(record.comp_len);
}

void add_chunk(RestoredFile& restored, Chunk&& chunk) {
    std::visit([&](auto&& piece) { restored.add(std::move(piece)); }, std::move(chunk));
}

// The reference run: one record at a time, on the calling thread.
void decode_in_order(RecordCutter& cutter, const LogSink& log,
                     const std::shared_ptr<MemoryBudget>& budget, RestoredFile& restored) {
    while (!cutter.at_end()) {
        const ChunkRecord record = cutter.take_record();
        log(record_line(record));
        add_chunk(restored, decode_and_check(record, budget));
    }
}

bool ran_out_of_memory(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const MemoryLimitError&) {
        return true;
    } catch (...) {
        return false;
    }
}

class ParallelRun {
  public:
    // Records a worker may run ahead of the commit: enough to batch the
    // commits, few enough that little work is wasted past a failing record.
    static constexpr std::size_t RING_PER_THREAD = 16;

    ParallelRun(RecordCutter& cutter, const std::shared_ptr<MemoryBudget>& budget, unsigned threads)
        : cutter_(cutter), budget_(budget), slots_(RING_PER_THREAD * std::size_t{threads}) {
        workers_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            workers_.emplace_back([this] { work(); });
        }
    }
    ParallelRun(const ParallelRun&) = delete;
    ParallelRun& operator=(const ParallelRun&) = delete;
    ~ParallelRun() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        room_.notify_all();
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

    // Commits records into `restored` until the last one, or until a record
    // that ran out of memory: then returns where that record starts. Records
    // decoded ahead of it shared the budget it met, so only a one-thread
    // decoding of it gives the one-thread outcome.
    std::optional<std::uint64_t> commit_all(const LogSink& log, RestoredFile& restored) {
        std::vector<Slot> batch;
        for (;;) {
            bool wake_workers = false;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return slot_at(committed_).done || all_committed(); });
                if (!slot_at(committed_).done) {
                    return std::nullopt;
                }
                // Every finished slot in order at once: one wake-up for many
                // small records.
                while (committed_ < handed_out_ && slot_at(committed_).done) {
                    batch.push_back(std::exchange(slot_at(committed_), Slot{}));
                    ++committed_;
                }
                wake_workers = idle_workers_ != 0;
            }
            if (wake_workers) {
                room_.notify_all();
            }
            for (Slot& taken : batch) {
                if (taken.failure && ran_out_of_memory(taken.failure)) {
                    return taken.record.offset;
                }
                log(record_line(taken.record));
                if (taken.failure) {
                    std::rethrow_exception(taken.failure);  // the destructor stops the workers
                }
                add_chunk(restored, std::move(*taken.chunk));
            }
            batch.clear();
        }
    }

  private:
    struct Slot {
        ChunkRecord record;
        std::optional<Chunk> chunk;
        std::exception_ptr failure;
        bool done = false;
    };

    // Callers hold the mutex.
    Slot& slot_at(std::size_t index) { return slots_[index % slots_.size()]; }

    // Waking the committer for every small record costs more than the
    // record, so it is woken for a batch of finished records in order, or
    // when no batch can grow any more: the ring is full or the archive has
    // no records left.
    bool committer_has_work() {
        std::size_t ready = 0;
        while (committed_ + ready < handed_out_ && slot_at(committed_ + ready).done) {
            ++ready;
        }
        return ready != 0 && (ready >= slots_.size() / 2 ||
                              handed_out_ == committed_ + slots_.size() || cutter_.at_end());
    }
    [[nodiscard]] bool all_committed() const {
        return committed_ == handed_out_ && cutter_.at_end();
    }

    void work() {
        for (;;) {
            std::unique_lock lock(mutex_);
            ++idle_workers_;
            room_.wait(lock, [&] {
                return stopping_ || cutter_.at_end() || handed_out_ < committed_ + slots_.size();
            });
            --idle_workers_;
            if (stopping_ || cutter_.at_end()) {
                return;
            }
            const std::size_t index = handed_out_++;
            const ChunkRecord record = cutter_.take_record();
            lock.unlock();

            Slot result{record, std::nullopt, nullptr, true};
            try {
                result.chunk = decode_and_check(record, budget_);
            } catch (...) {
                result.failure = std::current_exception();
            }
            lock.lock();
            slot_at(index) = std::move(result);
            const bool wake = committer_has_work();
            lock.unlock();
            if (wake) {
                ready_.notify_one();
            }
        }
    }

    RecordCutter& cutter_;
    std::shared_ptr<MemoryBudget> budget_;
    std::mutex mutex_;
    std::condition_variable ready_;  // a slot was filled
    std::condition_variable room_;   // a slot was committed, or the run stops
    std::vector<Slot> slots_;
    std::size_t handed_out_ = 0;
    std::size_t committed_ = 0;
    std::size_t idle_workers_ = 0;  // waiting for a slot to free up
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace

RestoredFile decode_chunks(RecordCutter& cutter, const LogSink& log, const DecodeOptions& options) {
    const auto budget = std::make_shared<MemoryBudget>(options.memory_limit);
    RestoredFile restored;
    if (options.threads == 1) {
        decode_in_order(cutter, log, budget, restored);
        return restored;
    }
    // Even with one core the work runs on threads of its own, whose
    // per-thread decoder state ends with the run.
    const unsigned threads =
        options.threads != 0 ? options.threads : std::max(1U, std::thread::hardware_concurrency());
    std::optional<std::uint64_t> out_of_memory_at;
    {
        ParallelRun run(cutter, budget, threads);
        out_of_memory_at = run.commit_all(log, restored);
    }  // the workers are joined and the chunks decoded ahead are released
    if (out_of_memory_at) {
        RecordCutter rest = cutter.at(*out_of_memory_at);
        decode_in_order(rest, log, budget, restored);
    }
    return restored;
}

}  // namespace zuv

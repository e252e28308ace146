// Where a run puts the restored bytes, one record after another, and what it
// does with them once the last record is in. The kind is chosen once, where
// the run starts: a regular file replaced at commit or a device or pipe
// written straight into (files/output_file.h), the two passes a device or a
// pipe is restored in (run/device_passes.h), or memory, or nowhere
// (run/memory_destination.h). Each kind is one object with one commit().
#pragma once

#include <cstddef>
#include <cstdint>

#include "bytes.h"

namespace zuv {

// A chunk too large to be held whole, decoded as it is written.
class LargeChunk {
  public:
    // Decodes the chunk into the destination it was handed to, checking it
    // as it goes; throws the record's failure.
    virtual void write() = 0;

  protected:
    LargeChunk() = default;
    LargeChunk(const LargeChunk&) = default;
    LargeChunk& operator=(const LargeChunk&) = default;
    ~LargeChunk() = default;
};

// What the committing thread hands on, once per record: the chunk of record
// `number`, held whole and checked, or a large one to decode now. Records in
// a row that held theirs whole and gave nothing back go as one, without a
// number, as nothing is noted of them: with millions of small records one
// write each shows.
struct RecordOutput {
    std::uint64_t number = 0;
    ByteView chunk;
    LargeChunk* large = nullptr;
    // Its decoder took back bytes it had given (an LZMA stream that failed
    // after others): the chunk is shorter than what was decoded.
    bool taken_back = false;
};

class Destination {
  public:
    Destination(const Destination&) = delete;
    Destination& operator=(const Destination&) = delete;
    virtual ~Destination() = default;

    // Writes the record's chunk. The device's passes also note its length.
    virtual void hand_on(const RecordOutput& record) {
        if (record.large != nullptr) {
            record.large->write();
        } else if (!record.chunk.empty()) {
            write(record.chunk);
        }
    }
    // After the last record: puts the output where it belongs. Throws what
    // stops it; before it, a destroyed destination leaves the target as it
    // was, where the kind can (a regular file).
    virtual void commit() = 0;

    // What a large chunk writes as it is decoded.
    void write(ByteView bytes) { size_ += put(bytes); }
    [[nodiscard]] std::uint64_t size() const { return size_; }
    // Remembers this point of the output; take_back_to_mark() comes back to
    // it (a decoder takes back bytes it gave).
    void mark() {
        mark_ = size_;
        remember_mark();
    }
    void take_back_to_mark() {
        if (mark_ < size_) {
            take_back_to(mark_);
        }
    }
    // Takes back the bytes past `size`, which is below size(): the mark, or
    // for a kind that delivers every byte, any point (a pass that wraps it
    // reaches past what it holds).
    void take_back_to(std::uint64_t size) {
        take_back(size);
        size_ = size;
    }

  protected:
    Destination() = default;

  private:
    // Puts the bytes where this kind puts them; returns how many it kept.
    virtual std::size_t put(ByteView bytes) = 0;
    virtual void remember_mark() {}
    virtual void take_back(std::uint64_t size) = 0;

    std::uint64_t size_ = 0;
    std::uint64_t mark_ = 0;
};

}  // namespace zuv

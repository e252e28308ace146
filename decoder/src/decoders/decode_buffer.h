// Where a chunk decoder writes the chunk.
//
// A buffer holds at most its window of bytes. Past the window it either
// drains what it holds into a ChunkSink and starts again at its beginning
// (a large chunk, of any size), or, without a sink, throws DeferToCommitter
// (defer_to_committer.h), as it does when its memory cannot grow. Memory is
// reused between chunks, so a warm buffer costs no page faults.
//
// Decoders append with grow()/grow_up_to() and write through the returned
// pointer; pointers stay valid until the next call that grows the buffer.
// A growing call may first drain the bytes held into the sink, so size()
// taken before it is stale afterwards: keep positions as total().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "bytes.h"
#include "decoders/chunk_sink.h"
#include "decoders/defer_to_committer.h"

namespace zuv {

class DecodeBuffer {
  public:
    explicit DecodeBuffer(std::size_t window);
    DecodeBuffer(DecodeBuffer&& other) noexcept;
    DecodeBuffer& operator=(DecodeBuffer&& other) noexcept;
    DecodeBuffer(const DecodeBuffer&) = delete;
    DecodeBuffer& operator=(const DecodeBuffer&) = delete;
    ~DecodeBuffer();

    // Bytes held now.
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] const std::uint8_t* data() const { return data_.get(); }
    [[nodiscard]] std::uint8_t* data() { return data_.get(); }
    [[nodiscard]] ByteView view(std::size_t from = 0) const {
        return ByteView(data_.get(), size_).subspan(from);
    }
    // Bytes produced since the last clear(), those drained into the sink
    // included.
    [[nodiscard]] std::uint64_t total() const { return flushed_ + size_; }

    // Adds `n` uninitialised bytes at the end and returns where they start.
    // May first drain the bytes held into the sink.
    std::uint8_t* grow(std::size_t n);
    // Adds between 1 and `want` uninitialised bytes (as many as fit before
    // the window is full, after draining the bytes held into the sink if
    // none fit) and returns them.
    std::span<std::uint8_t> grow_up_to(std::size_t want);
    // Takes back the bytes held past `new_size` (which must not exceed
    // size()): room grown and not written, or output given and taken back.
    void take_back_held_to(std::size_t new_size) { size_ = new_size; }
    void append(ByteView bytes);

    // Marks the point take_back_to() may return to and returns its total().
    // One mark at a time: a new one replaces the last.
    std::uint64_t mark();
    // Takes output back until total() is `total`, which is either within
    // the bytes held or the last mark, reaching into the sink when the
    // bytes were drained: an LZMA stream that fails after others.
    void take_back_to(std::uint64_t total);
    // How many times take_back_to() has taken bytes back, ever: a chunk
    // whose decoding changed it gave bytes that are not part of it.
    [[nodiscard]] std::uint64_t take_backs() const { return take_backs_; }

    // How far into its payload the decoder has read, for progress inside a
    // long chunk; decoders report it on their slower paths.
    void note_input(std::uint64_t consumed) { input_consumed_ = consumed; }

    // Empty again, without a sink; keeps the memory.
    void clear();
    // From now on, bytes that do not fit go to `sink` (nullptr: none).
    void drain_to(ChunkSink* sink) { sink_ = sink; }
    // Drains every byte held into the sink.
    void flush();

  private:
    // Makes room for `n` more bytes: drains or throws when the window is
    // full, grows the allocation when it is not.
    void make_room(std::size_t n);
    void reallocate(std::size_t capacity);

    struct Free {
        std::size_t size;  // as allocated
        void operator()(std::uint8_t* p) const;
    };
    std::unique_ptr<std::uint8_t, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::size_t window_;
    std::uint64_t flushed_ = 0;
    std::uint64_t mark_ = 0;
    bool mark_pending_ = false;  // the sink has not yet taken a mark at mark_
    std::uint64_t input_consumed_ = 0;
    std::uint64_t take_backs_ = 0;
    ChunkSink* sink_ = nullptr;
};

}  // namespace zuv

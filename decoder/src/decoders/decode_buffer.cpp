#include "decoders/decode_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "byte_memory.h"
#include "decoder_limits.h"

namespace zuv {

void DecodeBuffer::Free::operator()(std::uint8_t* p) const { free_bytes(p, size); }

DecodeBuffer::DecodeBuffer(std::size_t window) : window_(window) {}

DecodeBuffer::DecodeBuffer(DecodeBuffer&& other) noexcept
    : data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      window_(other.window_),
      flushed_(std::exchange(other.flushed_, 0)),
      mark_(other.mark_),
      mark_pending_(std::exchange(other.mark_pending_, false)),
      input_consumed_(other.input_consumed_),
      sink_(std::exchange(other.sink_, nullptr)) {}

DecodeBuffer& DecodeBuffer::operator=(DecodeBuffer&& other) noexcept {
    if (this != &other) {
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        window_ = other.window_;
        flushed_ = std::exchange(other.flushed_, 0);
        mark_ = other.mark_;
        mark_pending_ = std::exchange(other.mark_pending_, false);
        input_consumed_ = other.input_consumed_;
        sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
}

DecodeBuffer::~DecodeBuffer() = default;

void DecodeBuffer::reallocate(std::size_t capacity) {
    auto* grown = allocate_bytes(capacity);
    if (grown == nullptr) {
        // A batch's buffer leaves the chunk to the committing thread, whose
        // buffer, a window at most, is its last chance.
        if (sink_ == nullptr) {
            throw DeferToCommitter{};
        }
        throw std::bad_alloc();
    }
    if (size_ != 0) {
        std::memcpy(grown, data_.get(), size_);
    }
    data_.reset(grown);
    data_.get_deleter().size = capacity;
    // The block may be larger: its room up to the window is used, never
    // past it, so that a full window still drains.
    capacity_ = std::max(capacity, std::min(allocated_size(capacity), window_));
}

void DecodeBuffer::make_room(std::size_t n) {
    if (n <= capacity_ - size_) {
        return;
    }
    if (n > window_ - std::min(window_, size_)) {
        // The window is full: drain its bytes, or let the committing
        // thread decode this chunk as a large one.
        if (sink_ == nullptr) {
            throw DeferToCommitter{};
        }
        flush();
        if (n <= capacity_) {
            return;
        }
    }
    // A single request larger than the window (a long literal run) is
    // granted: it is bounded by the payload, which is in memory already.
    reallocate(std::max({size_ + n, std::min(window_, capacity_ * 2), FIRST_CAPACITY}));
}

std::uint8_t* DecodeBuffer::grow(std::size_t n) {
    make_room(n);
    std::uint8_t* start = data_.get() + size_;
    size_ += n;
    return start;
}

std::span<std::uint8_t> DecodeBuffer::grow_up_to(std::size_t want) {
    want = std::max<std::size_t>(want, 1);
    if (size_ >= window_) {
        flush();  // drains the window, or throws
    }
    const std::size_t n = std::min(want, window_ - size_);
    return {grow(n), n};
}

void DecodeBuffer::append(ByteView bytes) {
    if (!bytes.empty()) {
        std::memcpy(grow(bytes.size()), bytes.data(), bytes.size());
    }
}

std::uint64_t DecodeBuffer::mark() {
    mark_ = total();
    mark_pending_ = true;
    return mark_;
}

void DecodeBuffer::take_back_to(std::uint64_t total) {
    if (total < this->total()) {
        ++take_backs_;
    }
    if (total >= flushed_) {
        size_ = static_cast<std::size_t>(total - flushed_);
        return;
    }
    // Only the last mark lies among the bytes drained.
    sink_->take_back_to_mark();
    flushed_ = total;
    size_ = 0;
}

void DecodeBuffer::flush() {
    if (sink_ == nullptr) {
        throw DeferToCommitter{};
    }
    const ByteView held = view();
    if (mark_pending_ && mark_ >= flushed_ && mark_ - flushed_ <= size_) {
        const auto split = static_cast<std::size_t>(mark_ - flushed_);
        sink_->take(held.first(split), input_consumed_);
        sink_->mark();
        sink_->take(held.subspan(split), input_consumed_);
        mark_pending_ = false;
    } else {
        sink_->take(held, input_consumed_);
    }
    flushed_ += size_;
    size_ = 0;
}

void DecodeBuffer::clear() {
    size_ = 0;
    flushed_ = 0;
    mark_pending_ = false;
    input_consumed_ = 0;
    sink_ = nullptr;
}

}  // namespace zuv

/*
 * Takes restored bytes in output order and either hashes them into a list of block digests
 * (`learn`), holds them until each block matches such a list (`follow`), or hands them straight to
 * the file or memory. `size_` counts the bytes accepted, held ones included, so block boundaries
 * and cuts are measured from it. A snapshot allows a rewind, and `finish` comes last, as it
 * settles the final short block.
 */
#include "run/restore_sink.h"

#include <algorithm>
#include <cstring>

#include "zuv/error.h"

namespace zuv {
namespace {

// Small enough to hold back one, large enough that its check value is a
// small share of the output (4 bytes a MiB).
constexpr std::uint64_t CHECKED_BLOCK = std::uint64_t{1} << 20;

[[noreturn]] void throw_changed() {
    throw Error(ErrorKind::changed, "The archive changed while it was restored");
}

}  // namespace

RestoreSink::RestoreSink(RestoreDestination target) : target_(target) {
    if (target_.follow != nullptr) {
        // `hold_back` never lets `held_` exceed one block, so this single reservation lasts the
        // run.
        held_.reserve(CHECKED_BLOCK);
    }
}

void RestoreSink::write(ByteView bytes) {
    // Bytes past the cut are dropped. With a cut at 100 and `size_` at 90, a write of 30 passes
    // 10; the inner min keeps the subtraction from wrapping once `size_` is beyond the cut.
    if (cut_at_) {
        bytes = bytes.first(static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), *cut_at_ - std::min(*cut_at_, size_))));
    }
    if (target_.learn != nullptr) {
        learn_blocks(bytes);
    } else if (target_.follow != nullptr) {
        hold_back(bytes);
    } else {
        deliver(bytes);
    }
    // Advanced last, because `learn_blocks` takes `size_` as the position of the first byte it is
    // given.
    size_ += bytes.size();
}

void RestoreSink::deliver(ByteView bytes) {
    if (target_.file != nullptr) {
        target_.file->write(bytes);
        target_.file->stop_if_write_failed();
    } else if (target_.memory != nullptr && !bytes.empty()) {
        // resize and memcpy: the allocator constructs byte by byte.
        const std::size_t at = target_.memory->size();
        target_.memory->resize(at + bytes.size());
        std::memcpy(target_.memory->data() + at, bytes.data(), bytes.size());
    }
}

void RestoreSink::learn_blocks(ByteView bytes) {
    std::uint64_t at = size_;
    while (!bytes.empty()) {
        // Stops at the block boundary: at position 1,048,000, a write of 1,000 bytes gives 576 to
        // this block and 424 to the next.
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), CHECKED_BLOCK - at % CHECKED_BLOCK));
        block_sha_.update(bytes.first(n));
        bytes = bytes.subspan(n);
        at += n;
        if (at % CHECKED_BLOCK == 0) {
            target_.learn->blocks.push_back(block_sha_.digest());
            block_sha_.reset();
        }
    }
}

void RestoreSink::hold_back(ByteView bytes) {
    while (!bytes.empty()) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), CHECKED_BLOCK - held_.size()));
        held_.insert(held_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        if (held_.size() == CHECKED_BLOCK) {
            release_held();
        }
    }
}

void RestoreSink::release_held() {
    const std::vector<Sha256Digest>& checked = target_.follow->blocks;
    block_sha_.reset();
    block_sha_.update(held_);
    // The count is tested first, so output with more blocks than were learned fails here instead
    // of indexing past the list. Nothing of a mismatched block is delivered.
    if (released_blocks_ >= checked.size() || block_sha_.digest() != checked[released_blocks_]) {
        throw_changed();
    }
    deliver(held_);
    held_.clear();
    ++released_blocks_;
}

void RestoreSink::snapshot() {
    snapshot_size_ = size_;
    if (target_.learn != nullptr) {
        // A hash cannot give bytes back, so its state in mid-block is copied.
        snapshot_sha_ = block_sha_;
        snapshot_blocks_ = target_.learn->blocks.size();
    }
}

void RestoreSink::rewind_to_snapshot() {
    if (snapshot_size_ >= size_) {
        return;
    }
    if (target_.learn != nullptr) {
        block_sha_ = snapshot_sha_;
        target_.learn->blocks.resize(snapshot_blocks_);
        size_ = snapshot_size_;
        return;
    }
    // Output position of the first held byte. With 2 blocks released and a snapshot at 2.5 MiB,
    // `held_` shrinks to 0.5 MiB and the destination is untouched.
    const std::uint64_t held_from = released_blocks_ * CHECKED_BLOCK;
    if (target_.follow != nullptr && snapshot_size_ >= held_from) {
        held_.resize(static_cast<std::size_t>(snapshot_size_ - held_from));
        size_ = snapshot_size_;
        return;
    }
    size_ = snapshot_size_;
    if (target_.file != nullptr) {
        // A device or pipe cannot take bytes back: this fails the run.
        target_.file->truncate(size_);
        target_.file->stop_if_write_failed();
    } else if (target_.memory != nullptr) {
        target_.memory->resize(static_cast<std::size_t>(size_));
    }
}

void RestoreSink::begin_streamed(std::uint64_t record_number) {
    streamed_number_ = record_number;
    streamed_start_ = size_;
    if (target_.follow != nullptr) {
        const auto found = target_.follow->cut_lengths.find(record_number);
        if (found != target_.follow->cut_lengths.end()) {
            cut_at_ = size_ + found->second;
        }
    }
}

void RestoreSink::end_streamed() {
    if (target_.learn != nullptr) {
        // Measured after any rewind, so this is the length that was kept.
        target_.learn->cut_lengths[streamed_number_] = size_ - streamed_start_;
    }
    cut_at_.reset();
}

void RestoreSink::note_taken_back(std::uint64_t record_number, std::uint64_t length) {
    if (target_.learn != nullptr) {
        target_.learn->cut_lengths[record_number] = length;
    }
}

void RestoreSink::finish() {
    if (target_.learn != nullptr) {
        // Output ending exactly on a boundary has already stored its last digest.
        if (size_ % CHECKED_BLOCK != 0) {
            target_.learn->blocks.push_back(block_sha_.digest());
        }
        target_.learn->size = size_;
    } else if (target_.follow != nullptr) {
        // Compared before the held tail goes out, so a wrong total fails without delivering it.
        if (size_ != target_.follow->size) {
            throw_changed();
        }
        if (!held_.empty()) {
            release_held();
        }
    }
}

}  // namespace zuv

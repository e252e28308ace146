/*
 * Both sinks cut the output at the same CHECKED_BLOCK boundaries, counted from its first byte, so
 * the nth digest stored by one run is compared with the nth block of the other. LearningSink
 * hashes bytes as they pass and keeps none, while FollowingSink keeps a block whole until its
 * digest is known. CheckedOutput links them and is complete only after LearningSink::finish().
 */
#include "run/checked_output.h"

#include <algorithm>

#include "decoder_limits.h"
#include "zuv/error.h"

namespace zuv {
namespace {

[[noreturn]] void throw_changed() {
    throw Error(ErrorKind::changed, "The archive changed while it was restored");
}

}  // namespace

std::size_t LearningSink::put(ByteView bytes) {
    const std::size_t kept = bytes.size();
    std::uint64_t at = size();
    while (!bytes.empty()) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), CHECKED_BLOCK - at % CHECKED_BLOCK));
        block_sha_.update(bytes.first(n));
        bytes = bytes.subspan(n);
        at += n;
        if (at % CHECKED_BLOCK == 0) {
            checked_.blocks.push_back(block_sha_.digest());
            block_sha_.reset();
        }
    }
    return kept;
}

// Saves the hash state itself, since a SHA-256 cannot be rewound to the middle of a block.
void LearningSink::remember_mark() {
    mark_sha_ = block_sha_;
    mark_blocks_ = checked_.blocks.size();
}

void LearningSink::take_back(std::uint64_t /*size*/) {
    block_sha_ = mark_sha_;
    checked_.blocks.resize(mark_blocks_);
}

void LearningSink::begin_large(std::uint64_t record_number) {
    large_number_ = record_number;
    large_start_ = size();
}

void LearningSink::end_large() { checked_.cut_lengths[large_number_] = size() - large_start_; }

void LearningSink::note_taken_back(std::uint64_t record_number, std::uint64_t length) {
    checked_.cut_lengths[record_number] = length;
}

void LearningSink::finish() {
    if (size() % CHECKED_BLOCK != 0) {
        checked_.blocks.push_back(block_sha_.digest());
    }
    checked_.size = size();
}

FollowingSink::FollowingSink(const CheckedOutput& checked, RestoreSink& out)
    : checked_(checked), out_(out) {
    held_.reserve(CHECKED_BLOCK);
}

std::size_t FollowingSink::put(ByteView bytes) {
    // With a cut at 100 and 90 bytes taken, 30 offered bytes shrink to 10; the inner min keeps the
    // subtraction from wrapping if size() is past the cut.
    if (cut_at_) {
        bytes = bytes.first(static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), *cut_at_ - std::min(*cut_at_, size()))));
    }
    const std::size_t kept = bytes.size();
    while (!bytes.empty()) {
        const auto n = static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), CHECKED_BLOCK - held_.size()));
        held_.insert(held_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        bytes = bytes.subspan(n);
        if (held_.size() == CHECKED_BLOCK) {
            release_held();
        }
    }
    return kept;
}

void FollowingSink::release_held() {
    block_sha_.reset();
    block_sha_.update(held_);
    // The index test comes first: an output longer than the checked one has no digest to compare
    // with.
    if (released_blocks_ >= checked_.blocks.size() ||
        block_sha_.digest() != checked_.blocks[released_blocks_]) {
        throw_changed();
    }
    out_.write(held_);
    held_.clear();
    ++released_blocks_;
}

void FollowingSink::take_back(std::uint64_t size) {
    const std::uint64_t held_from = released_blocks_ * CHECKED_BLOCK;
    // The new total decides: with two blocks released, a size of 2 * CHECKED_BLOCK + 5 leaves five
    // bytes held.
    if (size >= held_from) {
        held_.resize(static_cast<std::size_t>(size - held_from));
    } else {
        out_.drop_back_to(size);
    }
}

void FollowingSink::begin_large(std::uint64_t record_number) {
    const auto found = checked_.cut_lengths.find(record_number);
    if (found != checked_.cut_lengths.end()) {
        cut_at_ = size() + found->second;
    }
}

void FollowingSink::end_large() { cut_at_.reset(); }

void FollowingSink::finish() {
    if (size() != checked_.size) {
        throw_changed();
    }
    // When the output ends on a block boundary nothing is held, and no digest exists for an empty
    // block.
    if (!held_.empty()) {
        release_held();
    }
    out_.finish();
}

}  // namespace zuv

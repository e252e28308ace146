/*
 * The checking pass cuts the output into blocks of CHECKED_BLOCK bytes and keeps a digest of each;
 * the writing pass cuts it at the same offsets, gathers a block in held_ and compares digests by
 * index before the block goes to out_. CheckedOutput is all that links the two. The checking pass
 * must have committed first, since its commit adds the digest of a short last block and the total
 * size.
 */
#include "run/device_passes.h"

#include <algorithm>

#include "decoder_limits.h"
#include "zuv/error.h"

namespace zuv {
namespace {

[[noreturn]] void throw_changed() {
    throw Error(ErrorKind::changed, "The archive changed while it was restored");
}

}  // namespace

std::size_t CheckingPass::put(ByteView bytes) {
    const std::size_t kept = bytes.size();
    std::uint64_t at = size();
    while (!bytes.empty()) {
        // Stops at the block's end: with 10 bytes left in the block and 30 arriving, 10 close it
        // and 20 start the next.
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

void CheckingPass::remember_mark() {
    // A hash cannot be run backwards, so its unfinished state is copied; blocks closed after the
    // mark are later dropped by count.
    mark_sha_ = block_sha_;
    mark_blocks_ = checked_.blocks.size();
}

void CheckingPass::take_back(std::uint64_t /*size*/) {
    block_sha_ = mark_sha_;
    checked_.blocks.resize(mark_blocks_);
}

void CheckingPass::hand_on(const RecordOutput& record) {
    const std::uint64_t start = size();
    Destination::hand_on(record);
    if (record.large != nullptr || record.taken_back) {
        checked_.lengths_found[record.number] = size() - start;
    }
}

void CheckingPass::commit() {
    if (size() % CHECKED_BLOCK != 0) {
        checked_.blocks.push_back(block_sha_.digest());
    }
    checked_.size = size();
}

WritingPass::WritingPass(const CheckedOutput& checked, Destination& out)
    : checked_(checked), out_(out) {
    held_.reserve(CHECKED_BLOCK);
}

std::size_t WritingPass::put(ByteView bytes) {
    // With the end at 100 and 90 bytes already taken, a piece of 25 is cut to 10; past the end the
    // inner min gives 0 instead of wrapping.
    if (end_at_) {
        bytes = bytes.first(static_cast<std::size_t>(
            std::min<std::uint64_t>(bytes.size(), *end_at_ - std::min(*end_at_, size()))));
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

void WritingPass::release_held() {
    block_sha_.reset();
    block_sha_.update(held_);
    // The index is tested first, as an output longer than the checked one has no digest to compare
    // with.
    if (released_blocks_ >= checked_.blocks.size() ||
        block_sha_.digest() != checked_.blocks[released_blocks_]) {
        throw_changed();
    }
    out_.write(held_);
    held_.clear();
    ++released_blocks_;
}

void WritingPass::take_back(std::uint64_t size) {
    const std::uint64_t held_from = released_blocks_ * CHECKED_BLOCK;
    if (size >= held_from) {
        held_.resize(static_cast<std::size_t>(size - held_from));
    } else {
        out_.take_back_to(size);
    }
}

void WritingPass::hand_on(const RecordOutput& record) {
    if (record.large != nullptr) {
        const auto found = checked_.lengths_found.find(record.number);
        if (found != checked_.lengths_found.end()) {
            end_at_ = size() + found->second;
        }
    }
    Destination::hand_on(record);
    end_at_.reset();
}

void WritingPass::commit() {
    // Compared before the short last block is released, so a wrong length writes nothing more.
    if (size() != checked_.size) {
        throw_changed();
    }
    if (!held_.empty()) {
        release_held();
    }
    out_.commit();
}

}  // namespace zuv

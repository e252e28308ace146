// A device or a pipe cannot take bytes back, so it is restored in two
// passes. The checking pass writes nothing and learns the output as it was
// checked (CheckingPass): its length, the check value of each block of it
// and the length of each chunk that could end early. The writing pass
// follows it (WritingPass): it holds the output back a block at a time and
// writes a block only once its check value matches the checking pass's, so
// no byte reaches the device that the checking pass did not check, whatever
// happens to the archive in between; and it ends each large chunk at the
// length the checking pass found, so bytes a decoder gives and later takes
// back (an LZMA stream that fails after others) never leave the run.
//
// Which chunks are large is not the same in both passes: a chunk a worker
// could not get memory for is decoded on the committing thread, which
// depends on timing. So the checking pass notes the length of every large
// chunk and of every chunk whose decoder took bytes back in a batch; a
// chunk the writing pass finds large without either gives no bytes back, as
// it did not in the checking pass.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bytes.h"
#include "destination.h"
#include "digest/sha256.h"

namespace zuv {

struct CheckedOutput {
    std::uint64_t size = 0;
    std::vector<Sha256Digest> blocks;  // of each CHECKED_BLOCK bytes, the last one maybe shorter
    // Record number to chunk length: large chunks, or taken back from.
    std::unordered_map<std::uint64_t, std::uint64_t> lengths_found;
};

// The checking pass: writes nothing, fills `checked`. Takes bytes back only
// to its mark.
class CheckingPass final : public Destination {
  public:
    explicit CheckingPass(CheckedOutput& checked) : checked_(checked) {}

    void hand_on(const RecordOutput& record) override;
    void commit() override;

  private:
    std::size_t put(ByteView bytes) override;
    void remember_mark() override;
    void take_back(std::uint64_t size) override;

    CheckedOutput& checked_;
    // The hash of the block being filled.
    Sha256 block_sha_;
    Sha256 mark_sha_;
    std::size_t mark_blocks_ = 0;
};

// The writing pass: writes to `out` only what the checking pass checked,
// and fails unless the output is the one that was checked; its commit is
// `out`'s.
class WritingPass final : public Destination {
  public:
    WritingPass(const CheckedOutput& checked, Destination& out);

    void hand_on(const RecordOutput& record) override;
    void commit() override;

  private:
    std::size_t put(ByteView bytes) override;
    void take_back(std::uint64_t size) override;
    void release_held();

    const CheckedOutput& checked_;
    Destination& out_;
    Sha256 block_sha_;
    // The block held back, and how many went out before it.
    Bytes held_;
    std::size_t released_blocks_ = 0;
    // Where the large chunk being written ends.
    std::optional<std::uint64_t> end_at_;
};

}  // namespace zuv

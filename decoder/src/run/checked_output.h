// A device or a pipe cannot take bytes back, so it is restored in two runs.
// The first writes nothing and learns the output as it was checked
// (LearningSink): its length, the check value of each block of it and the
// length of each chunk that could be cut short. The second follows it
// (FollowingSink): it holds the output back a block at a time and writes a
// block only once its check value matches the first run's, so no byte
// reaches the device that the first run did not check, whatever happens to
// the archive in between; and it cuts each large chunk at the length the
// first run found, so bytes a decoder gives and later takes back (an LZMA
// pass that fails after others) never leave the run.
//
// Which chunks are large is not the same in both runs: a chunk a worker
// could not get memory for is decoded on the committing thread, which
// depends on timing. So the first run records the length of every large
// chunk and of every chunk whose decoder took bytes back in a batch; a
// chunk the second run finds large without either gives no bytes back, as
// it did not in the first.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bytes.h"
#include "digest/sha256.h"
#include "run/restore_sink.h"

namespace zuv {

struct CheckedOutput {
    std::uint64_t size = 0;
    std::vector<Sha256Digest> blocks;  // of each CHECKED_BLOCK bytes, the last one maybe shorter
    // Record number to chunk length: large chunks, or taken back from.
    std::unordered_map<std::uint64_t, std::uint64_t> cut_lengths;
};

// The first run: writes nothing, fills `checked`. Takes bytes back only to
// its mark.
class LearningSink final : public RestoreSink {
  public:
    explicit LearningSink(CheckedOutput& checked) : checked_(checked) {}

    void begin_large(std::uint64_t record_number) override;
    void end_large() override;
    void note_taken_back(std::uint64_t record_number, std::uint64_t length) override;
    void finish() override;

  private:
    std::size_t put(ByteView bytes) override;
    void remember_mark() override;
    void take_back(std::uint64_t size) override;

    CheckedOutput& checked_;
    // The hash of the block being filled.
    Sha256 block_sha_;
    Sha256 mark_sha_;
    std::size_t mark_blocks_ = 0;
    // The large chunk being written.
    std::uint64_t large_number_ = 0;
    std::uint64_t large_start_ = 0;
};

// The second run: writes to `out` only what the first run checked, and
// fails unless the output is the one that was checked.
class FollowingSink final : public RestoreSink {
  public:
    FollowingSink(const CheckedOutput& checked, RestoreSink& out);

    void begin_large(std::uint64_t record_number) override;
    void end_large() override;
    void finish() override;

  private:
    std::size_t put(ByteView bytes) override;
    void take_back(std::uint64_t size) override;
    void release_held();

    const CheckedOutput& checked_;
    RestoreSink& out_;
    Sha256 block_sha_;
    // The block held back, and how many went out before it.
    Bytes held_;
    std::size_t released_blocks_ = 0;
    // Where the large chunk being written is cut.
    std::optional<std::uint64_t> cut_at_;
};

}  // namespace zuv

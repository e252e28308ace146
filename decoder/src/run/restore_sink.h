// Where a run puts the restored bytes, in order: an OutputFile, memory, or
// nowhere (a run that only checks).
//
// A device or a pipe cannot take bytes back, so it is restored in two runs.
// The first writes nothing and learns the output as it was checked
// (CheckedOutput): its length, the check value of each block of it and the
// length of each chunk that could be cut short. The second follows it: it
// holds the output back a block at a time and writes a block only once its
// check value matches the first run's, so no byte reaches the device that
// the first run did not check, whatever happens to the archive in between;
// and it cuts each streamed chunk at the length the first run found, so
// bytes a decoder gives and later takes back (an LZMA pass that fails after
// others) never leave the run.
//
// Which chunks stream is not the same in both runs: a chunk a worker could
// not get memory for streams on the committing thread, which depends on
// timing. So the first run records the length of every chunk it streamed
// and of every chunk whose decoder took bytes back in a batch; a chunk the
// second run streams without either gives no bytes back, as it did not in
// the first.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "bytes.h"
#include "digest/sha256.h"
#include "files/output_file.h"

namespace zuv {

struct CheckedOutput {
    std::uint64_t size = 0;
    std::vector<Sha256Digest> blocks;  // of each CHECKED_BLOCK bytes, the last one maybe shorter
    // Record number to chunk length: chunks streamed, or taken back from.
    std::unordered_map<std::uint64_t, std::uint64_t> cut_lengths;
};

struct RestoreDestination {
    OutputFile* file = nullptr;
    Bytes* memory = nullptr;
    CheckedOutput* learn = nullptr;         // filled by a run that checks
    const CheckedOutput* follow = nullptr;  // what the run that writes may write
};

class RestoreSink {
  public:
    explicit RestoreSink(RestoreDestination target);

    void write(ByteView bytes);
    [[nodiscard]] std::uint64_t size() const { return size_; }

    // Remembers this point of the output; rewind_to_snapshot() comes back
    // to it (a decoder takes back bytes it gave).
    void snapshot();
    void rewind_to_snapshot();

    // Around a chunk streamed through the window, as it is written.
    void begin_streamed(std::uint64_t record_number);
    void end_streamed();
    // A chunk decoded in a batch, `length` bytes long, whose decoder took
    // back bytes it had given.
    void note_taken_back(std::uint64_t record_number, std::uint64_t length);

    // After the last chunk: a run that follows writes its last block, and
    // fails unless the output is the one that was checked.
    void finish();

  private:
    void deliver(ByteView bytes);
    void learn_blocks(ByteView bytes);
    void hold_back(ByteView bytes);
    void release_held();

    RestoreDestination target_;
    std::uint64_t size_ = 0;
    std::uint64_t snapshot_size_ = 0;
    // Learning: the hash of the block being filled.
    Sha256 block_sha_;
    Sha256 snapshot_sha_;
    std::size_t snapshot_blocks_ = 0;
    // Following: the block held back, and how many went out before it.
    Bytes held_;
    std::size_t released_blocks_ = 0;
    // The streamed chunk being written.
    std::uint64_t streamed_number_ = 0;
    std::uint64_t streamed_start_ = 0;
    std::optional<std::uint64_t> cut_at_;
};

}  // namespace zuv

// The sinks that deliver every byte at once: to the output file, to memory
// (decode_archive, tests, fuzzers), or nowhere (check_zuv).
#pragma once

#include "files/output_file.h"
#include "run/restore_sink.h"

namespace zuv {

class FileSink final : public RestoreSink {
  public:
    explicit FileSink(OutputFile& file) : file_(file) {}

  private:
    std::size_t put(ByteView bytes) override;
    // A device or pipe cannot take bytes back: this fails the run.
    void take_back(std::uint64_t size) override;

    OutputFile& file_;
};

class MemorySink final : public RestoreSink {
  public:
    explicit MemorySink(Bytes& memory) : memory_(memory) {}

  private:
    std::size_t put(ByteView bytes) override;
    void take_back(std::uint64_t size) override;

    Bytes& memory_;
};

class DiscardingSink final : public RestoreSink {
  private:
    std::size_t put(ByteView bytes) override { return bytes.size(); }
    void take_back(std::uint64_t /*size*/) override {}
};

}  // namespace zuv

// The destinations that are no file: memory (decode_archive, tests,
// fuzzers), and nowhere (check_zuv, and an output that could not be set up,
// whose failure waits for the commit, behind any failure of the archive).
#pragma once

#include <exception>
#include <utility>

#include "destination.h"

namespace zuv {

class MemoryDestination final : public Destination {
  public:
    explicit MemoryDestination(Bytes& memory) : memory_(memory) {}
    void commit() override {}

  private:
    std::size_t put(ByteView bytes) override;
    void take_back(std::uint64_t size) override;

    Bytes& memory_;
};

class DiscardingDestination final : public Destination {
  public:
    // `failure`, when set, is what commit() throws.
    explicit DiscardingDestination(std::exception_ptr failure = nullptr)
        : failure_(std::move(failure)) {}
    void commit() override;

  private:
    std::size_t put(ByteView bytes) override { return bytes.size(); }
    void take_back(std::uint64_t /*size*/) override {}

    std::exception_ptr failure_;
};

}  // namespace zuv

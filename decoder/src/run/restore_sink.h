// Where a run puts the restored bytes, in order: an OutputFile, memory, or
// nowhere (a run that only checks).
#pragma once

#include <cstdint>
#include <cstring>

#include "bytes.h"
#include "files/output_file.h"

namespace zuv {

struct RestoreDestination {
    OutputFile* file = nullptr;
    Bytes* memory = nullptr;
};

class RestoreSink {
  public:
    explicit RestoreSink(RestoreDestination target) : target_(target) {}

    void write(ByteView bytes) {
        size_ += bytes.size();
        if (target_.file != nullptr) {
            target_.file->write(bytes);
        } else if (target_.memory != nullptr && !bytes.empty()) {
            // resize and memcpy: the allocator constructs byte by byte.
            const std::size_t at = target_.memory->size();
            target_.memory->resize(at + bytes.size());
            std::memcpy(target_.memory->data() + at, bytes.data(), bytes.size());
        }
    }
    // Drops the bytes past `size`.
    void truncate(std::uint64_t size) {
        size_ = size;
        if (target_.file != nullptr) {
            target_.file->truncate(size);
        } else if (target_.memory != nullptr) {
            target_.memory->resize(static_cast<std::size_t>(size));
        }
    }
    [[nodiscard]] std::uint64_t size() const { return size_; }

  private:
    RestoreDestination target_;
    std::uint64_t size_ = 0;
};

}  // namespace zuv

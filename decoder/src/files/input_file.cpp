// The archive is read with positioned reads (pread, or ReadFile at an
// offset), which need no shared file position and so serve every thread at
// once. It is never mapped into memory: a file cut short while mapped would
// end the process at the first touch of a lost page, where a read reports it.
#include "files/input_file.h"

#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "files/native_file.h"
#include "files/native_input.h"
#include "files/platform_error.h"

namespace zuv {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_shrank(const fs::path& path) {
    throw file_error(FileAccess::read, path, "the file shrank while it was read");
}

// Reads a pipe or a device to its end. The buffer never grows past one byte
// more than the limit: that byte tells that the input is too large, before
// an endless device takes the machine's memory.
Bytes read_to_end(NativeHandle file, const fs::path& path, const WholeRead& whole) {
    constexpr std::size_t FIRST_READ = std::size_t{64} << 10;
    const std::size_t most = static_cast<std::size_t>(std::min<std::uint64_t>(
                                 whole.memory_limit, std::numeric_limits<std::size_t>::max() - 1)) +
                             1;
    Bytes bytes;
    std::size_t used = 0;
    bool start_checked = !whole.check_start;
    const auto check_start = [&](bool at_end) {
        if (!start_checked && (at_end || used >= whole.start_size)) {
            start_checked = true;
            whole.check_start(ByteView(bytes).first(std::min(used, whole.start_size)));
        }
    };
    try {
        for (;;) {
            if (used == bytes.size()) {
                if (used == most) {
                    throw_read_error(path, std::errc::file_too_large);
                }
                bytes.resize(std::min(used + std::max(used, FIRST_READ), most));
            }
            const std::size_t room = std::min(bytes.size() - used, MAX_IO);
            const std::size_t got =
                read_some(file, path, std::span(bytes).subspan(used, room), whole.cancel);
            if (got == 0) {
                break;
            }
            used += got;
            check_start(false);
        }
        check_start(true);
    } catch (const std::bad_alloc&) {
        throw_read_error(path, std::errc::not_enough_memory);
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace

struct InputFile::Impl {
    fs::path path;
    NativeFile file;         // a regular file, read as the run goes
    Bytes whole;             // a pipe or a device, read at open
    ByteView memory;         // what is read when there is no file
    std::uint64_t size = 0;  // when the run started
};

InputFile::InputFile(const fs::path& path, const WholeRead& whole)
    : impl_(std::make_unique<Impl>()) {
    impl_->path = path;
    OpenedInput opened = open_input(path);
    if (opened.regular) {
        impl_->file = std::move(opened.file);
        impl_->size = opened.size;
        return;
    }
    impl_->whole = read_to_end(opened.file.get(), path, whole);
    impl_->memory = impl_->whole;
    impl_->size = impl_->whole.size();
}

InputFile::InputFile(ByteView bytes) : impl_(std::make_unique<Impl>()) {
    impl_->memory = bytes;
    impl_->size = bytes.size();
}

InputFile::~InputFile() = default;

std::uint64_t InputFile::size() const { return impl_->size; }

void InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> dst) const {
    if (offset > impl_->size || dst.size() > impl_->size - offset) {
        throw std::out_of_range("a read past the archive's size at the start of the run");
    }
    if (!impl_->file.valid()) {
        std::ranges::copy(impl_->memory.subspan(static_cast<std::size_t>(offset), dst.size()),
                          dst.begin());
        return;
    }
    while (!dst.empty()) {
        const std::size_t got = read_some_at(impl_->file.get(), impl_->path, offset,
                                             dst.first(std::min(dst.size(), MAX_IO)));
        if (got == 0) {
            throw_shrank(impl_->path);
        }
        dst = dst.subspan(got);
        offset += got;
    }
}

}  // namespace zuv

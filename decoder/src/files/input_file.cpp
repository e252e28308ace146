// The archive is read with positioned reads (pread, or ReadFile at an
// offset), which need no shared file position and so serve every thread at
// once. It is never mapped into memory: a file cut short while mapped would
// end the process at the first touch of a lost page, where a read reports it.
#include "files/input_file.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "decoder_limits.h"
#include "files/native_file.h"
#include "files/native_input.h"
#include "files/platform_error.h"

namespace zuv {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throw_shrank(const fs::path& path) {
    throw file_error(FileAccess::read, path, "the file shrank while it was read",
                     ErrorKind::changed);
}

using Pieces = std::vector<std::unique_ptr<std::uint8_t[]>>;

// Reads a pipe or a device to its end; returns its size. Never reads more
// than one byte past the limit: that byte tells that the input is too large,
// before an endless device takes the machine's memory.
std::uint64_t read_to_end(NativeHandle file, const fs::path& path, const WholeRead& whole,
                          Pieces& pieces) {
    const std::uint64_t most =
        std::min(whole.memory_limit, std::numeric_limits<std::uint64_t>::max() - 1) + 1;
    std::uint64_t used = 0;
    bool start_checked = !whole.check_start;
    const auto check_start = [&](bool at_end) {
        if (!start_checked && (at_end || used >= whole.start_size)) {
            start_checked = true;
            const auto n =
                static_cast<std::size_t>(std::min<std::uint64_t>(used, whole.start_size));
            whole.check_start(ByteView(pieces.empty() ? nullptr : pieces.front().get(), n));
        }
    };
    try {
        for (;;) {
            if (used == most) {
                // The memory limit, not the disk's: no space to free helps.
                throw file_error(FileAccess::read, path,
                                 reason_text(std::make_error_code(std::errc::file_too_large)),
                                 ErrorKind::memory);
            }
            if (used == pieces.size() * STREAMED_INPUT_PIECE) {
                // Uninitialised on purpose: untouched pages take no memory.
                pieces.emplace_back(new std::uint8_t[STREAMED_INPUT_PIECE]);
            }
            const std::size_t at = used % STREAMED_INPUT_PIECE;
            const auto room = static_cast<std::size_t>(
                std::min<std::uint64_t>(STREAMED_INPUT_PIECE - at, most - used));
            const std::size_t got =
                read_some(file, path, std::span(pieces.back().get() + at, room), whole.cancel);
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
    return used;
}

}  // namespace

struct InputFile::Impl {
    fs::path path;
    NativeFile file;         // a regular file, read as the run goes
    Pieces pieces;           // a pipe or a device, read at open
    ByteView memory;         // what is read when there is neither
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
    impl_->size = read_to_end(opened.file.get(), path, whole, impl_->pieces);
}

InputFile::InputFile(ByteView bytes) : impl_(std::make_unique<Impl>()) {
    impl_->memory = bytes;
    impl_->size = bytes.size();
}

InputFile::~InputFile() = default;

std::uint64_t InputFile::size() const { return impl_->size; }

void InputFile::read_at(std::uint64_t offset, std::span<std::uint8_t> dst) const {
    if (offset > impl_->size || dst.size() > impl_->size - offset) {
        throw Error(ErrorKind::internal,
                    "Internal error: a read past the archive's size at the start of the run");
    }
    if (!impl_->pieces.empty()) {
        while (!dst.empty()) {
            const std::size_t at = static_cast<std::size_t>(offset % STREAMED_INPUT_PIECE);
            const std::size_t n = std::min(dst.size(), STREAMED_INPUT_PIECE - at);
            std::copy_n(
                impl_->pieces[static_cast<std::size_t>(offset / STREAMED_INPUT_PIECE)].get() + at,
                n, dst.begin());
            dst = dst.subspan(n);
            offset += n;
        }
        return;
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

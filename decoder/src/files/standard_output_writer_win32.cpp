/*
 * Sends the bytes to standard output in blocks of at most MAX_IO until none remain, throwing at
 * the first failed write.
 */
#include <algorithm>

#include "files/native_file.h"
#include "files/standard_output_writer.h"
#include "zuv/error.h"

namespace zuv {

// WriteFile cannot be polled: the flag is read before each write.
void write_standard_output(ByteView bytes, const std::atomic<bool>* cancel) {
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!bytes.empty()) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            throw CancelledError();
        }
        DWORD written = 0;
        if (::WriteFile(out, bytes.data(), static_cast<DWORD>(std::min(bytes.size(), MAX_IO)),
                        &written, nullptr) == 0) {
            throw_standard_output_error();
        }
        // Advances by the count reported, so a partial write continues with the first unwritten
        // byte.
        bytes = bytes.subspan(written);
    }
}

}  // namespace zuv

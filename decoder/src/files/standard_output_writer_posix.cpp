#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "decoder_limits.h"
#include "files/native_file.h"
#include "files/standard_output_writer.h"
#include "zuv/error.h"

namespace zuv {
namespace {

// Whether standard output can take bytes now, waiting for it in short polls
// that a cancel ends. A descriptor poll cannot watch (a regular file) is
// always ready.
void wait_until_writable(const std::atomic<bool>* cancel) {
    for (;;) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            throw CancelledError();
        }
        pollfd ready{.fd = STDOUT_FILENO, .events = POLLOUT, .revents = 0};
        if (::poll(&ready, 1, CANCEL_POLL_MS) != 0) {
            return;
        }
    }
}

}  // namespace

void write_standard_output(ByteView bytes, const std::atomic<bool>* cancel) {
    while (!bytes.empty()) {
        wait_until_writable(cancel);
        const ssize_t written =
            ::write(STDOUT_FILENO, bytes.data(), std::min(bytes.size(), MAX_IO));
        if (written < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                continue;
            }
            throw_standard_output_error();
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
}

}  // namespace zuv

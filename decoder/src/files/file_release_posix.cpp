#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <thread>

#include "files/file_release.h"
#include "spare_thread.h"

namespace zuv {
namespace {

// The child of a process with other threads may make async-signal-safe
// calls only. An empty range is refused by close_range(), harmlessly.
void close_all_but(int keep, int other_keep) {
    // Values, not std::minmax's references, which would outlive its
    // arguments here.
    const auto low = static_cast<unsigned>(std::min(keep, other_keep));
    const auto high = static_cast<unsigned>(std::max(keep, other_keep));
    if (low > 0) {
        ::close_range(0, low - 1, 0);
    }
    ::close_range(low + 1, high - 1, 0);
    ::close_range(high + 1, UINT32_MAX, 0);
}

[[noreturn]] void close_when_alone(int file, int parent_gone) {
    // The parent's pipes (a log read to its end) must not wait for the
    // freeing.
    close_all_but(file, parent_gone);
    char byte = 0;
    // End of file: the parent has let go of the file, so this close is
    // the last one.
    while (::read(parent_gone, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(file);
    ::_exit(0);
}

}  // namespace

void release_in_background(NativeFile file) {
    if (!file.valid()) {
        return;
    }
    int handover[2];
    if (::pipe2(handover, O_CLOEXEC) != 0) {
        return;
    }
    NativeFile parent_gone(handover[0]);
    NativeFile let_go(handover[1]);
    // _Fork: no atfork handlers run in the child, which must stay within
    // async-signal-safe calls.
    const pid_t child = ::_Fork();
    if (child == 0) {
        close_when_alone(file.get(), parent_gone.get());
    }
    file.close();
    let_go.close();
    if (child < 0) {
        return;
    }
    // waitpid() leaves the process free to exit: unlike a close() it is cut
    // short, and the child is then handed to init.
    // With no thread to spare the child waits as a zombie for the
    // program's end.
    std::thread waiter = spare_thread([child] {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
    });
    if (waiter.joinable()) {
        waiter.detach();
    }
}

}  // namespace zuv

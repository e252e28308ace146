/*
 * Draws the progress text over itself by starting with "\r", and remembers in shown_ how many
 * characters have to be covered or wiped. The mutex keeps a redraw, a wipe and a log line from
 * mixing.
 */
#include "progress_line.h"

#include <cstdio>
#include <string>

#include "console.h"

namespace zuv::app {
namespace {

constexpr double MEBIBYTE = 1024.0 * 1024.0;

}  // namespace

void ProgressLine::show(const Progress& progress) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // An empty archive counts as fully decoded, which avoids dividing by zero.
    const double share = progress.archive_size == 0
                             ? 100.0
                             : 100.0 * static_cast<double>(progress.archive_decoded) /
                                   static_cast<double>(progress.archive_size);
    const double restored = static_cast<double>(progress.restored) / MEBIBYTE;
    char text[96];
    const int length = std::snprintf(text, sizeof text, "%5.1f %%  %.1f MiB restored  %.1f MiB/s",
                                     share, restored, seconds > 0 ? restored / seconds : 0.0);
    const std::lock_guard lock(mutex_);
    std::string line = "\r" + std::string(text, static_cast<std::size_t>(length));
    // Blanks cover what a longer line left behind: after 40 characters, a text of 38 gets two. The
    // "\r" is not counted.
    if (shown_ > line.size() - 1) {
        line.append(shown_ - (line.size() - 1), ' ');
    }
    write_to_terminal(terminal_, line);
    shown_ = line.size() - 1;
}

void ProgressLine::print_over(const std::function<void()>& print) {
    const std::lock_guard lock(mutex_);
    wipe();
    // Runs with the mutex held, so `print` must not call this object again.
    print();
}

void ProgressLine::start() {
    const std::lock_guard lock(mutex_);
    start_ = std::chrono::steady_clock::now();
}

void ProgressLine::clear() {
    const std::lock_guard lock(mutex_);
    wipe();
}

// The caller holds mutex_.
void ProgressLine::wipe() {
    if (shown_ != 0) {
        write_to_terminal(terminal_, "\r" + std::string(shown_, ' ') + "\r");
        shown_ = 0;
    }
}

}  // namespace zuv::app

#include "transcript.h"

#include <cerrno>
#include <cstring>

#include "console.h"
#include "path_rules.h"

namespace zuv::app {
namespace {

// The buffer standard error gets when it carries the log into a file or a
// pipe: unbuffered, it would cost a write per line.
constexpr std::size_t LOG_BUFFER_SIZE = 64 * 1024;

}  // namespace

Transcript::Transcript(std::FILE* stream, bool quiet, ProgressLine* progress)
    : stream_(stream),
      quiet_(quiet),
      errors_to_stderr_(stream == stdout && !is_terminal(stdout) &&
                        !standard_error_is_standard_output()),
      progress_(progress),
      stream_shows_progress_(progress != nullptr && is_terminal(stream)) {
    if (stream == stderr && !is_terminal(stderr)) {
        std::setvbuf(stderr, nullptr, _IOFBF, LOG_BUFFER_SIZE);
    }
}

bool Transcript::line(std::string_view text) { return quiet_ ? intact() : print(stream_, text); }

bool Transcript::error(std::string_view text) {
    const bool printed = print(stream_, text);
    if (errors_to_stderr_) {
        write_line(stderr,
                   is_valid_utf8(text) ? std::string(text) : with_replacement_characters(text));
        errors_shown_apart_ = true;
    }
    return printed;
}

bool Transcript::result(std::string_view text) { return print(stream_, text); }

// Log lines are UTF-8 text; a POSIX path is bytes, shown with U+FFFD where
// they are not.
bool Transcript::print(std::FILE* stream, std::string_view text) {
    errno = 0;
    bool written = false;
    const auto write = [&] {
        written = is_valid_utf8(text) ? write_line(stream, text)
                                      : write_line(stream, with_replacement_characters(text));
    };
    // Only a line to the terminal the progress line is on need wipe it.
    if (stream == stream_ ? stream_shows_progress_ : progress_ != nullptr) {
        progress_->print_over(write);
    } else {
        write();
    }
    if (written) {
        // write_line found the stream without error: asking again would
        // lock it once more for every line.
        return failure_.load() == 0;
    }
    if (errno != 0) {
        note_failure(errno);
    }
    return intact();
}

bool Transcript::flush() {
    errno = 0;
    if (std::fflush(stream_) != 0 && errno != 0) {
        note_failure(errno);
    }
    return intact();
}

Error Transcript::lost() const {
    return Error{ErrorKind::write, "Cannot print the log: " + failure_reason()};
}

std::string Transcript::failure_reason() const {
    const int error = failure_.load();
    return std::strerror(error != 0 ? error : EIO);
}

void Transcript::note_failure(int error) {
    int none = 0;
    failure_.compare_exchange_strong(none, error);
}

bool Transcript::intact() const { return failure_.load() == 0 && std::ferror(stream_) == 0; }

}  // namespace zuv::app

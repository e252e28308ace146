// zuv-restore ARCHIVE OUTPUT: one press of "Decompress" from the command line.
// The same path checks, ".exe" rule and lines as the window, each printed as
// the log panel shows it.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "path_rules.h"
#include "press.h"
#include "stop_signals.h"
#include "write_signals.h"
#include "zuv/zuv.h"

namespace {

// Exit statuses, by what went wrong; a stop request's is 128 + its signal.
constexpr int exit_damaged = 1;  // the archive is damaged or unsupported, or a file changed
constexpr int exit_usage = 2;
constexpr int exit_file = 3;  // a file cannot be read or written, or a path is refused
constexpr int exit_no_space = 4;
constexpr int exit_memory = 5;

std::string usage() {
    return "Usage: zuv-restore ARCHIVE OUTPUT\n"
           "Restores the file stored in the .zuv ARCHIVE and saves it as OUTPUT, with\n"
           "\".exe\" appended when OUTPUT does not end in it; a relative OUTPUT is taken\n"
           "from the working directory. Prints the run's log lines. Exit status:\n"
           "  0  the file was restored\n"
           "  1  the archive is damaged or unsupported, or a file changed during the run\n"
           "  2  wrong usage\n"
           "  3  a file cannot be read or written, or a path is refused\n"
           "  4  no space is left for OUTPUT (a full disk or a file-size limit)\n"
           "  5  not enough memory\n" +
           std::string(zuv::app::interruption_help());
}

int exit_status(const zuv::app::PressOutcome& outcome) {
    using zuv::ErrorKind;
    using zuv::app::PressEnd;
    if (outcome.end == PressEnd::succeeded) {
        return 0;
    }
    if (outcome.end == PressEnd::refused) {
        return exit_file;
    }
    switch (outcome.kind.value_or(ErrorKind::internal)) {
        case ErrorKind::read:
        case ErrorKind::write:
        case ErrorKind::permission:
            return exit_file;
        case ErrorKind::no_space:
            return exit_no_space;
        case ErrorKind::memory:
            return exit_memory;
        case ErrorKind::cancelled:
            return zuv::app::stopped_exit_status();
        case ErrorKind::corrupt:
        case ErrorKind::unsupported:
        case ErrorKind::changed:
        case ErrorKind::internal:
            break;
    }
    return exit_damaged;
}

// The errno of the first failure to print the log, 0 while none was seen.
// Atomic: the progress hook flushes from any thread.
std::atomic<int> log_failure{0};

void note_log_failure(int error) {
    int none = 0;
    log_failure.compare_exchange_strong(none, error);
}

// Whether every line printed so far may still reach the reader.
bool log_intact() { return log_failure.load() == 0 && std::ferror(stdout) == 0; }

std::string log_failure_reason() {
    const int error = log_failure.load();
    return std::strerror(error != 0 ? error : EIO);
}

zuv::Error lost_log() {
    return zuv::Error{zuv::ErrorKind::write, "Cannot print the log: " + log_failure_reason()};
}

// Prints a line of the log, false once any line has been lost. Log lines are
// UTF-8 text; a POSIX path is bytes, shown with U+FFFD where they are not.
bool print(std::string_view line) {
    using namespace zuv::app;
    errno = 0;
    const bool written = is_valid_utf8(line)
                             ? write_line(stdout, line)
                             : write_line(stdout, with_replacement_characters(line));
    if (written) {
        // write_line found the stream without error: asking again would
        // lock it once more for every line.
        return log_failure.load() == 0;
    }
    if (errno != 0) {
        note_log_failure(errno);
    }
    return log_intact();
}

// Hands the buffered lines on, false once any line has been lost.
bool flush_log() {
    errno = 0;
    if (std::fflush(stdout) != 0 && errno != 0) {
        note_log_failure(errno);
    }
    return log_intact();
}

// The run's log sink: a lost line ends the run like any failure, so that the
// output is never put in place without its log.
void log_or_fail(std::string_view line) {
    if (!print(line)) {
        throw lost_log();
    }
}

int restore(std::string_view typed_in, std::string_view typed_out) {
    using namespace zuv::app;
    // A console user means a relative output in the working directory.
    const Press press(typed_in, typed_out,
                      {.relative_to_archive = false,
                       .to_path = path_argument,
                       .outputs = Outputs::files_and_devices});
    if (const auto& refusal = press.refusal()) {
        print(refusal->closing_lines);
        return exit_status(*refusal);
    }
    // Progress comes a few times a second, also inside one long chunk: the
    // buffered lines reach a file or a pipe that often. A failure there ends
    // the run at its next line, or before the output is put in place.
    zuv::RunHooks hooks;
    hooks.progress = [](const zuv::Progress& /*progress*/) { flush_log(); };
    hooks.cancel = &cancel_on_stop_requests();
    hooks.finishing = [] {
        if (!flush_log()) {
            throw lost_log();
        }
    };
    print(press.opening_line());
    const PressOutcome outcome = press.run(zuv::decompress_zuv, log_or_fail, hooks);
    print(outcome.closing_lines);
    return exit_status(outcome);
}

int run(const std::vector<std::string>& arguments) {
    // "/?" asks for help on Windows; elsewhere a run needs two arguments, so
    // it is never taken from a path.
    if (arguments.size() == 1 &&
        (arguments[0] == "--help" || arguments[0] == "-h" || arguments[0] == "/?")) {
        print(usage());
        return 0;
    }
    if (arguments.size() != 2) {
        zuv::app::write_line(stderr, usage());
        return exit_usage;
    }
    return restore(arguments[0], arguments[1]);
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit or into a closed pipe fails and ends
    // the run through its cleanup.
    zuv::app::fail_writes_past_the_file_size_limit();
    zuv::app::fail_writes_to_closed_pipes();
    int status = run(zuv::app::command_line_arguments(argc, argv));
    // A closing console ends the process once it hears of this: every line
    // is out by then.
    if (!flush_log()) {
        const std::string message = "zuv-restore: cannot print the log: " + log_failure_reason();
        zuv::app::write_line(stderr, message);
        if (status == 0) {
            status = exit_file;
        }
    }
    zuv::app::stop_handled();
    return status;
}

/*
 * Backs the console functions with direct POSIX calls: argument and path bytes pass unconverted,
 * isatty and ioctl answer for terminals, and files are told apart by device and inode. Lines stay
 * in stdio's buffer as the stream's mode has it, while progress text is flushed at once.
 */
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"

namespace zuv::app {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

std::filesystem::path path_argument(std::string_view argument) { return {std::string(argument)}; }

std::filesystem::path standard_input_path() { return "/dev/stdin"; }

bool is_terminal(std::FILE* stream) { return ::isatty(fileno(stream)) == 1; }

bool standard_input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

std::size_t terminal_columns(std::FILE* stream) {
    // On a file or a pipe the ioctl fails and gives 0, the same answer as a terminal that reports
    // no width.
    winsize size{};
    return ::ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void write_to_terminal(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string_view interruption_help() {
    return "Interrupted (SIGINT, SIGTERM, SIGHUP, Ctrl+C), it cancels the run, leaves\n"
           "OUTPUT as it was and exits with 128 + the signal's number (130 for SIGINT);\n"
           "once every chunk has passed, while OUTPUT is put in place, it is too late.";
}

bool write_line(std::FILE* stream, std::string_view text) {
    // The stream is locked once per line, not once per call: with millions
    // of lines the locking showed.
    flockfile(stream);
    // A buffered write can fail later than the line that caused it, so the stream's lasting error
    // flag is tested too: once set, it makes later lines return false as well.
    const bool written = fwrite_unlocked(text.data(), 1, text.size(), stream) == text.size() &&
                         putc_unlocked('\n', stream) != EOF && ferror_unlocked(stream) == 0;
    funlockfile(stream);
    return written;
}

bool is_standard_output(const std::filesystem::path& path) {
    struct stat output {};
    struct stat named {};
    // Inode numbers are unique only within one device, so both must match. stat follows links; a
    // path it cannot resolve gives false.
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::stat(path.c_str(), &named) == 0 &&
           output.st_dev == named.st_dev && output.st_ino == named.st_ino;
}

bool standard_error_is_standard_output() {
    struct stat output {};
    struct stat error {};
    return ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &error) == 0 &&
           output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

}  // namespace zuv::app

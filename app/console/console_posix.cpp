#include "console.h"

namespace zuv::app {

std::vector<std::string> command_line_arguments(int argc, char** argv) {
    return {argv + 1, argv + argc};
}

std::filesystem::path path_argument(std::string_view argument) { return {std::string(argument)}; }

std::string_view interruption_help() {
    return "Interrupted (SIGINT, SIGTERM, SIGHUP, Ctrl+C), it cancels the run, leaves\n"
           "OUTPUT as it was and exits with 128 + the signal's number (130 for SIGINT);\n"
           "once every chunk has passed, while OUTPUT is put in place, it is too late.";
}

bool write_line(std::FILE* stream, std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                         std::fputc('\n', stream) != EOF;
    return written && std::ferror(stream) == 0;
}

}  // namespace zuv::app

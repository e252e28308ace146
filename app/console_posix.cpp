/*
 * Writes bytes through the C stream unchanged, leaving buffering and flushing to the stream.
 */
#include "console.h"

namespace zuv::app {

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void write_line(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

}  // namespace zuv::app

// The console restorer's command line and output, as UTF-8 text on every
// platform: Windows hands over its arguments and takes console text as
// UTF-16, other systems pass bytes through.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::app {

// The program's arguments after its own name.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Writes `text` and a line break to `stream` (stdout or stderr). A terminal
// shows each line at once; into a file or a pipe the lines are buffered
// until the stream is flushed, since a write per line would cost more than
// the decoding of a small chunk.
void write_line(std::FILE* stream, std::string_view text);

}  // namespace zuv::app

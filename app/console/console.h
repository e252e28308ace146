// The console restorer's command line and output. Windows hands over its
// arguments and takes console text as UTF-16, and the program sees them as
// UTF-8; other systems pass bytes through, and a path there is bytes, which
// need not be UTF-8.
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::app {

// The program's arguments after its own name: UTF-8 on Windows, the bytes
// given elsewhere.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The file an argument names, exactly: its bytes, or on Windows its UTF-16
// form. Throws Error where the argument cannot name one.
std::filesystem::path path_argument(std::string_view argument);

// The path the decoder reads standard input by, as an archive: /dev/stdin,
// but on Windows the own name of a file redirected there.
std::filesystem::path standard_input_path();

// The help's sentence on what interrupts a run, in the system's own terms.
std::string_view interruption_help();

// Whether `stream` (stdout or stderr) is a terminal, a console on Windows.
bool is_terminal(std::FILE* stream);

// Whether standard input is a terminal, a console on Windows.
bool standard_input_is_terminal();

// How many columns the terminal `stream` (stdout or stderr) shows, read
// anew each call since a window can be resized; 0 when unknown.
std::size_t terminal_columns(std::FILE* stream);

// Writes `text` and a line break to `stream` (stdout or stderr). A terminal
// shows each line at once; into a file, a pipe or a device that is no
// terminal (NUL) the lines are buffered until the stream is flushed, since a
// write per line would cost more than the decoding of a small chunk. False once a write to `stream`
// has failed, errno then telling why when this call saw the failure.
bool write_line(std::FILE* stream, std::string_view text);

// Whether `path` names the file, pipe or device standard output goes to (a
// link to /dev/stdout, another name of the log's file): the restored bytes
// and the log would overwrite each other there.
bool is_standard_output(const std::filesystem::path& path);

// Whether standard error goes to the very file or pipe standard output goes
// to (`> log 2>&1`), where a copy of a line would show it twice.
bool standard_error_is_standard_output();

// Writes `text` to a terminal as it stands, without a line break, and shows
// it at once: the progress line, which "\r" brings back to its start.
void write_to_terminal(std::FILE* stream, std::string_view text);

}  // namespace zuv::app

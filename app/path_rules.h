// The checks a pair of typed paths must pass before a run, the naming rule
// for the output and the run's closing lines: shared by the window and the
// console restorer, so both behave alike. Plain C++, UTF-8 text. Paths are
// taken exactly as typed: nothing is trimmed, and nothing is looked up on disk
// (the decoder reports such problems).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::app {

// The log line that refuses the pair, or nothing when both pass. The input is
// checked first, so a pair that fails both gets only its message.
std::optional<std::string> path_refusal(std::string_view in_path, std::string_view out_path);

// Whether `path` names an archive: it ends in ".zuv", in any mix of capitals.
bool is_archive_path(std::string_view path);

// `out_path` with ".exe" appended unless its lower-case form already ends in
// ".exe"; the path's own letters keep their case.
std::string with_exe_extension(std::string_view out_path);

// The lines that open and close a run.
std::string saving_line(std::string_view out_path);
std::string success_message(std::string_view out_path);  // two lines
std::string error_line(std::string_view message);

// Whether `text` is strict UTF-8: no overlong forms, surrogates or code
// points past U+10FFFF.
bool is_valid_utf8(std::string_view text);

// `bytes` as UTF-8 text, each stretch that is not UTF-8 shown as one U+FFFD:
// how a POSIX path, which is bytes, shows in a log line.
std::string with_replacement_characters(std::string_view bytes);

// Lossless conversion of UTF-8 text to a path: wide on Windows. Throws Error
// when the text is not valid UTF-8.
std::filesystem::path to_fs_path(std::string_view utf8);

}  // namespace zuv::app

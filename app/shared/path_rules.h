// The checks a pair of typed paths must pass before a run and the naming rule
// for the output: shared by the window and the console restorer, so both
// behave alike. Plain C++, UTF-8 text. Paths are
// taken as typed: nothing is trimmed, and nothing is looked up on disk (the
// decoder reports such problems); only the quotes a copied path comes in are
// taken off.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::app {

// `typed` without the double quotes that Explorer's "Copy as path" puts
// around a path: taken off only when they open and close the text and no
// other quote is inside, which no name Windows can create has, and which no
// sane name elsewhere needs.
std::string_view without_quotes(std::string_view typed);

// What an output may name on Windows.
enum class Outputs : std::uint8_t {
    files,              // the window: a user typing "con" does not mean the console
    files_and_devices,  // the console: NUL and the like too, for scripts and tests
};

// Why the pair is refused, or nothing when both pass. The input is
// checked first, so a pair that fails both gets only its message. On Windows
// an output whose name it cannot create is refused here, before any decoding,
// and so is a device name unless `outputs` takes devices.
std::optional<std::string> path_refusal(std::string_view in_path, std::string_view out_path,
                                        Outputs outputs);
// Each half of that check alone.
std::optional<std::string> refusal_of_archive(std::string_view in_path);
std::optional<std::string> refusal_of_output(std::string_view out_path, Outputs outputs);

// Whether Windows can create a file under the last name in `path` (after its
// last '\\' or '/', and a drive's "X:"): none of "*:<>?| or a control
// character, and no trailing blank or dot, which Windows would drop. Device
// names (NUL, CON, COM1) pass: such an output is written to the device.
bool windows_can_create(std::string_view path);

// Whether the last name in `path` is one Windows takes for a device in any
// folder: CON, PRN, AUX, NUL, COM0-9, LPT0-9 (with ¹²³ too), CONIN$ and
// CONOUT$, in any mix of capitals, also with an extension ("con.exe") or
// trailing blanks.
bool is_windows_device_name(std::string_view path);

// `out_path` as Windows reads it beside `beside` (an archive's path, or
// empty): a relative path ("out", "..\out") from the archive's folder, one
// from the root ("\out") on the archive's drive or share, anything else
// ("C:\out", "\\server\share\out", "\\?\C:\out") as it is. Plain
// text: nothing is made full yet.
std::string windows_joined_path(std::string_view out_path, std::string_view beside);

// `path` made full: on Windows by the system, which also resolves "." and
// ".." and turns '/' into '\' as its file calls would, and leaves "\\?\"
// paths as they are; elsewhere from the working directory, left as it is
// (links may stand behind a ".."). Left unchanged when the working directory
// is unknown. UTF-8 on Windows, bytes elsewhere (full_path_posix.cpp,
// full_path_win32.cpp).
std::string full_path_of(std::string_view path);

// The full path a run writes for `out_path`: a relative one is taken from the
// folder of `beside` (an archive's path), or from the working directory when
// `beside` is empty; on Windows by its own rules (windows_joined_path), so
// shares and "\\?\" paths are used as given.
// Paths are UTF-8 on Windows and bytes elsewhere, as the programs get them.
std::string full_output_path(std::string_view out_path, std::string_view beside);

// Whether `path` names an archive: it ends in ".zuv", in any mix of capitals.
bool is_archive_path(std::string_view path);

// `out_path` with ".exe" appended unless its lower-case form already ends in
// ".exe"; the path's own letters keep their case.
std::string with_exe_extension(std::string_view out_path);

// The output "Restore here" writes for `archive`: the archive's path without
// its ".zuv" (in any mix of capitals) under the ".exe" rule, so "setup.exe.zuv"
// gives "setup.exe"; an archive without ".zuv" keeps its whole name and gains
// ".exe", so the output is never the archive.
std::string restore_here_output(std::string_view archive);

// The output "Restore here" names for `archive`, put into `folder` rather
// than beside the archive.
std::string restore_into_output(std::string_view archive, std::string_view folder);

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

// The decisions behind the Windows file calls, as plain functions without
// <windows.h>, so that they run in the tests of every build. Most of them
// cannot be seen under wine, which has no 260-character limit and replaces
// read-only files.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zuv::windows_rules {

// The Win32 values the rules read; win32_file.cpp checks them against
// <windows.h>.
inline constexpr std::uint32_t CODE_ACCESS_DENIED = 5;
inline constexpr std::uint32_t CODE_SHARING_VIOLATION = 32;
inline constexpr std::uint32_t CODE_LOCK_VIOLATION = 33;
inline constexpr std::uint32_t ATTRIBUTE_READONLY = 0x1;
inline constexpr std::uint32_t ATTRIBUTE_DIRECTORY = 0x10;

// MAX_PATH: the longest path the plain file calls take is one less, the
// terminating zero counted in.
inline constexpr std::size_t LEGACY_PATH_LIMIT = 260;

// The form of a full path (as GetFullPathNameW gives it: absolute, with its
// trailing dots and blanks already trimmed) that the file calls take at any
// length. Paths that fit stay as they are; longer ones get the "\\?\"
// prefix, "\\?\UNC\" for a share. Device and already prefixed paths are
// left alone. The prefix turns off every rewriting by the system, hence
// the full path first.
std::wstring extended_length_path(std::wstring_view full_path);

// Why an existing file with these attributes cannot be replaced, if it
// cannot: a folder, or a file marked read-only (which Windows refuses to
// overwrite, and which the user has thus asked to keep).
std::optional<std::errc> refusal_of_existing(std::uint32_t attributes);

// What to do after moving the finished file over the target failed.
enum class AfterFailedReplace {
    retry,          // another program holds the file; it may let go soon
    report_in_use,  // it held on for too long
    report_error,   // any other failure, reported in the system's words
};

// `target_existed`: access denied on an existing file (which was writable
// when the run began) means it is open, a running program for instance;
// on a new name it is a plain refusal.
AfterFailedReplace after_failed_replace(std::uint32_t error, bool target_existed,
                                        std::chrono::milliseconds waited);

// The reason given for a file another program holds, the archive or the
// output: one wording for both, where Windows has two of its own.
inline constexpr std::string_view IN_USE = "the file is in use by another program";

// A system message as one line: Windows ends its texts with a period and a
// line break, which the "Cannot write '<path>': <reason>" line does without.
std::string tidy_system_message(std::string message);

}  // namespace zuv::windows_rules

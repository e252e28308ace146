/*
 * Decides, from plain values and without system calls, how long paths are spelled, which existing
 * files may not be replaced, whether a failed replace is retried, and how system messages are
 * trimmed.
 */
#include "files/windows_rules.h"

#include <algorithm>

#include "decoder_limits.h"

namespace zuv::windows_rules {

std::wstring extended_length_path(std::wstring_view full_path) {
    std::wstring path(full_path);
    // Comes first because the prefix tests below look only for backslashes, and a prefixed path no
    // longer gets its slashes converted by the system.
    std::ranges::replace(path, L'/', L'\\');
    const bool prefixed =
        path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\") || path.starts_with(L"\\??\\");
    // A path of 259 characters stays as it is; one of 260 gets a prefix.
    if (prefixed || path.size() < LEGACY_PATH_LIMIT) {
        return path;
    }
    // For a share, the two leading backslashes give way to the prefix: \\server\share becomes
    // \\?\UNC\server\share.
    if (path.starts_with(L"\\\\")) {
        return L"\\\\?\\UNC\\" + path.substr(2);
    }
    return L"\\\\?\\" + path;
}

std::optional<std::errc> refusal_of_existing(std::uint32_t attributes) {
    // Tested first, so a folder that is also read-only is reported as a folder.
    if ((attributes & ATTRIBUTE_DIRECTORY) != 0) {
        return std::errc::is_a_directory;
    }
    if ((attributes & ATTRIBUTE_READONLY) != 0) {
        return std::errc::permission_denied;
    }
    return std::nullopt;
}

AfterFailedReplace after_failed_replace(std::uint32_t error, bool target_existed,
                                        std::chrono::milliseconds waited) {
    bool held = false;
    switch (error) {
        case CODE_SHARING_VIOLATION:
        case CODE_LOCK_VIOLATION:
            held = true;
            break;
        case CODE_ACCESS_DENIED:
            held = target_existed;
            break;
        default:
            break;
    }
    if (!held) {
        return AfterFailedReplace::report_error;
    }
    return waited < REPLACE_PATIENCE ? AfterFailedReplace::retry
                                     : AfterFailedReplace::report_in_use;
}

std::string tidy_system_message(std::string message) {
    const auto is_end_mark = [](char c) { return c == '.' || c == ' ' || c == '\r' || c == '\n'; };
    while (!message.empty() && is_end_mark(message.back())) {
        message.pop_back();
    }
    return message;
}

}  // namespace zuv::windows_rules

#include "path_rules.h"

#include <algorithm>
#include <array>

#include "zuv/error.h"

namespace zuv::app {
namespace {

namespace fs = std::filesystem;

// Only the Windows build refuses the names Windows cannot create; elsewhere
// they are legal.
#ifdef _WIN32
constexpr bool WINDOWS_NAMES = true;
#else
constexpr bool WINDOWS_NAMES = false;
#endif

// UTF-8 text as a path: converted to UTF-16 on Windows, its bytes elsewhere.
fs::path native_path(std::string_view text) { return {std::u8string(text.begin(), text.end())}; }

std::string native_text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Only ASCII letters lower-case to the letters the rules compare with, so an
// ASCII comparison is the lower-case test. `lower` is in lower case.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    return std::ranges::equal(text, lower, [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool ends_with_ignoring_case(std::string_view path, std::string_view suffix) {
    return path.size() >= suffix.size() &&
           equals_ignoring_case(path.substr(path.size() - suffix.size()), suffix);
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Where the name that starts at `from` ends: at the next separator.
std::size_t name_end(std::string_view path, std::size_t from) {
    return std::min(path.find_first_of("\\/", from), path.size());
}

// The last name in `path`: after its last separator, or after a drive's
// "X:" when it has none.
std::string_view last_name(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    if (separator != std::string_view::npos) {
        return path.substr(separator + 1);
    }
    const bool drive = path.size() >= 2 && path[1] == ':' && is_letter(path[0]);
    return drive ? path.substr(2) : path;
}

// The end of "server\share" when it starts at `from`.
std::size_t share_end(std::string_view path, std::size_t from) {
    const std::size_t server_end = name_end(path, from);
    return server_end == path.size() ? server_end : name_end(path, server_end + 1);
}

// The length of the root name `path` starts with, as Windows reads it: "C:",
// "\\server\share", "\\?\UNC\server\share", or "\\?\" or "\\.\" and the
// volume or device after it ("\\?\C:", "\\.\COM1"); 0 when it has none.
// Windows takes '/' for '\' in all of them.
std::size_t windows_root_name_length(std::string_view path) {
    if (path.size() >= 2 && path[1] == ':' && is_letter(path[0])) {
        return 2;
    }
    if (path.size() < 2 || !is_separator(path[0]) || !is_separator(path[1])) {
        return 0;
    }
    const bool local_device =
        path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3]);
    if (!local_device) {
        return share_end(path, 2);
    }
    const std::size_t volume_end = name_end(path, 4);
    if (volume_end < path.size() && equals_ignoring_case(path.substr(4, volume_end - 4), "unc")) {
        return share_end(path, volume_end + 1);
    }
    return volume_end;
}

// The UTF-8 sequence at the start of non-empty `text`: its length when it is
// whole and valid, else the length of its longest start that could begin a
// valid one (at least 1), which shows as one U+FFFD. Strict: no overlong
// forms, surrogates or code points past U+10FFFF.
struct Sequence {
    std::size_t length = 0;
    bool valid = false;
};

Sequence next_sequence(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        return {1, true};
    }
    std::size_t length = 0;
    unsigned low = 0x80;  // the range of the second byte, then of the others
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return {1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (k == text.size()) {
            return {k, false};
        }
        const auto next = static_cast<unsigned char>(text[k]);
        if (next < low || next > high) {
            return {k, false};
        }
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        // Log lines are mostly ASCII, and every line is checked.
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        const Sequence sequence = next_sequence(text.substr(i));
        if (!sequence.valid) {
            return false;
        }
        i += sequence.length;
    }
    return true;
}

std::string with_replacement_characters(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Sequence sequence = next_sequence(bytes.substr(i));
        if (sequence.valid) {
            text.append(bytes.substr(i, sequence.length));
        } else {
            text.append("\xEF\xBF\xBD");
        }
        i += sequence.length;
    }
    return text;
}

bool is_archive_path(std::string_view path) {
    return !path.empty() && ends_with_ignoring_case(path, ".zuv");
}

std::string_view without_quotes(std::string_view typed) {
    const bool quoted = typed.size() >= 2 && typed.front() == '"' && typed.back() == '"' &&
                        typed.find('"', 1) == typed.size() - 1;
    return quoted ? typed.substr(1, typed.size() - 2) : typed;
}

std::optional<std::string> path_refusal(std::string_view in_path, std::string_view out_path,
                                        Outputs outputs) {
    if (auto refusal = refusal_of_archive(in_path)) {
        return refusal;
    }
    return refusal_of_output(out_path, outputs);
}

std::optional<std::string> refusal_of_archive(std::string_view in_path) {
    if (!is_archive_path(in_path)) {
        return "Please select a valid .zuv file.";
    }
    return std::nullopt;
}

std::optional<std::string> refusal_of_output(std::string_view out_path, Outputs outputs) {
    if (out_path.empty()) {
        return "Please choose an output file.";
    }
    if (WINDOWS_NAMES) {
        const std::string named = with_exe_extension(out_path);
        if (!windows_can_create(named) ||
            (outputs == Outputs::files && is_windows_device_name(named))) {
            return "Please choose an output file.";
        }
    }
    return std::nullopt;
}

bool windows_can_create(std::string_view path) {
    const std::string_view name = last_name(path);
    const auto forbidden = [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("\"*:<>?|").find(c) != std::string_view::npos;
    };
    return !name.empty() && std::ranges::none_of(name, forbidden) && name.back() != ' ' &&
           name.back() != '.';
}

bool is_windows_device_name(std::string_view path) {
    // Windows reads a device name up to an extension or a colon, without the
    // blanks before it.
    std::string_view name = last_name(path);
    name = name.substr(0, name.find_first_of(".:"));
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    const auto is = [name](std::string_view device) { return equals_ignoring_case(name, device); };
    constexpr std::array<std::string_view, 6> DEVICES{"con", "prn",    "aux",
                                                      "nul", "conin$", "conout$"};
    if (std::ranges::any_of(DEVICES, is)) {
        return true;
    }
    // The ports: COM and LPT, numbered 0 to 9 or with a superscript 1 to 3.
    constexpr std::array<std::string_view, 3> SUPERSCRIPTS{"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"};
    const std::string_view port = name.substr(0, std::min<std::size_t>(3, name.size()));
    const std::string_view number = name.substr(port.size());
    const bool numbered = (number.size() == 1 && number[0] >= '0' && number[0] <= '9') ||
                          std::ranges::find(SUPERSCRIPTS, number) != SUPERSCRIPTS.end();
    return numbered && (equals_ignoring_case(port, "com") || equals_ignoring_case(port, "lpt"));
}

std::string windows_joined_path(std::string_view out_path, std::string_view beside) {
    if (beside.empty() || windows_root_name_length(out_path) > 0) {
        return std::string(out_path);
    }
    const std::size_t root = windows_root_name_length(beside);
    if (!out_path.empty() && is_separator(out_path[0])) {
        return std::string(beside.substr(0, root)).append(out_path);
    }
    const std::size_t separator = beside.find_last_of("\\/");
    const std::size_t folder_end =
        separator == std::string_view::npos || separator < root ? root : separator + 1;
    return std::string(beside.substr(0, folder_end)).append(out_path);
}

std::string full_output_path(std::string_view out_path, std::string_view beside) {
    if (WINDOWS_NAMES) {
        return full_path_of(windows_joined_path(out_path, beside));
    }
    return full_path_of(native_text(native_path(beside).parent_path() / native_path(out_path)));
}

std::string with_exe_extension(std::string_view out_path) {
    std::string named(out_path);
    if (!ends_with_ignoring_case(out_path, ".exe")) {
        named += ".exe";
    }
    return named;
}

std::string restore_here_output(std::string_view archive) {
    if (is_archive_path(archive)) {
        archive.remove_suffix(std::string_view(".zuv").size());
        return with_exe_extension(archive);
    }
    return std::string(archive) + ".exe";
}

std::string restore_into_output(std::string_view archive, std::string_view folder) {
    return native_text(native_path(folder) / native_path(restore_here_output(archive)).filename());
}

std::filesystem::path to_fs_path(std::string_view utf8) {
    if (!is_valid_utf8(utf8)) {
        throw Error(ErrorKind::read, "The path is not valid text");
    }
    return native_path(utf8);
}

}  // namespace zuv::app

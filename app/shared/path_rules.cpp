#include "path_rules.h"

#include <algorithm>
#include <system_error>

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

// Only ASCII letters lower-case to the letters of ".zuv" and ".exe", so an
// ASCII comparison of the last four characters is the lower-case test.
bool ends_with_ignoring_case(std::string_view path, std::string_view suffix) {
    return path.size() >= suffix.size() &&
           std::ranges::equal(path.substr(path.size() - suffix.size()), suffix, [](char a, char b) {
               return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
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

std::optional<std::string> path_refusal(std::string_view in_path, std::string_view out_path) {
    if (auto refusal = refusal_of_archive(in_path)) {
        return refusal;
    }
    return refusal_of_output(out_path);
}

std::optional<std::string> refusal_of_archive(std::string_view in_path) {
    if (!is_archive_path(in_path)) {
        return "Please select a valid .zuv file.";
    }
    return std::nullopt;
}

std::optional<std::string> refusal_of_output(std::string_view out_path) {
    if (out_path.empty() || (WINDOWS_NAMES && !windows_can_create(with_exe_extension(out_path)))) {
        return "Please choose an output file.";
    }
    return std::nullopt;
}

bool windows_can_create(std::string_view path) {
    const std::size_t separator = path.find_last_of("\\/");
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const bool drive = separator == std::string_view::npos && name.size() >= 2 && name[1] == ':' &&
                       letter(name[0]);
    if (drive) {
        name.remove_prefix(2);
    }
    const auto forbidden = [](char c) {
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("\"*:<>?|").find(c) != std::string_view::npos;
    };
    return !name.empty() && std::ranges::none_of(name, forbidden) && name.back() != ' ' &&
           name.back() != '.';
}

std::string full_output_path(std::string_view out_path, std::string_view beside) {
    const fs::path joined = native_path(beside).parent_path() / native_path(out_path);
    std::error_code unknown_folder;
    fs::path full = fs::absolute(joined, unknown_folder);
    if (unknown_folder) {
        full = joined;
    }
    // An absolute path comes back as it was joined: "sub/out.exe" typed on
    // Windows is shown with the system's own separators.
    return native_text(full.make_preferred());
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

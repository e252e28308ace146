#include "path_rules.h"

#include <algorithm>

#include "zuv/error.h"

namespace zuv::app {
namespace {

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

std::optional<std::string> path_refusal(std::string_view in_path, std::string_view out_path) {
    if (!is_archive_path(in_path)) {
        return "ERROR: Please select a valid .zuv file.";
    }
    if (out_path.empty()) {
        return "ERROR: Please choose an output file.";
    }
    return std::nullopt;
}

std::string with_exe_extension(std::string_view out_path) {
    std::string named(out_path);
    if (!ends_with_ignoring_case(out_path, ".exe")) {
        named += ".exe";
    }
    return named;
}

std::string saving_line(std::string_view out_path) {
    return "Saving output to: " + std::string(out_path);
}

std::string success_message(std::string_view out_path) {
    return "SUCCESS! Saved to:\n" + std::string(out_path);
}

std::string error_line(std::string_view message) { return "ERROR: " + std::string(message); }

std::filesystem::path to_fs_path(std::string_view utf8) {
    if (!is_valid_utf8(utf8)) {
        throw Error("The path is not valid text");
    }
    return {std::u8string(utf8.begin(), utf8.end())};
}

}  // namespace zuv::app

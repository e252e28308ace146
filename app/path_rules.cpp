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

// Strict UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        unsigned min = 0;
        unsigned code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, min = 0x80, code = lead & 0x1FU;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, min = 0x800, code = lead & 0x0FU;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, min = 0x10000, code = lead & 0x07U;
        } else {
            return false;
        }
        if (text.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            code = (code << 6) | (next & 0x3FU);
        }
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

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

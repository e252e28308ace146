#include "files/win32_file.h"

#include "files/utf8_text.h"
#include "files/windows_rules.h"

namespace zuv::win32 {

namespace rules = windows_rules;
static_assert(rules::CODE_ACCESS_DENIED == ERROR_ACCESS_DENIED);
static_assert(rules::CODE_SHARING_VIOLATION == ERROR_SHARING_VIOLATION);
static_assert(rules::CODE_LOCK_VIOLATION == ERROR_LOCK_VIOLATION);
static_assert(rules::ATTRIBUTE_READONLY == FILE_ATTRIBUTE_READONLY);
static_assert(rules::ATTRIBUTE_DIRECTORY == FILE_ATTRIBUTE_DIRECTORY);
static_assert(rules::LEGACY_PATH_LIMIT == MAX_PATH);

namespace {

// The text a call writes into a buffer; the call returns its length, the
// size it needs when the buffer is too small, or 0 when it fails.
template <class Call>
std::wstring text_of_call(const Call& call) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = call(text.data(), static_cast<DWORD>(text.size()));
        const bool fits = length < text.size();
        text.resize(length);
        if (fits) {
            return text;
        }
    }
}

}  // namespace

std::wstring full_path(const std::wstring& path) {
    return text_of_call([&](wchar_t* buffer, DWORD size) {
        return ::GetFullPathNameW(path.c_str(), size, buffer, nullptr);
    });
}

std::wstring file_path(const std::filesystem::path& path) {
    const std::wstring& given = path.native();
    const std::wstring full = full_path(given);
    // Nothing to normalise (an empty path): the file call reports it.
    return full.empty() ? given : rules::extended_length_path(full);
}

std::wstring final_path(HANDLE file) {
    return text_of_call([&](wchar_t* buffer, DWORD size) {
        return ::GetFinalPathNameByHandleW(file, buffer, size,
                                           FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    });
}

std::string utf8(std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int wide_length = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide_length, out.data(), length, nullptr,
                          nullptr);
    return out;
}

}  // namespace zuv::win32

// The decisions of the Windows file calls that wine does not show: when a
// path needs the "\\?\" form, which existing files are refused, and how long
// a file held by another program is waited for.
#include "files/windows_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace zuv::windows_rules {
namespace {

using std::chrono::milliseconds;

TEST(WindowsRules, OnlyLongPathsTakeTheExtendedForm) {
    // The drive, its backslash and 250 letters make 253 characters, so adding the 12 of
    // "/sub/out.exe" gives 265, past the limit. The expected text also has backslashes for the
    // slashes, since Windows does not convert them after "\\?\".
    const std::wstring folder = L"C:\\" + std::wstring(250, L'd');
    // A share's two leading backslashes give way to "\\?\UNC\"; putting "\\?\" in front of them
    // would not name the share.
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(250, L's');
    // Three characters of drive and root plus the limit less 4 make one less than the limit, the
    // longest path left as it is. One more letter brings the prefix.
    const std::wstring at_limit = L"C:\\" + std::wstring(LEGACY_PATH_LIMIT - 4, L'a');  // 259
    const struct {
        std::wstring full;
        // Device paths and paths already in the extended form come back unchanged, even when, like
        // the last case, they are far over the limit.
        std::wstring expected;
    } cases[] = {
        {L"C:\\out.exe", L"C:\\out.exe"},
        {at_limit, at_limit},
        {at_limit + L"b", L"\\\\?\\" + at_limit + L"b"},
        {folder + L"/sub/out.exe", L"\\\\?\\" + folder + L"\\sub\\out.exe"},
        {share + L"\\out.exe",
         L"\\\\?\\UNC\\server\\share\\" + std::wstring(250, L's') + L"\\out.exe"},
        {L"\\\\.\\NUL", L"\\\\.\\NUL"},
        {L"\\\\?\\" + folder + L"\\" + folder, L"\\\\?\\" + folder + L"\\" + folder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(extended_length_path(c.full), c.expected) << c.full.size();
    }
}

TEST(WindowsRules, FoldersAndReadOnlyFilesAreNotReplaced) {
    constexpr std::uint32_t ARCHIVE = 0x20;
    constexpr std::uint32_t HIDDEN = 0x2;
    EXPECT_EQ(refusal_of_existing(ARCHIVE), std::nullopt);
    EXPECT_EQ(refusal_of_existing(ARCHIVE | HIDDEN), std::nullopt);
    EXPECT_EQ(refusal_of_existing(ARCHIVE | ATTRIBUTE_READONLY), std::errc::permission_denied);
    // With both bits set the folder answer wins, so the directory bit has to be tested before the
    // read-only one.
    EXPECT_EQ(refusal_of_existing(ATTRIBUTE_DIRECTORY | ATTRIBUTE_READONLY),
              std::errc::is_a_directory);
}

TEST(WindowsRules, AFileHeldByAnotherProgramIsWaitedForAboutASecond) {
    constexpr std::uint32_t PATH_NOT_FOUND = 3;
    constexpr std::uint32_t DISK_FULL = 112;
    const milliseconds early{0};
    // The wait is passed in as a number, so nothing sleeps here. A wait of exactly the patience
    // already counts as used up.
    const milliseconds late = REPLACE_PATIENCE;
    const struct {
        std::uint32_t error;
        // Decides the access-denied cases: with an old file in place the call is retried, without
        // one the error is reported at once.
        bool existed;
        milliseconds waited;
        AfterFailedReplace expected;
    } cases[] = {
        {CODE_SHARING_VIOLATION, true, early, AfterFailedReplace::retry},
        {CODE_SHARING_VIOLATION, true, late, AfterFailedReplace::report_in_use},
        {CODE_UNABLE_TO_REMOVE_REPLACED, true, early, AfterFailedReplace::retry},
        {CODE_USER_MAPPED_FILE, true, late, AfterFailedReplace::report_in_use},
        {CODE_ACCESS_DENIED, true, early, AfterFailedReplace::retry},
        {CODE_ACCESS_DENIED, false, early, AfterFailedReplace::report_error},
        {PATH_NOT_FOUND, true, early, AfterFailedReplace::report_error},
        {DISK_FULL, false, early, AfterFailedReplace::report_error},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(after_failed_replace(c.error, c.existed, c.waited), c.expected)
            << c.error << " " << c.existed << " " << c.waited.count();
    }
}

TEST(WindowsRules, SystemMessagesBecomeOneLine) {
    EXPECT_EQ(tidy_system_message("Access is denied.\r\n"), "Access is denied");
    EXPECT_EQ(tidy_system_message("The process cannot access the file because it is being used "
                                  "by another process.\r\n"),
              "The process cannot access the file because it is being used by another process");
    // Text without a final period or line break must keep its last character.
    EXPECT_EQ(tidy_system_message("No end mark"), "No end mark");
    EXPECT_EQ(tidy_system_message(""), "");
}

}  // namespace
}  // namespace zuv::windows_rules

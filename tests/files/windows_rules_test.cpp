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
    const std::wstring folder = L"C:\\" + std::wstring(250, L'd');
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(250, L's');
    const std::wstring at_limit = L"C:\\" + std::wstring(LEGACY_PATH_LIMIT - 4, L'a');  // 259
    const struct {
        std::wstring full;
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
    EXPECT_EQ(refusal_of_existing(ATTRIBUTE_DIRECTORY | ATTRIBUTE_READONLY),
              std::errc::is_a_directory);
}

// What a replace that keeps failing with `error` comes to, and after how
// long, when the caller retries as often as it is told to.
struct GivenUp {
    AfterFailedReplace verdict;
    milliseconds after;
};
GivenUp keep_failing(std::uint32_t error, bool target_existed) {
    constexpr milliseconds STEP{50};
    constexpr milliseconds FOREVER{60'000};
    milliseconds waited{0};
    for (; waited < FOREVER; waited += STEP) {
        const AfterFailedReplace next = after_failed_replace(error, target_existed, waited);
        if (next != AfterFailedReplace::retry) {
            return {next, waited};
        }
    }
    return {AfterFailedReplace::retry, waited};
}

TEST(WindowsRules, AFileHeldByAnotherProgramIsWaitedForAboutASecond) {
    // A reader or a virus scanner holding the old file: worth waiting for.
    for (const auto& [error, existed] :
         {std::pair{CODE_SHARING_VIOLATION, true}, std::pair{CODE_ACCESS_DENIED, true}}) {
        const GivenUp given_up = keep_failing(error, existed);
        EXPECT_EQ(given_up.verdict, AfterFailedReplace::report_in_use) << error;
        EXPECT_GE(given_up.after, milliseconds{900}) << error;
        EXPECT_LE(given_up.after, milliseconds{1100}) << error;
    }
    // Nothing holds a file that is not there, and waiting frees no disk.
    constexpr std::uint32_t DISK_FULL = 112;
    for (const auto& [error, existed] :
         {std::pair{CODE_ACCESS_DENIED, false}, std::pair{DISK_FULL, true}}) {
        const GivenUp given_up = keep_failing(error, existed);
        EXPECT_EQ(given_up.verdict, AfterFailedReplace::report_error) << error;
        EXPECT_EQ(given_up.after, milliseconds{0}) << error;
    }
}

TEST(WindowsRules, SystemMessagesBecomeOneLine) {
    EXPECT_EQ(tidy_system_message("Access is denied.\r\n"), "Access is denied");
    EXPECT_EQ(tidy_system_message("The process cannot access the file because it is being used "
                                  "by another process.\r\n"),
              "The process cannot access the file because it is being used by another process");
    EXPECT_EQ(tidy_system_message("No end mark"), "No end mark");
    EXPECT_EQ(tidy_system_message(""), "");
}

}  // namespace
}  // namespace zuv::windows_rules

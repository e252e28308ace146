// The path checks both programs make before a run: the quotes a copied path
// comes in, the names Windows cannot create (refused there before any
// decoding, legal elsewhere) and where a relative output goes.
#include "path_rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zuv::app {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Being a constant and not a macro, this lets a test pick its expected value with a plain
// conditional, so both outcomes are compiled on every platform.
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

TEST(PathRules, OnlyOnePairOfSurroundingQuotesIsTakenOff) {
    // Quotes come off only when they are the first and last characters of two or more and none is
    // left between them. A lone quote is first and last at once, yet stays; `"a" "b.zuv"` begins
    // and ends with one but is no single quoted path.
    const struct {
        std::string typed;
        std::string expected;
    } cases[] = {
        {R"("C:\Users\Ann\My archives\a.zuv")", R"(C:\Users\Ann\My archives\a.zuv)"},
        {R"("/home/ann/a b.zuv")", "/home/ann/a b.zuv"},
        {R"("")", ""},
        {R"(")", R"(")"},
        {R"("a.zuv)", R"("a.zuv)"},
        {R"(a.zuv")", R"(a.zuv")"},
        {R"(""a.zuv"")", R"(""a.zuv"")"},
        {R"("a" "b.zuv")", R"("a" "b.zuv")"},
        {R"( "a.zuv")", R"( "a.zuv")"},  // nothing is trimmed
        {"a.zuv", "a.zuv"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(without_quotes(c.typed), c.expected) << c.typed;
    }
}

TEST(PathRules, NamesWindowsCannotCreateAreKnown) {
    // Punctuation is judged by place: the colon of a leading drive and the question mark in the
    // `\\?\` prefix are fine, though both are refused inside a name. Device names such as NUL pass
    // too.
    for (const std::string_view path :
         {"out.exe", R"(C:\dir\out.exe)", "C:out.exe", R"(\\?\C:\dir\out.exe)",
          R"(\\server\share\out.exe)", R"(..\out.exe)", "dir/résumé 2.exe", "NUL", "CON.exe",
          "COM1", R"(\\.\NUL)", "...exe", "a b.exe"}) {
        EXPECT_TRUE(windows_can_create(path)) << path;
    }
    // Besides reserved and control characters, a final space or dot is refused, and so is a path
    // with no last name: a trailing separator, a bare drive or nothing at all.
    for (const std::string_view path :
         {"bad<name>?.exe", R"(a"b.exe)", "a*.exe", "a|b.exe", "a>b.exe", "a?b.exe",
          R"(C:\dir\a:b.exe)", "dir/C:out.exe", "a\tb.exe", "a\x1f.exe", "out.exe ", "out.exe.",
          R"(C:\dir\)", "C:", ""}) {
        EXPECT_FALSE(windows_can_create(path)) << path;
    }
}

TEST(PathRules, NamesWindowsCannotCreateAreRefusedOnWindowsAlone) {
    const std::optional<std::string> expected =
        ON_WINDOWS ? std::optional<std::string>("Please choose an output file.") : std::nullopt;
    // Each name breaks a different rule, yet all give the same message on Windows and no refusal
    // elsewhere.
    for (const std::string_view out : {"bad<name>?", R"("quoted")", R"(dir\a:b)", "tab\t"}) {
        EXPECT_EQ(path_refusal("a.zuv", out), expected) << out;
    }
    // The check sees the name with its ending added, so the dot is no longer last and passes on
    // both platforms.
    EXPECT_EQ(path_refusal("a.zuv", "out."), std::nullopt);  // "out..exe"
}

// u8string yields char8_t, which std::string does not take directly, so the bytes are copied one
// by one. path.string() could convert them to the local code page on Windows.
std::string text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

TEST(PathRules, ARelativeOutputIsTakenFromTheArchivesFolderOrTheWorkingDirectory) {
    const fs::path here = fs::current_path();
    // An archive path without a folder, or none, leaves the working directory as the base. An
    // absolute output ignores the archive, while `\top\out.exe`, rooted but without a drive,
    // borrows the archive's drive.
    const struct {
        std::string out;
        std::string beside;
        std::string expected;
    } cases[] = {
        {"out.exe", "", text(here / "out.exe")},
        {"out.exe", "a.zuv", text(here / "out.exe")},
        {"out.exe", "in/a.zuv", text(here / "in" / "out.exe")},
#ifdef _WIN32
        {"out.exe", R"(C:\archives\a.zuv)", R"(C:\archives\out.exe)"},
        {"sub/out.exe", R"(C:\archives\a.zuv)", R"(C:\archives\sub\out.exe)"},
        {R"(\top\out.exe)", R"(C:\archives\a.zuv)", R"(C:\top\out.exe)"},
        {R"(D:\x\out.exe)", R"(C:\archives\a.zuv)", R"(D:\x\out.exe)"},
#else
        {"out.exe", "/srv/archives/a.zuv", "/srv/archives/out.exe"},
        {"sub/out.exe", "/srv/archives/a.zuv", "/srv/archives/sub/out.exe"},
        {"/tmp/out.exe", "/srv/archives/a.zuv", "/tmp/out.exe"},
        {"\xff.exe", "/srv/\xfe/a.zuv", "/srv/\xfe/\xff.exe"},  // bytes stay bytes
#endif
    };
    for (const auto& c : cases) {
        EXPECT_EQ(full_output_path(c.out, c.beside), c.expected) << c.out << " beside " << c.beside;
    }
}

}  // namespace
}  // namespace zuv::app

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
// A constant instead of an #ifdef in each test: the refusal tests compile the same body on both
// platforms and differ in the expected value alone.
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

// The pair comes off only when the text starts and ends with a quote, is at least two characters
// long and holds no further quote. So a lone quote stays, an empty pair gives an empty path, and
// two quoted names in a row keep all four quotes, since the outer two do not belong together.
TEST(PathRules, OnlyOnePairOfSurroundingQuotesIsTakenOff) {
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

// The check looks at the characters and the ending of the last component. Device names such as NUL
// pass it, because is_windows_device_name answers for those separately.
TEST(PathRules, NamesWindowsCannotCreateAreKnown) {
    for (const std::string_view path :
         {"out.exe", R"(C:\dir\out.exe)", "C:out.exe", R"(\\?\C:\dir\out.exe)",
          R"(\\server\share\out.exe)", R"(..\out.exe)", "dir/résumé 2.exe", "NUL", "CON.exe",
          "COM1", R"(\\.\NUL)", "...exe", "a b.exe"}) {
        EXPECT_TRUE(windows_can_create(path)) << path;
    }
    // A colon is accepted after a leading drive letter alone, so dir/C:out.exe fails. 0x1F is the
    // last control character before the space. A trailing space or dot fails because Windows drops
    // it and would create another name, and a path that ends in a separator or a bare drive has no
    // name at all.
    for (const std::string_view path :
         {"bad<name>?.exe", R"(a"b.exe)", "a*.exe", "a|b.exe", "a>b.exe", "a?b.exe",
          R"(C:\dir\a:b.exe)", "dir/C:out.exe", "a\tb.exe", "a\x1f.exe", "out.exe ", "out.exe.",
          R"(C:\dir\)", "C:", ""}) {
        EXPECT_FALSE(windows_can_create(path)) << path;
    }
}

// The name is compared without regard to case, up to its first dot or colon and without the spaces
// before that: "con .exe" and "Prn.tar.gz" come down to con and Prn. The bytes C2 B9 and C2 B3 are
// superscript one and three in UTF-8, which Windows takes as port digits.
TEST(PathRules, DeviceNamesAreKnownInEveryForm) {
    for (const std::string_view path :
         {"CON", "con.exe", R"(C:\dir\Aux.txt)", "nul", "Prn.tar.gz", "COM1", "com9.exe", "LPT0",
          "COM\xC2\xB9", "lpt\xC2\xB3.exe", "con .exe", "nul:", "CONIN$", "conout$.exe",
          R"(\\.\COM1)", "C:con", "dir/con"}) {
        EXPECT_TRUE(is_windows_device_name(path)) << path;
    }
    // Near misses: COM10 has a digit too many, C2 B4 is the character just after superscript
    // three, a leading space is kept as part of the name, and con as a folder does not make the
    // file in it a device.
    for (const std::string_view path :
         {"CONSOLE.exe", "COM10", "COM", "COMx", "ICON.exe", "nul_", "my con.exe",
          R"(dir\con\out.exe)", "COM\xC2\xB4", " con", ""}) {
        EXPECT_FALSE(is_windows_device_name(path)) << path;
    }
}

TEST(PathRules, NamesWindowsCannotCreateAreRefusedOnWindowsAlone) {
    const std::optional<std::string> expected =
        ON_WINDOWS ? std::optional<std::string>("Please choose an output file.") : std::nullopt;
    // The quotes in the second name count as characters of it: path_refusal does not take them
    // off, so a caller has to apply without_quotes first.
    for (const std::string_view out : {"bad<name>?", R"("quoted")", R"(dir\a:b)", "tab\t"}) {
        for (const Outputs outputs : {Outputs::files, Outputs::files_and_devices}) {
            EXPECT_EQ(path_refusal("a.zuv", out, outputs), expected) << out;
        }
    }
    // The name is checked with its extension added, so the dot typed last is no longer at the end.
    EXPECT_EQ(path_refusal("a.zuv", "out.", Outputs::files), std::nullopt);  // "out..exe"
}

// The window refuses a device as its output; the console writes to one.
TEST(PathRules, DevicesAreOutputsOfTheConsoleAlone) {
    // Elsewhere these are ordinary file names, so neither kind of output refuses them.
    const std::optional<std::string> expected =
        ON_WINDOWS ? std::optional<std::string>("Please choose an output file.") : std::nullopt;
    for (const std::string_view out : {"con", "CON", "COM1", "aux.exe", R"(C:\dir\nul)", "LPT1"}) {
        EXPECT_EQ(path_refusal("a.zuv", out, Outputs::files), expected) << out;
        EXPECT_EQ(path_refusal("a.zuv", out, Outputs::files_and_devices), std::nullopt) << out;
    }
}

// Past the 260 characters of the plain file calls.
std::string long_share_path() {
    // 19 + 150 + 1 + 150 + 4 = 324 characters, while each component stays below the 255 that a
    // single file name may have.
    return R"(\\fileserver\share\)" + std::string(150, 'd') + '\\' + std::string(150, 'n') + ".exe";
}

// The forms a Windows user types, read as Windows reads them: a share, an
// administrative share, "\\?\" and "\\?\UNC\" paths are used as given, and
// only a relative path or one from the root takes the archive's folder.
TEST(PathRules, WindowsPathsAreJoinedByWindowsRules) {
    // The join works on text alone and touches no file system, so these cases hold on every
    // platform.
    const std::string long_share = long_share_path();
    // Nothing is normalized here: ".." and forward slashes come out as typed. Beside C:a.zuv the
    // name is joined without a separator, since C:\out.exe would mean the drive's root and not its
    // current folder. A path from the root keeps the archive's drive or share and drops its
    // folders: beside \\fileserver\share\dir\a.zuv, \top\out.exe loses dir but not share.
    const struct {
        std::string out;
        std::string beside;
        std::string expected;
    } cases[] = {
        {R"(\\fileserver\share\to_unc.exe)", R"(C:\work\a.zuv)",
         R"(\\fileserver\share\to_unc.exe)"},
        {R"(\\localhost\C$\dir\out.exe)", R"(C:\work\a.zuv)", R"(\\localhost\C$\dir\out.exe)"},
        {R"(\\?\C:\work dir\ext.exe)", R"(C:\work\a.zuv)", R"(\\?\C:\work dir\ext.exe)"},
        {R"(\\?\UNC\fileserver\share\out.exe)", R"(C:\work\a.zuv)",
         R"(\\?\UNC\fileserver\share\out.exe)"},
        {"//fileserver/share/out.exe", R"(C:\work\a.zuv)", "//fileserver/share/out.exe"},
        {R"(D:\x\out.exe)", R"(C:\work\a.zuv)", R"(D:\x\out.exe)"},
        {"D:out.exe", R"(C:\work\a.zuv)", "D:out.exe"},
        {long_share, R"(C:\work\a.zuv)", long_share},
        // Relative: from the archive's folder, wherever it is.
        {"out.exe", R"(C:\work\a.zuv)", R"(C:\work\out.exe)"},
        {R"(..\relup.exe)", R"(C:\work dir\a.zuv)", R"(C:\work dir\..\relup.exe)"},
        {"small.exe", R"(\\fileserver\share\small.zuv)", R"(\\fileserver\share\small.exe)"},
        {"sub/out.exe", R"(\\?\UNC\fileserver\share\dir\a.zuv)",
         R"(\\?\UNC\fileserver\share\dir\sub/out.exe)"},
        {"out.exe", "C:a.zuv", "C:out.exe"},
        {"out.exe", "a.zuv", "out.exe"},
        {"out.exe", "", "out.exe"},
        // From the root: on the archive's drive or share.
        {R"(\top\out.exe)", R"(C:\work\a.zuv)", R"(C:\top\out.exe)"},
        {R"(\top\out.exe)", R"(\\fileserver\share\dir\a.zuv)", R"(\\fileserver\share\top\out.exe)"},
        {R"(\top\out.exe)", R"(\\?\UNC\fileserver\share\dir\a.zuv)",
         R"(\\?\UNC\fileserver\share\top\out.exe)"},
        {R"(\top\out.exe)", R"(\\?\C:\dir\a.zuv)", R"(\\?\C:\top\out.exe)"},
        {R"(\top\out.exe)", "a.zuv", R"(\top\out.exe)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows_joined_path(c.out, c.beside), c.expected)
            << c.out << " beside " << c.beside;
    }
}

// UTF-8 on every platform: path::string() on Windows would convert to the narrow code page and
// could lose characters. The copy is needed because u8string holds char8_t, which does not convert
// to std::string.
std::string text(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

TEST(PathRules, ARelativeOutputIsTakenFromTheArchivesFolderOrTheWorkingDirectory) {
    // The tests may be started from any folder, so the relative cases build their expected paths
    // from the current one.
    const fs::path here = fs::current_path();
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
        // Made full as the system's file calls make it.
        {R"(..\relup.exe)", R"(C:\work dir\a.zuv)", R"(C:\relup.exe)"},
        {R"(\\fileserver\share\to_unc.exe)", "", R"(\\fileserver\share\to_unc.exe)"},
        {R"(\\fileserver\share\a\..\b.exe)", "", R"(\\fileserver\share\b.exe)"},
        {R"(\\localhost\C$\out.exe)", R"(C:\archives\a.zuv)", R"(\\localhost\C$\out.exe)"},
        {R"(\\?\C:\work dir\ext.exe)", "", R"(\\?\C:\work dir\ext.exe)"},
        {R"(\\?\UNC\fileserver\share\out.exe)", "", R"(\\?\UNC\fileserver\share\out.exe)"},
        {"small.exe", R"(\\fileserver\share\small.zuv)", R"(\\fileserver\share\small.exe)"},
        {long_share_path(), "", long_share_path()},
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

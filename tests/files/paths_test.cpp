// Paths and files through decompress_zuv: any name the file system takes is
// used exactly as given (non-ASCII letters, blanks, trailing blanks, the
// longest name), and every input or output it refuses fails with one clear
// "Cannot read/write '<path>': <reason>" line, or with "Invalid ZUV header"
// for a file that is no archive. No run leaves a temporary file behind.
// Links, pipes and devices are used as the user means them.
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::shown;

class Paths : public ScratchDir {};

std::u8string repeated(char8_t c, std::size_t n) { return std::u8string(n, c); }

TEST_F(Paths, EveryNameIsUsedAsGivenOrRefusedClearly) {
    const Bytes plain = test::code_like_bytes(20000, 21);
    const Bytes archive = test::build_archive({test::chunk(3, plain), test::chunk(0, plain)});
    const std::u8string longest = repeated(u8'a', 251) + u8".zuv";  // 255 bytes
    const std::u8string too_long = repeated(u8'a', 252) + u8".zuv";
    for (const std::u8string& name :
         {std::u8string(u8"café-déjà.zuv"), std::u8string(u8"档案.zuv"),
          std::u8string(u8"📦 archive.zuv"), std::u8string(u8"trailing.zuv "), longest}) {
        test::write_file(dir_ / name, archive);
    }
    fs::create_directory(dir_ / "folder.zuv");
    test::write_file(dir_ / "empty.zuv", Bytes{});
    test::write_file(dir_ / "two.zuv", test::bytes_of("ZU"));
    test::write_file(dir_ / "plain.txt", test::bytes_of("not a folder"));

    struct Case {
        std::u8string in;
        std::u8string out;
        std::string error;  // "" for a restored file; %i and %o stand for the paths
    };
    const std::vector<Case> cases = {
        {u8"café-déjà.zuv", u8"résumé.exe", ""},
        {u8"档案.zuv", u8"输出.exe", ""},
        {u8"📦 archive.zuv", u8"🎉 out.exe", ""},
        {u8"trailing.zuv ", u8"trailing.exe ", ""},
        {longest, repeated(u8'b', 251) + u8".exe", ""},
        {too_long, u8"out.exe", "Cannot read '%i': File name too long"},
        {longest, repeated(u8'b', 252) + u8".exe", "Cannot write '%o': File name too long"},
        {u8"folder.zuv", u8"out.exe", "Cannot read '%i': Is a directory"},
        {u8"plain.txt/a.zuv", u8"out.exe", "Cannot read '%i': Not a directory"},
        {u8"档案.zuv", u8"plain.txt/out.exe", "Cannot write '%o': Not a directory"},
        {u8"empty.zuv", u8"out.exe", "Invalid ZUV header"},
        {u8"two.zuv", u8"out.exe", "Invalid ZUV header"},
    };
    for (const Case& c : cases) {
        const fs::path in = dir_ / c.in;
        const fs::path out = dir_ / c.out;
        const std::vector<std::string> before = names();
        std::string error;
        try {
            decompress_zuv(in, out, [](std::string_view) {});
        } catch (const Error& e) {
            error = e.what();
        }
        std::string expected = c.error;
        for (const auto& [mark, path] : {std::pair{"%i", in}, std::pair{"%o", out}}) {
            if (const std::size_t at = expected.find(mark); at != std::string::npos) {
                expected.replace(at, 2, shown(path));
            }
        }
        EXPECT_EQ(error, expected) << shown(in) << " -> " << shown(out);
        if (c.error.empty()) {
            EXPECT_EQ(test::read_file(out), test::concat({plain, plain})) << shown(out);
            fs::remove(out);
        }
        // Nothing else created (no name without its trailing blank), nothing left behind.
        EXPECT_EQ(names(), before) << shown(in);
    }
}

// A link's file is restored and the link stays; a pipe is read and written
// as a stream; a device takes the bytes; the log is the same for each.
TEST_F(Paths, LinksPipesAndDevicesAreUsedAsTheUserMeansThem) {
    const Bytes plain = test::code_like_bytes(300000, 22);
    const Bytes archive = test::build_archive({test::chunk(3, plain), test::chunk(0, plain)});
    const Bytes restored = test::concat({plain, plain});
    test::write_file(dir_ / "a.zuv", archive);
    fs::create_directory(dir_ / "real");
    fs::create_symlink("real/out.exe", dir_ / "link.exe");
    ASSERT_EQ(::mkfifo((dir_ / "in.zuv").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir_ / "out.exe").c_str(), 0600), 0);

    const auto run = [](const fs::path& in, const fs::path& out) {
        std::vector<std::string> log;
        decompress_zuv(in, out, [&](std::string_view line) { log.emplace_back(line); });
        return log;
    };
    const std::vector<std::string> log = run(dir_ / "a.zuv", dir_ / "link.exe");
    EXPECT_EQ(log.back(), "Decompression complete!");
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.exe"));
    EXPECT_EQ(test::read_file(dir_ / "real" / "out.exe"), restored);
    EXPECT_EQ(names_in(dir_ / "real"), std::vector<std::string>{"out.exe"});

    EXPECT_EQ(run(dir_ / "a.zuv", "/dev/null"), log);

    std::thread writer([&] { test::write_file(dir_ / "in.zuv", archive); });
    Bytes received;
    std::thread reader([&] { received = test::read_file(dir_ / "out.exe"); });
    EXPECT_EQ(run(dir_ / "in.zuv", dir_ / "out.exe"), log);
    writer.join();
    reader.join();
    EXPECT_EQ(received, restored);
}

}  // namespace
}  // namespace zuv

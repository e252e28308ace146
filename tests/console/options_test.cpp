// zuv-restore's options, each run from a folder of its own holding the same
// archives: what it prints, its exit status and the files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "command_run.h"
#include "whole_file.h"
#include "work_folder.h"
#include "zuv/version.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

// Paths come back relative to `folder` and include subfolders themselves, so a restored
// out/good.exe yields both "out" and "out/good.exe". Directory iteration has no set order; the
// sort is what lets callers compare the result with a plain vector.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        found.push_back(fs::relative(entry.path(), folder).string());
    }
    std::ranges::sort(found);
    return found;
}

// Counts newlines, so a last line without one is not counted.
std::size_t line_count(const std::string& text) { return std::ranges::count(text, '\n'); }

bool ends_with(const std::string& text, const std::string& end) { return text.ends_with(end); }

// The whole last line of a misuse message, newline included, so that it can be matched at the very
// end of standard error.
const std::string TRY_HELP = "Try 'zuv-restore --help'.\n";

// Holds the sample data and lays it out in a folder the test has already created. `fill` returns
// void because the ASSERT macros leave a function by a plain return.
class Options : public test::WorkFolderTest {
  protected:
    // The archives every case finds in its folder.
    void fill(const fs::path& folder) const {
        // The payload is left intact and one bit of the stored hash is flipped, so the failure
        // shows up at the hash check and not as a decoding error.
        test::Record damaged = test::chunk(3, plain_);
        damaged.hash[0] ^= 0x01U;
        ASSERT_TRUE(test::write_file(folder / "good.zuv", good_));
        ASSERT_TRUE(test::write_file(folder / "damaged.zuv", test::build_archive({damaged})));
        // Three tiny chunks of different patterns. Restored in order they give "onetwothree",
        // which the tests below look for.
        ASSERT_TRUE(test::write_file(
            folder / "three.zuv", test::build_archive({test::chunk(0, test::bytes_of("one")),
                                                       test::chunk(2, test::bytes_of("two")),
                                                       test::chunk(4, test::bytes_of("three"))})));
    }

    // Must stay declared before `good_` and `plain_text_`: members are initialized in declaration
    // order and both are built from it.
    const Bytes plain_ = test::code_like_bytes(30000, 7);
    // The 30000 bytes are split 10000 and 20000 over two patterns, so a correct restore has to
    // join chunks in order. The 30000 passed at the end is the size that "Original size: 30000" is
    // checked against.
    const Bytes good_ =
        test::build_archive({test::chunk(1, Bytes(plain_.begin(), plain_.begin() + 10000)),
                             test::chunk(3, Bytes(plain_.begin() + 10000, plain_.end()))},
                            30000);
    // The same bytes as a string, to compare directly with caught output and file contents.
    const std::string plain_text_{plain_.begin(), plain_.end()};
};

TEST_F(Options, EachOptionDoesWhatItsHelpSays) {
    // Kept in sorted order, because it is compared as it stands with what `names_in` returns.
    const std::vector<std::string> archives = {"damaged.zuv", "good.zuv", "three.zuv"};
    // The three archives plus the files a case is expected to add, sorted again since the
    // additions can fall anywhere: "-t.exe" goes first, "restored.exe" between "good.zuv" and
    // "three.zuv".
    const auto with = [&](std::vector<std::string> more) {
        more.insert(more.end(), archives.begin(), archives.end());
        std::ranges::sort(more);
        return more;
    };
    // One run of the program. Cases are filled in by position, so the field order matters; `check`
    // and `before` may be left empty, and an empty `input` means no standard input.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::vector<std::string> names;  // in the folder afterwards
        // Checks the outputs and the folder.
        std::function<void(const test::CommandResult&, const fs::path&)> check;
        std::function<void(const fs::path&)> before = {};
        const char* input = "";  // a file of the folder read as standard input
    };
    // A file that does not exist reads as empty text, so a missing output fails the comparison
    // instead of stopping the test.
    const auto file_of = [](const fs::path& folder, const char* name) {
        return test::file_text(folder / name);
    };
    const std::vector<Case> cases = {
        {"--version",
         {"--version"},
         0,
         archives,
         [](const auto& r, const auto&) {
             EXPECT_EQ(r.out, "zuv-restore " ZUV_VERSION_STRING "\n");
         }},
        {"-V",
         {"-V"},
         0,
         archives,
         [](const auto& r, const auto&) {
             EXPECT_EQ(r.out, "zuv-restore " ZUV_VERSION_STRING "\n");
         }},
        {"--help",
         {"good.zuv", "--help"},
         0,
         archives,
         [](const auto& r, const auto&) {
             // The archive named before --help must not be restored: the expected names are still
             // the three archives.
             for (const char* option : {"--test", "--list", "--stdout", "--force", "--output-dir",
                                        "--quiet", "--verbose", "--threads", "--version"}) {
                 EXPECT_NE(r.out.find(option), std::string::npos) << option;
             }
             EXPECT_NE(r.out.find("Exit status"), std::string::npos);
         }},
        {"-t on a good archive",
         {"-t", "good.zuv"},
         0,
         archives,
         [](const auto& r, const auto&) {
             // The archive appears as it was typed, not as a full path.
             EXPECT_TRUE(r.out.starts_with("Testing: good.zuv\nOriginal size: 30000\n")) << r.out;
             EXPECT_TRUE(ends_with(r.out, "SUCCESS! Every chunk passed its check:\ngood.zuv\n"))
                 << r.out;
         }},
        {"an option after the archive",
         {"good.zuv", "-t"},
         0,
         archives,
         [](const auto& r, const auto&) { EXPECT_NE(r.out.find("SUCCESS!"), std::string::npos); }},
        {"-t on a damaged archive",
         {"--test", "damaged.zuv"},
         1,
         archives,
         [](const auto& r, const auto&) {
             EXPECT_TRUE(ends_with(r.out, "\nERROR: Chunk hash mismatch\n")) << r.out;
             // Standard output is no terminal: the error reaches standard
             // error as well.
             EXPECT_EQ(r.err, "ERROR: Chunk hash mismatch\n");
         }},
        {"-l",
         {"-l", "three.zuv"},
         0,
         archives,
         [](const auto& r, const auto&) {
             EXPECT_EQ(line_count(r.out), 5U) << r.out;  // heading, 3 records, total
             // The spaces are part of the expected text, so a change of column width fails here.
             // The row is the third record, written with pattern 4.
             EXPECT_NE(r.out.find("\n       3             31       4 lzma"), std::string::npos)
                 << r.out;
             EXPECT_NE(r.out.find("\ntotal: 3 records, archive "), std::string::npos) << r.out;
         }},
        {"-lv on a damaged archive",
         {"-lv", "damaged.zuv"},
         1,
         archives,
         [](const auto& r, const auto&) {
             // With -v added the listing checks the chunks too: the failure stands in the record's
             // own row, the total still follows, and the status is 1.
             EXPECT_NE(r.out.find(" failed  Chunk hash mismatch\n"), std::string::npos) << r.out;
             EXPECT_NE(r.out.find("total: 1 records"), std::string::npos) << r.out;
         }},
        {"-c",
         {"-c", "good.zuv"},
         0,
         archives,
         [&](const auto& r, const auto&) {
             EXPECT_EQ(r.out, plain_text_);
             // Standard output carries the restored bytes here, so the progress lines are expected
             // on standard error.
             EXPECT_TRUE(
                 ends_with(r.err, "Decompression complete!\nSUCCESS! Saved to:\nstandard output\n"))
                 << r.err;
         }},
        {"- reads standard input",
         {"--stdout", "-"},
         0,
         archives,
         [&](const auto& r, const auto&) { EXPECT_EQ(r.out, plain_text_); },
         {},
         "good.zuv"},
        {"- restored as OUTPUT",
         {"-", "restored"},
         0,
         with({"restored.exe"}),
         [&](const auto&, const fs::path& folder) {
             // OUTPUT was given as "restored"; the .exe is added to it.
             EXPECT_EQ(file_of(folder, "restored.exe"), plain_text_);
         },
         {},
         "good.zuv"},
        {"an existing output is kept",
         {"good.zuv"},
         3,
         with({"good.exe"}),
         [&](const auto& r, const fs::path& folder) {
             // The message names the full path although the argument was relative. `canonical`
             // resolves links in the folder's path, as the expected line needs.
             const std::string line = "ERROR: " + (fs::canonical(folder) / "good.exe").string() +
                                      " exists; use --force to replace it.\n";
             EXPECT_EQ(r.out, line);
             EXPECT_EQ(r.err, line);
             EXPECT_EQ(file_of(folder, "good.exe"), "old");
         },
         [](const fs::path& folder) {
             ASSERT_TRUE(test::write_file(folder / "good.exe", test::bytes_of("old")));
         }},
        {"--force replaces it",
         {"good.zuv", "--force"},
         0,
         with({"good.exe"}),
         [&](const auto&, const fs::path& folder) {
             EXPECT_EQ(file_of(folder, "good.exe"), plain_text_);
         },
         [](const fs::path& folder) {
             ASSERT_TRUE(test::write_file(folder / "good.exe", test::bytes_of("old")));
         }},
        {"several archives into a folder",
         {"-o", "out", "good.zuv", "three.zuv"},
         0,
         with({"out", "out/good.exe", "out/three.exe"}),
         [&](const auto&, const fs::path& folder) {
             EXPECT_EQ(file_of(folder, "out/good.exe"), plain_text_);
             EXPECT_EQ(file_of(folder, "out/three.exe"), "onetwothree");
         },
         [](const fs::path& folder) { fs::create_directory(folder / "out"); }},
        {"several archives, the worst status",
         {"damaged.zuv", "good.zuv"},
         1,
         with({"good.exe"}),
         [&](const auto&, const fs::path& folder) {
             // The damaged archive comes first: the run must go on to the good one, leave no
             // damaged.exe, and still end with the status of the failure.
             EXPECT_EQ(file_of(folder, "good.exe"), plain_text_);
         }},
        {"ARCHIVE OUTPUT",
         {"good.zuv", "restored"},
         0,
         with({"restored.exe"}),
         [&](const auto&, const fs::path& folder) {
             EXPECT_EQ(file_of(folder, "restored.exe"), plain_text_);
         }},
        {"-- ends the options",
         {"--", "-t.zuv"},
         0,
         with({"-t.exe", "-t.zuv"}),
         {},
         [&](const fs::path& folder) { ASSERT_TRUE(test::write_file(folder / "-t.zuv", good_)); }},
        {"--quiet prints errors alone",
         {"-q", "good.zuv", "damaged.zuv"},
         1,
         with({"good.exe"}),
         [](const auto& r, const auto&) { EXPECT_EQ(r.out, "ERROR: Chunk hash mismatch\n"); }},
        {"--threads", {"--threads=1", "-t", "good.zuv"}, 0, archives, {}},
    };
    // A level below the work folder, so that the files `run_command` catches output in, case.out
    // and case.err, land beside it and stay out of `names_in`.
    const fs::path folder = work_ / "case";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh folder, a good.exe left by one case would make a later one such as
        // --quiet refuse to overwrite it and end with 3. On the first pass there is nothing to
        // remove, which is no error.
        fs::remove_all(folder);
        fs::create_directory(folder);
        fill(folder);
        // Runs after `fill`, so a case can add to the archives. Calling an empty std::function
        // would throw, hence the test here and for `check`.
        if (c.before) {
            c.before(folder);
        }
        const test::CommandResult result =
            test::run_command(ZUV_RESTORE_PROGRAM, c.arguments, folder,
                              *c.input != '\0' ? folder / c.input : fs::path());
        // A program ended by a signal gives -1, which no case expects.
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(names_in(folder), c.names);
        if (c.check) {
            c.check(result, folder);
        }
    }
}

// Restored to standard output, the bytes go where the shell opened it, and
// only once every chunk has passed: a damaged archive adds nothing.
TEST_F(Options, StandardOutputGetsOnlyCheckedBytesAtItsPosition) {
    const fs::path folder = work_ / "case";
    fs::create_directory(folder);
    fill(folder);
    // Stands for a file that already has content when the shell opens it with ">>". It has to be
    // written before the run, which then opens it for appending.
    ASSERT_TRUE(test::write_file(test::caught_output(folder), test::bytes_of("kept\n")));
    const test::CommandResult damaged =
        test::run_command(ZUV_RESTORE_PROGRAM, {"-c", "damaged.zuv"}, folder, {}, true);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_EQ(damaged.out, "kept\n");
    // Written anew because `run_command` deletes the caught output once it has read it.
    ASSERT_TRUE(test::write_file(test::caught_output(folder), test::bytes_of("kept\n")));
    const test::CommandResult good =
        test::run_command(ZUV_RESTORE_PROGRAM, {"-c", "good.zuv", "three.zuv"}, folder, {}, true);
    EXPECT_EQ(good.status, 0) << good.err;
    // Both archives follow the old content without a gap: 5 + 30000 + 11 bytes, 30016 in all.
    EXPECT_EQ(good.out, "kept\n" + plain_text_ + "onetwothree");
}

// Every misuse: exit status 2, one line that names the problem and the
// pointer to the help on standard error, nothing read or written.
TEST_F(Options, MisuseWritesNothingAndPointsToTheHelp) {
    // In turn: no arguments, no archive, unknown options before and after the archive, a value
    // where none is taken, a missing or non-numeric value, and options that exclude each other.
    // The last differs from the accepted "- restored" only in its second name, which is that of an
    // archive.
    const std::vector<std::vector<std::string>> misuses = {
        {},
        {"-q"},
        {"--keep", "good.zuv"},
        {"good.zuv", "-x"},
        {"--force=yes", "good.zuv"},
        {"--threads"},
        {"--threads=many", "good.zuv"},
        {"-o"},
        {"-t", "-l", "good.zuv"},
        {"-o", "out", "-c", "good.zuv"},
        {"-", "good.zuv"},
    };
    const fs::path folder = work_ / "case";
    fs::create_directory(folder);
    fill(folder);
    // Taken once and the folder is not refilled, since no misuse may change it; a file left by one
    // run would show in every later comparison.
    const std::vector<std::string> before = names_in(folder);
    for (const std::vector<std::string>& arguments : misuses) {
        const test::CommandResult result =
            test::run_command(ZUV_RESTORE_PROGRAM, arguments, folder);
        const std::string shown = ::testing::PrintToString(arguments);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_EQ(result.out, "") << shown;
        EXPECT_TRUE(result.err.starts_with("zuv-restore: ")) << shown << result.err;
        // The leading newline makes the pointer start a line of its own. Together with the count
        // of 2 below, it leaves exactly one line for the problem.
        EXPECT_TRUE(ends_with(result.err, "\n" + TRY_HELP)) << shown << result.err;
        EXPECT_EQ(line_count(result.err), 2U) << shown << result.err;
        EXPECT_EQ(names_in(folder), before) << shown;
    }
}

}  // namespace
}  // namespace zuv

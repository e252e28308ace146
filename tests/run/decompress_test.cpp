// The whole run on real files: the output appears only after every chunk has
// passed, replaces an old file in one step, and platform failures name the
// path and the reason.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "files/input_file.h"
#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::build_archive;
using test::bytes_of;
using test::chunk;
using test::read_file;
using test::write_file;

class Decompress : public test::ScratchDir {
  protected:
    // Runs decompress_zuv; returns the error text, empty on success.
    std::string run(const fs::path& in, const fs::path& out) {
        log_.clear();
        try {
            decompress_zuv(in, out, [this](std::string_view line) { log_.emplace_back(line); });
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    std::vector<std::string> log_;
};

const Bytes PLAIN = test::code_like_bytes(100000, 5);
const Bytes OLD = bytes_of("the old file");

TEST_F(Decompress, WritesTheOutputAndLogsCompletionLast) {
    write_file(dir_ / "a.zuv", build_archive({chunk(0, PLAIN), chunk(4, PLAIN)}, 7));
    write_file(dir_ / "out.exe", OLD);
    EXPECT_EQ(run(dir_ / "a.zuv", dir_ / "out.exe"), "");
    EXPECT_EQ(read_file(dir_ / "out.exe"), test::concat({PLAIN, PLAIN}));
    EXPECT_EQ(log_, (std::vector<std::string>{"Original size: 7", "Chunk pattern 0, size 100000",
                                              log_[2], "Decompression complete!"}));
    EXPECT_EQ(names().size(), 2U);  // no temporary file left behind
}

// A caller that takes no lines passes no sink: the run is the same.
TEST_F(Decompress, RunsWithoutALogSink) {
    write_file(dir_ / "a.zuv", build_archive({chunk(0, PLAIN), chunk(3, PLAIN)}));
    decompress_zuv(dir_ / "a.zuv", dir_ / "out.exe", {});
    EXPECT_EQ(read_file(dir_ / "out.exe"), test::concat({PLAIN, PLAIN}));
    test::Record bad = chunk(0, PLAIN);
    bad.hash[0] ^= 1;
    write_file(dir_ / "bad.zuv", build_archive({chunk(0, PLAIN), bad}));
    EXPECT_EQ(test::error_text([&] { decompress_zuv(dir_ / "bad.zuv", dir_ / "out.exe", {}); }),
              "Chunk hash mismatch");
    EXPECT_EQ(read_file(dir_ / "out.exe"), test::concat({PLAIN, PLAIN}));
}

TEST_F(Decompress, AFailedRunLeavesAnExistingOutputUntouched) {
    test::Record bad = chunk(0, PLAIN);
    bad.hash[0] ^= 1;
    write_file(dir_ / "bad.zuv", build_archive({chunk(0, PLAIN), bad}));
    write_file(dir_ / "out.exe", OLD);
    EXPECT_EQ(run(dir_ / "bad.zuv", dir_ / "out.exe"), "Chunk hash mismatch");
    EXPECT_EQ(read_file(dir_ / "out.exe"), OLD);
    EXPECT_EQ(run(dir_ / "bad.zuv", dir_ / "new.exe"), "Chunk hash mismatch");
    EXPECT_FALSE(fs::exists(dir_ / "new.exe"));
    EXPECT_EQ(log_.back(), "Chunk pattern 0, size 100000");
}

// An output that is the archive under another name, a symbolic or a hard
// link, would replace the archive with what it holds: refused before any
// line, the archive kept.
TEST_F(Decompress, AnOutputThatIsTheArchiveIsRefused) {
    const Bytes archive = build_archive({chunk(0, PLAIN)});
    write_file(dir_ / "a.zuv", archive);
    fs::create_hard_link(dir_ / "a.zuv", dir_ / "hard.exe");
    std::error_code no_symbolic_links;  // Windows may grant none
    fs::create_symlink("a.zuv", dir_ / "soft.exe", no_symbolic_links);
    for (const char* name : {"soft.exe", "hard.exe"}) {
        const fs::path out = dir_ / name;
        if (!fs::exists(fs::symlink_status(out))) {
            continue;
        }
        const std::string error = run(dir_ / "a.zuv", out);
        EXPECT_EQ(read_file(dir_ / "a.zuv"), archive);
#ifdef _WIN32
        // Wine gives a hard link a file id of its own; the run still fails,
        // where the archive is held open.
        EXPECT_NE(error, "");
#else
        EXPECT_EQ(error, "Cannot write '" + test::shown(out) + "': it is the archive itself");
        EXPECT_TRUE(log_.empty());
#endif
    }
}

// A cancel is honoured until the output is put in place: set by the last
// progress report, after every chunk has passed, or during the finishing
// hook itself, it still leaves the old file as it was.
TEST_F(Decompress, ACancelAtTheLastMomentLeavesAnExistingOutputUntouched) {
    const Bytes archive = build_archive({chunk(0, PLAIN), chunk(3, PLAIN)});
    write_file(dir_ / "a.zuv", archive);
    for (const bool by_finishing : {false, true}) {
        write_file(dir_ / "out.exe", OLD);
        std::atomic<bool> cancel{false};
        int finishing_calls = 0;
        RunHooks hooks;
        hooks.cancel = &cancel;
        hooks.progress = [&](const Progress& p) {
            if (!by_finishing && p.archive_decoded == archive.size() &&
                p.restored == 2 * PLAIN.size()) {
                cancel = true;
            }
        };
        hooks.finishing = [&] {
            ++finishing_calls;
            if (by_finishing) {
                cancel = true;
            }
        };
        EXPECT_THROW(decompress_zuv(
                         dir_ / "a.zuv", dir_ / "out.exe", [](std::string_view) {}, hooks),
                     CancelledError);
        EXPECT_EQ(finishing_calls, 1);
        EXPECT_EQ(read_file(dir_ / "out.exe"), OLD);
        EXPECT_EQ(names().size(), 2U);  // no temporary file left behind
    }
}

// The reason is the system's own text: strerror's on POSIX; on Windows that of
// FormatMessage, which wine words otherwise than Windows, so only the part
// naming the path is fixed there.
void expect_path_failure(const std::string& message, const std::string& path_part,
                         const std::string& posix_reason) {
#ifdef _WIN32
    EXPECT_TRUE(message.starts_with(path_part) && message.size() > path_part.size()) << message;
    static_cast<void>(posix_reason);
#else
    EXPECT_EQ(message, path_part + posix_reason);
#endif
}

TEST_F(Decompress, PlatformFailuresNameThePathAndTheReason) {
    write_file(dir_ / "a.zuv", build_archive({chunk(0, PLAIN)}));
    fs::create_directory(dir_ / "folder.exe");
    const std::string missing = (dir_ / "missing.zuv").string();
    expect_path_failure(run(dir_ / "missing.zuv", dir_ / "out.exe"),
                        "Cannot read '" + missing + "': ", "No such file or directory");
    EXPECT_TRUE(log_.empty());

    const std::string no_dir = (dir_ / "no" / "out.exe").string();
    expect_path_failure(run(dir_ / "a.zuv", dir_ / "no" / "out.exe"),
                        "Cannot write '" + no_dir + "': ", "No such file or directory");
    EXPECT_EQ(log_.back(), "Chunk pattern 0, size 100000");  // every record, no completion

    const std::string folder = (dir_ / "folder.exe").string();
    EXPECT_EQ(run(dir_ / "a.zuv", dir_ / "folder.exe"),
              "Cannot write '" + folder + "': Is a directory");
    EXPECT_TRUE(fs::is_directory(dir_ / "folder.exe"));

    // The archive's own failure is reported ahead of the output's.
    test::Record bad = chunk(0, PLAIN);
    bad.hash[0] ^= 1;
    write_file(dir_ / "a.zuv", build_archive({bad}));
    EXPECT_EQ(run(dir_ / "a.zuv", dir_ / "no" / "out.exe"), "Chunk hash mismatch");

    // An input that never ends is refused before it fills the memory.
    try {
        const InputFile endless("/dev/zero", {.memory_limit = std::size_t{1} << 20});
        ADD_FAILURE() << "an endless input was read";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Cannot read '/dev/zero': File too large");
    }
    // A run looks at its first bytes as they come, and reads no further.
    EXPECT_EQ(run("/dev/zero", dir_ / "zero.exe"), "Invalid ZUV header");
    EXPECT_EQ(names().size(), 2U);  // no temporary file left behind
}

}  // namespace
}  // namespace zuv

// The input and output files on Windows, as far as wine shows them: a file
// replaced in place, names of any letters and length, NUL written directly,
// folders and read-only files refused, a file held open by another program
// waited for and then named as the reason (an archive held in the same
// words), the zone of origin carried over from the archive with nothing
// left beside the output, a name swapped during the run refused, and no
// temporary file left by a killed run. (The 260-character limit and the
// refusal of read-only files by Windows itself are in windows_rules_test.cpp.)
#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/input_file.h"
#include "files/output_file.h"
#include "scratch_dir.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::shown;

Bytes some_bytes(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 131 + seed);
    }
    return bytes;
}

void write_whole(const fs::path& target, ByteView bytes, const OutputFileOptions& options = {}) {
    const std::unique_ptr<Destination> out = open_output_file(target, options).destination;
    out->write(bytes.first(bytes.size() / 3));
    out->write(bytes.subspan(bytes.size() / 3));
    out->commit();
}

std::string replace(const fs::path& target, ByteView bytes, const OutputFileOptions& options = {}) {
    return test::error_text([&] { write_whole(target, bytes, options); });
}

std::string cannot_write(const fs::path& path, const std::string& reason) {
    return "Cannot write '" + shown(path) + "': " + reason;
}

// Opens `path` as another program might: for writing, sharing nothing.
HANDLE hold(const fs::path& path) {
    return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

class WindowsFiles : public ScratchDir {};

TEST_F(WindowsFiles, NamesOfAnyLettersAndLengthAreReplacedInPlace) {
    // A folder the test's own calls reach, and a file in it past the limit.
    const fs::path deep = dir_ / std::u8string(230 - dir_.native().size(), u8'd');
    const std::u8string long_name = std::u8string(40, u8'o') + u8".exe";
    fs::create_directories(deep);
    const struct {
        fs::path target;
        fs::path written;  // where Windows puts it
    } cases[] = {
        {dir_ / u8"résumé 档案.exe", dir_ / u8"résumé 档案.exe"},
        {deep / long_name, deep / long_name},          // over 260 characters
        {dir_ / u8"dots.exe..", dir_ / u8"dots.exe"},  // Windows trims them
    };
    for (const auto& c : cases) {
        test::write_file(c.written, some_bytes(100, 1));
        EXPECT_EQ(replace(c.target, some_bytes(70000, 2)), "") << shown(c.target);
        EXPECT_EQ(test::read_file(c.written), some_bytes(70000, 2)) << shown(c.target);
        EXPECT_EQ(replace(c.target / ".." / "new.exe", some_bytes(10, 3)), "");
        EXPECT_EQ(test::read_file(c.written.parent_path() / "new.exe"), some_bytes(10, 3));
    }
    EXPECT_EQ(names_in(deep), (std::vector<std::string>{"new.exe", shown(long_name)}));
}

TEST_F(WindowsFiles, NulIsWrittenDirectly) {
    const OutputFile out = open_output_file("NUL");
    EXPECT_TRUE(out.direct);
    out.destination->write(some_bytes(1 << 20, 1));
    EXPECT_NO_THROW(out.destination->commit());
}

TEST_F(WindowsFiles, FoldersAndReadOnlyFilesAreRefused) {
    fs::create_directory(dir_ / "folder.exe");
    test::write_file(dir_ / "read-only.exe", some_bytes(100, 1));
    ASSERT_NE(::SetFileAttributesW((dir_ / "read-only.exe").c_str(), FILE_ATTRIBUTE_READONLY), 0);
    EXPECT_EQ(replace(dir_ / "folder.exe", some_bytes(10, 2)),
              cannot_write(dir_ / "folder.exe", "Is a directory"));
    EXPECT_EQ(replace(dir_ / "read-only.exe", some_bytes(10, 2)),
              cannot_write(dir_ / "read-only.exe", "Permission denied"));
    EXPECT_EQ(test::read_file(dir_ / "read-only.exe"), some_bytes(100, 1));
    EXPECT_EQ(names(), (std::vector<std::string>{"folder.exe", "read-only.exe"}));
    ::SetFileAttributesW((dir_ / "read-only.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsFiles, AFileHeldByAnotherProgramIsWaitedForThenNamed) {
    const fs::path target = dir_ / "out.exe";
    test::write_file(target, some_bytes(100, 1));
    const HANDLE held = hold(target);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(replace(target, some_bytes(10, 2)),
              cannot_write(target, "the file is in use by another program"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    ::CloseHandle(held);
    EXPECT_EQ(test::read_file(target), some_bytes(100, 1));
    EXPECT_EQ(names(), std::vector<std::string>{"out.exe"});
    EXPECT_EQ(replace(target, some_bytes(10, 2)), "");
}

// The archive held as the output is, in the same words.
TEST_F(WindowsFiles, AnArchiveHeldByAnotherProgramIsNamedAsTheOutputIs) {
    const fs::path archive = dir_ / "a.zuv";
    test::write_file(archive, some_bytes(100, 1));
    const HANDLE held = hold(archive);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(test::error_text([&] { const InputFile in(archive, {}); }),
              "Cannot read '" + shown(archive) + "': the file is in use by another program");
    ::CloseHandle(held);
}

// What another program does at the moment of commit: set by a test, made
// at the commit's hook (which carries no state).
std::function<void()>& move_at_commit() {
    static std::function<void()> move;
    return move;
}

void make_move_at_commit() { move_at_commit()(); }

TEST_F(WindowsFiles, ANameSwappedAtCommitIsRefusedAndTheFolderStaysPut) {
    const fs::path sub = dir_ / "sub";
    struct Case {
        const char* name;
        const char* target;  // in `sub`
        std::function<void()> move;
        std::string error;               // "" for none
        std::vector<std::string> names;  // in `sub` after the run
    };
    const Case cases[] = {
        {"the output is replaced by another file",
         "out.exe",
         [&] {
             test::write_file(sub / "other.exe", some_bytes(10, 7));
             EXPECT_NE(::MoveFileExW((sub / "other.exe").c_str(), (sub / "out.exe").c_str(),
                                     MOVEFILE_REPLACE_EXISTING),
                       0);
         },
         "the file at this path changed during the run",
         {"out.exe"}},
        {"a new output's name is taken",
         "new.exe",
         [&] { test::write_file(sub / "new.exe", some_bytes(10, 7)); },
         "the file at this path changed during the run",
         {"new.exe", "out.exe"}},
        // The run holds the folder: it cannot be moved away meanwhile.
        {"the output's folder is moved away",
         "out.exe",
         [&] { EXPECT_EQ(::MoveFileW(sub.c_str(), (dir_ / "moved").c_str()), 0); },
         "",
         {"out.exe"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(sub);
        fs::create_directory(sub);
        test::write_file(sub / "out.exe", some_bytes(100, 1));
        move_at_commit() = c.move;
        const std::string error =
            replace(sub / c.target, some_bytes(70000, 2), {.before_commit = make_move_at_commit});
        EXPECT_EQ(error, c.error.empty() ? "" : cannot_write(sub / c.target, c.error));
        EXPECT_EQ(test::read_file(sub / c.target),
                  c.error.empty() ? some_bytes(70000, 2) : some_bytes(10, 7));
        EXPECT_EQ(names_in(sub), c.names);
        EXPECT_FALSE(fs::exists(dir_ / "moved"));
    }
}

// The temporary file goes with the process, however it ends.
TEST_F(WindowsFiles, AKilledRunLeavesNoTemporaryFile) {
    const auto killed_while_writing = [&] {
        const std::unique_ptr<Destination> out = open_output_file(dir_ / "out.exe").destination;
        out->write(some_bytes(70000, 2));
        ::TerminateProcess(::GetCurrentProcess(), 3);
    };
    EXPECT_EXIT(killed_while_writing(), ::testing::ExitedWithCode(3), "");
    EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(WindowsFiles, TheNewFileKeepsTheOldOnesAttributes) {
    test::write_file(dir_ / "out.exe", some_bytes(100, 1));
    ASSERT_NE(::SetFileAttributesW((dir_ / "out.exe").c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              0);
    EXPECT_EQ(replace(dir_ / "out.exe", some_bytes(10, 2)), "");
    EXPECT_EQ(::GetFileAttributesW((dir_ / "out.exe").c_str()) &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(names(), std::vector<std::string>{"out.exe"});
}

TEST_F(WindowsFiles, ErrorsComeInUtf8WithoutTheSystemsLineEnd) {
    const fs::path target = dir_ / u8"dossier-é" / "out.exe";
    const std::string error = replace(target, some_bytes(10, 2));
    const std::string start = cannot_write(target, "");
    ASSERT_GT(error.size(), start.size());
    EXPECT_EQ(error.substr(0, start.size()), start);
    EXPECT_NE(error.back(), '\n');
    EXPECT_NE(error.back(), '.');
}

TEST_F(WindowsFiles, TheZoneOfOriginGoesWithTheRestoredFile) {
    const std::string zone = "[ZoneTransfer]\r\nZoneId=3\r\n";
    test::write_file(dir_ / "a.zuv", some_bytes(10, 1));
    const HANDLE stream = ::CreateFileW((dir_ / "a.zuv:Zone.Identifier").c_str(), GENERIC_WRITE, 0,
                                        nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(stream, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(stream, zone.data(), static_cast<DWORD>(zone.size()), &written, nullptr);
    ::CloseHandle(stream);
    // Wine makes a file of its own of a stream, named with the colon: the
    // output's mark stands beside it so, and nothing else.
    const bool streams = names() == std::vector<std::string>{"a.zuv"};

    write_whole(dir_ / "out.exe", some_bytes(10, 2), {.zone_from = dir_ / "a.zuv"});
    const Bytes carried = test::read_file(dir_ / "out.exe:Zone.Identifier");
    EXPECT_EQ(std::string(carried.begin(), carried.end()), zone);
    const std::vector<std::string> with_streams{"a.zuv", "out.exe"};
    const std::vector<std::string> with_named_files{"a.zuv", "a.zuv:Zone.Identifier", "out.exe",
                                                    "out.exe:Zone.Identifier"};
    EXPECT_EQ(names(), streams ? with_streams : with_named_files);
}

TEST_F(WindowsFiles, TheArchiveIsReadAtAnyOffset) {
    const Bytes content = some_bytes(100000, 1);
    test::write_file(dir_ / "a.zuv", content);
    const InputFile in(dir_ / "a.zuv", {.memory_limit = 1000});
    Bytes part(1000);
    in.read_at(99000, part);
    EXPECT_EQ(part, Bytes(content.begin() + 99000, content.end()));
    fs::resize_file(dir_ / "a.zuv", 50000);
    EXPECT_EQ(test::error_text([&] { in.read_at(49500, part); }),
              "Cannot read '" + shown(dir_ / "a.zuv") + "': the file shrank while it was read");

    fs::create_directory(dir_ / "folder.zuv");
    EXPECT_EQ(test::error_text([&] { InputFile(dir_ / "folder.zuv", {.memory_limit = 1000}); }),
              "Cannot read '" + shown(dir_ / "folder.zuv") + "': Is a directory");
    EXPECT_EQ(InputFile("NUL", {.memory_limit = 1000}).size(),
              0U);  // a device, read whole
}

}  // namespace
}  // namespace zuv

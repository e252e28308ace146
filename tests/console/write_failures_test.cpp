// The console restorer where a write fails: its output past the file-size
// limit, its log into a full device or into a pipe whose reader has left.
// Each run ends as a failure with the status of its kind (4 for no space, 3
// for a log that cannot be written), never by a signal and never with 0, and
// leaves nothing of the output behind. Help and version printed into a full
// device fail too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "command_run.h"
#include "long_run_archive.h"
#include "restorer_child.h"
#include "sanitizers.h"
#include "whole_file.h"
#include "work_folder.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

constexpr auto RUN_LIMIT = std::chrono::seconds(60);

class WriteFailures : public test::WorkFolderTest {
  protected:
    void TearDown() override {
        fs::remove(error_path_);
        WorkFolderTest::TearDown();
    }

    // For `before_start`: the child's standard error into a file beside the
    // folder, and its temporary file a named one where that can be arranged,
    // so that one left behind would show.
    [[nodiscard]] std::function<void()> capture_errors(
        const std::function<void()>& more = {}) const {
        return [path = error_path_.string(), more] {
            const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(file, STDERR_FILENO);
            if (!test::UNDER_SANITIZER) {
                test::hide_proc();
            }
            if (more) {
                more();
            }
        };
    }

    [[nodiscard]] std::string errors() const {
        std::ifstream in(error_path_);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const fs::path error_path_ = work_.string() + ".stderr";
};

std::string last_line(const std::string& printed) {
    const std::string body = printed.ends_with('\n') ? printed.substr(0, printed.size() - 1) : "";
    return body.substr(body.rfind('\n') + 1);
}

bool exited_with(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

TEST_F(WriteFailures, AnOutputPastTheFileSizeLimitFailsTheRun) {
    // 10 MiB restored, under a limit of 1 MiB.
    const fs::path archive = write("big.zuv", test::mebibytes_archive(10));
    test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, archive, work_ / "big.exe",
                                 capture_errors([] {
                                     const rlimit limit{1U << 20, 1U << 20};
                                     ::setrlimit(RLIMIT_FSIZE, &limit);
                                 }));
    const std::string printed = restorer.read_to_end(RUN_LIMIT);
    const int status = restorer.wait();
    EXPECT_TRUE(exited_with(status, 4)) << status;
    const std::string error =
        "ERROR: Cannot write '" + (work_ / "big.exe").string() + "': File too large";
    EXPECT_EQ(last_line(printed), error) << printed;
    EXPECT_EQ(names(), std::vector<std::string>{"big.zuv"});
    // Into a pipe, the error reaches standard error too.
    EXPECT_EQ(errors(), error + "\n");
}

// With both outputs in one file (`> log 2>&1`) the copy for standard error
// would show each "ERROR:" line twice there.
TEST_F(WriteFailures, AnErrorIsPrintedOnceWhereBothOutputsMeet) {
    const test::CommandResult result = test::run_command(
        "/bin/sh", {"-c", "exec \"$0\" missing.zuv out.exe 2>&1", ZUV_RESTORE_PROGRAM}, work_);
    EXPECT_EQ(result.status, 3);
    EXPECT_EQ(result.out, "Saving output to: " + (work_ / "out.exe").string() +
                              "\nERROR: Cannot read 'missing.zuv': No such file or directory\n");
    EXPECT_EQ(result.err, "");
}

// Standard output opened on the archive itself, by its name or as standard
// input too: the restored bytes would go into the archive being read.
TEST_F(WriteFailures, AnArchiveThatIsStandardOutputIsRefused) {
    const Bytes archive = test::build_archive({test::chunk(0, test::bytes_of("restored"))});
    for (const std::string command :
         {"exec \"$0\" -c good.zuv >> good.zuv", "exec \"$0\" -c - < good.zuv >> good.zuv"}) {
        SCOPED_TRACE(command);
        const fs::path good = write("good.zuv", archive);
        const test::CommandResult result =
            test::run_command("/bin/sh", {"-c", command, ZUV_RESTORE_PROGRAM}, work_);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err, "ERROR: Cannot write to standard output: it is the archive itself\n");
        EXPECT_EQ(test::read_file(good), archive);
    }
}

TEST_F(WriteFailures, ALogThatCannotBePrintedFailsTheRun) {
    const fs::path archive =
        write("small.zuv", test::build_archive({test::chunk(0, test::bytes_of("first")),
                                                test::chunk(2, test::bytes_of("second"))}));
    test::RestorerChild restorer(
        ZUV_RESTORE_PROGRAM, archive, work_ / "small.exe",
        capture_errors([] { ::dup2(::open("/dev/full", O_WRONLY), STDOUT_FILENO); }));
    restorer.read_to_end(RUN_LIMIT);
    const int status = restorer.wait();
    EXPECT_TRUE(exited_with(status, 3)) << status;
    EXPECT_EQ(names(), std::vector<std::string>{"small.zuv"});
    EXPECT_EQ(errors(), "ERROR: Cannot print the log: No space left on device\n");
}

// --help and --version into a full device: exit status 3 and why, as a
// write error of any GNU tool says.
TEST_F(WriteFailures, AnAnswerThatCannotBePrintedFails) {
    for (const std::string what : {"help", "version"}) {
        SCOPED_TRACE(what);
        const test::CommandResult result = test::run_command(
            "/bin/sh", {"-c", "exec \"$0\" --" + what + " > /dev/full", ZUV_RESTORE_PROGRAM},
            work_);
        EXPECT_EQ(result.status, 3);
        EXPECT_EQ(result.err,
                  "zuv-restore: cannot print the " + what + ": No space left on device\n");
    }
}

TEST_F(WriteFailures, AReaderThatLeavesEarlyFailsTheRun) {
    // A log far larger than a pipe holds: the run is still printing when
    // the reader goes.
    std::vector<test::Record> records(20000, test::chunk(0, test::bytes_of("eight by")));
    const fs::path archive = write("many.zuv", test::build_archive(records));
    test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, archive, work_ / "many.exe",
                                 capture_errors());
    const std::string printed = restorer.read_until("\n", RUN_LIMIT);
    EXPECT_TRUE(printed.starts_with("Saving output to: ")) << printed;
    restorer.close_output();
    const std::optional<int> status = restorer.wait_for(RUN_LIMIT);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(exited_with(*status, 3)) << *status;
    EXPECT_EQ(names(), std::vector<std::string>{"many.zuv"});
    EXPECT_EQ(errors(), "ERROR: Cannot print the log: Broken pipe\n");
}

// An output that is where the log goes (here a link to /dev/stdout) would
// take the log's place, or mix with it: it is refused before the run, and
// the log says so.
TEST_F(WriteFailures, AnOutputThatIsTheLogIsRefused) {
    const fs::path archive =
        write("small.zuv", test::build_archive({test::chunk(0, test::bytes_of("restored bytes"))}));
    fs::create_symlink("/dev/stdout", work_ / "log.exe");
    const std::string refusal =
        "ERROR: Cannot write '" + (work_ / "log.exe").string() + "': the log is printed there\n";
    const std::string log_file = (work_.string() + ".log");
    for (const bool into_file : {false, true}) {
        // /proc stays: /dev/stdout leads through it.
        test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, archive, work_ / "log.exe", [&] {
            if (into_file) {
                ::dup2(::open(log_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), STDOUT_FILENO);
            }
        });
        const std::string printed = restorer.read_to_end(RUN_LIMIT);
        const int status = restorer.wait();
        EXPECT_TRUE(exited_with(status, 3)) << status;
        if (into_file) {
            EXPECT_EQ(test::read_file(log_file), test::bytes_of(refusal));
            fs::remove(log_file);
        } else {
            EXPECT_EQ(printed, refusal);
        }
        EXPECT_EQ(names(), (std::vector<std::string>{"log.exe", "small.zuv"}));
    }
}

}  // namespace
}  // namespace zuv

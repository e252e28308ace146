// Calls that fail late or are cut short, wherever they come in a run: a
// close() that reports a write-back error (as NFS and FUSE do) fails the run
// with nothing left at a name that had nothing and the old file at one that
// had it, and a call a signal cuts short (EINTR) is made again, failing
// nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "failed_calls.h"
#include "run/run_entry.h"
#include "scratch_dir.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::Call;
using test::ScratchDir;

// The close to fail, counted from the commit on.
std::uint64_t failing_close = 0;
void fail_close_at_commit() { test::fail_call(Call::close, failing_close, EIO); }

class LateFailuresTest : public ScratchDir {
  protected:
    void SetUp() override {
        ScratchDir::SetUp();
        // Longer than one step of the flushes behind the run.
        plain_ = test::code_like_bytes(std::size_t{6} << 20, 3);
        std::vector<test::Record> records;
        for (std::size_t at = 0; at < plain_.size(); at += 1 << 20) {
            records.push_back(
                test::chunk(at % (2 << 20) == 0 ? 0 : 3, ByteView(plain_).subspan(at, 1 << 20)));
        }
        test::write_file(dir_ / "a.zuv", test::build_archive(records));
    }
    void TearDown() override {
        test::fail_no_call();
        ScratchDir::TearDown();
    }

    // The run's error text; "" when it restored the file. `at_commit` runs
    // as the output's commit begins.
    std::string restore(void (*at_commit)() = nullptr) {
        RunOptions options = options_of({.threads = 2});
        options.before_commit = at_commit;
        return test::error_text([&] {
            restore_file(
                dir_ / "a.zuv", dir_ / "out.exe", [](std::string_view) {}, options);
        });
    }

    Bytes plain_;
};

TEST_F(LateFailuresTest, AFailedCloseLeavesTheNameAsItWas) {
    const Bytes old = test::bytes_of("the old file");
    const std::string error =
        "Cannot write '" + test::shown(dir_ / "out.exe") + "': Input/output error";
    for (const bool existed : {false, true}) {
        unsigned failed = 0;
        for (failing_close = 1; failing_close <= 8; ++failing_close) {
            fs::remove(dir_ / "out.exe");
            if (existed) {
                test::write_file(dir_ / "out.exe", old);
            }
            const std::string text = restore(fail_close_at_commit);
            const auto where = ::testing::Message()
                               << (existed ? "replacing, close " : "new, close ") << failing_close;
            if (text.empty()) {
                EXPECT_EQ(test::read_file(dir_ / "out.exe"), plain_) << where;
                continue;
            }
            ++failed;
            EXPECT_EQ(text, error) << where;
            const std::vector<std::string> left = existed
                                                      ? std::vector<std::string>{"a.zuv", "out.exe"}
                                                      : std::vector<std::string>{"a.zuv"};
            EXPECT_EQ(names(), left) << where;
            if (existed) {
                EXPECT_EQ(test::read_file(dir_ / "out.exe"), old) << where;
            }
        }
        EXPECT_GT(failed, 0U) << existed;  // the output's own close
    }
}

TEST_F(LateFailuresTest, ACallCutShortBySignalIsMadeAgain) {
    for (const bool existed : {false, true}) {
        for (const Call call : test::CALLS) {
            if (call == Call::close) {
                continue;  // never made again: the descriptor is gone
            }
            if (existed) {
                test::write_file(dir_ / "out.exe", test::bytes_of("old"));
            }
            test::fail_call(call, 0, 0);
            ASSERT_EQ(restore(), "");
            const std::uint64_t made = test::calls_of(call);
            for (std::uint64_t cut = 1; cut <= made; ++cut) {
                fs::remove(dir_ / "out.exe");
                if (existed) {
                    test::write_file(dir_ / "out.exe", test::bytes_of("old"));
                }
                test::fail_call(call, cut, EINTR);
                EXPECT_EQ(restore(), "") << static_cast<int>(call) << " call " << cut << " of "
                                         << made << (existed ? ", replacing" : ", new");
                EXPECT_EQ(test::read_file(dir_ / "out.exe"), plain_);
                EXPECT_EQ(names(), (std::vector<std::string>{"a.zuv", "out.exe"}));
            }
            fs::remove(dir_ / "out.exe");
        }
    }
}

}  // namespace
}  // namespace zuv

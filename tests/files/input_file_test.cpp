// Reading the archive as the run goes: positioned reads from many threads at
// once; a file cut short during the run is reported at the read that finds
// it, not as a crash; a pipe or a device is read whole, and refused once it
// holds more than the memory limit, before the buffer grows past it.
#include "files/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "scratch_dir.h"
#include "zuv/error.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;
using test::shown;

std::string cannot_read(const fs::path& path, const std::string& reason) {
    return "Cannot read '" + shown(path) + "': " + reason;
}

Bytes read_range(const InputFile& in, std::uint64_t offset, std::size_t size) {
    Bytes bytes(size);
    in.read_at(offset, bytes);
    return bytes;
}

// A read past the end is a fault of the caller, never of the archive.
template <class Read>
void expect_internal_error(const Read& read) {
    try {
        read();
        ADD_FAILURE() << "the read past the end was accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.kind(), ErrorKind::internal) << e.what();
    }
}

class InputFileTest : public ScratchDir {};

TEST_F(InputFileTest, ThreadsReadAnyRangeAtOnce) {
    const Bytes content = test::code_like_bytes(1 << 20, 1);
    test::write_file(dir_ / "a.zuv", content);
    const InputFile in(dir_ / "a.zuv", {.memory_limit = 1000});  // the limit is for pipes only
    ASSERT_EQ(in.size(), content.size());

    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (std::size_t t = 0; t < mismatches.size(); ++t) {
        threads.emplace_back([&, t] {
            for (std::size_t offset = t * 977; offset < content.size(); offset += 50021) {
                const std::size_t size = std::min<std::size_t>(70000, content.size() - offset);
                const Bytes got = read_range(in, offset, size);
                mismatches[t] += !std::equal(got.begin(), got.end(), content.begin() + offset);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
    EXPECT_EQ(read_range(in, content.size(), 0), Bytes{});
    expect_internal_error([&] { read_range(in, content.size() - 1, 2); });
}

TEST_F(InputFileTest, AFileThatShrinksIsReportedAtTheRead) {
    const Bytes content = test::code_like_bytes(100000, 1);
    test::write_file(dir_ / "a.zuv", content);
    const InputFile in(dir_ / "a.zuv", {.memory_limit = 1000});
    fs::resize_file(dir_ / "a.zuv", 50000);

    EXPECT_EQ(read_range(in, 40000, 10000),
              Bytes(content.begin() + 40000, content.begin() + 50000));
    EXPECT_EQ(test::error_text([&] { read_range(in, 40000, 10001); }),
              cannot_read(dir_ / "a.zuv", "the file shrank while it was read"));
    EXPECT_EQ(in.size(), content.size());
}

// A FIFO holding `size` bytes, written by a thread, is read with `limit`.
std::string read_pipe(const fs::path& fifo, std::size_t size, std::uint64_t limit) {
    const Bytes content = test::code_like_bytes(size, 2);
    std::thread writer([&] { test::write_file(fifo, content); });
    std::string error;
    try {
        const InputFile in(fifo, {.memory_limit = limit});
        if (read_range(in, 0, static_cast<std::size_t>(in.size())) != content) {
            error = "read wrong bytes";
        }
    } catch (const Error& e) {
        error = e.what();
    }
    writer.join();
    return error;
}

TEST_F(InputFileTest, APipeIsReadWholeUpToTheMemoryLimit) {
    const fs::path fifo = dir_ / "pipe.zuv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    constexpr std::size_t LIMIT = 300000;  // not a multiple of any read size
    const std::string too_large = cannot_read(fifo, "File too large");
    const struct {
        std::size_t size;
        std::uint64_t limit;
        std::string error;
    } cases[] = {
        {0, LIMIT, ""},
        {1000, LIMIT, ""},
        {LIMIT, LIMIT, ""},
        {LIMIT + 1, LIMIT, too_large},
        {1, 0, too_large},
        // Across the pieces it is read into.
        {40 << 20, 40 << 20, ""},
        {(40 << 20) + 1, 40 << 20, too_large},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_pipe(fifo, c.size, c.limit), c.error) << c.size << " of " << c.limit;
    }
    // It is the memory limit that is exceeded, whatever the system calls it.
    try {
        const InputFile endless("/dev/zero", {.memory_limit = 1 << 20});
        ADD_FAILURE() << "an endless input was read";
    } catch (const Error& e) {
        EXPECT_EQ(e.what(), cannot_read("/dev/zero", "File too large"));
        EXPECT_EQ(e.kind(), ErrorKind::memory);
    }
}

// A pipe is looked at as its bytes come: a start that is no archive is
// refused while the writer still holds the pipe open, and a cancel ends a
// wait for a writer that stalls or never comes. The writer leaves after 4 s
// at most, so that a read that misses either fails instead of hanging.
TEST_F(InputFileTest, APipeIsRefusedAtItsStartAndItsWaitsEndWithACancel) {
    const fs::path fifo = dir_ / "pipe.zuv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string cancelled = CancelledError().what();
    const struct {
        const char* name;
        const char* written;  // null: no writer comes
        std::string error;
    } cases[] = {
        {"no archive", "NOT AN ARCHIVE", "no magic"},
        {"a start, then a stall", "ZUV\x01", cancelled},
        {"a writer that writes nothing", "", cancelled},
        {"no writer", nullptr, cancelled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel{false};
        std::atomic<bool> ended{false};
        std::thread writer([&] {
            const int fd = c.written != nullptr ? ::open(fifo.c_str(), O_WRONLY) : -1;
            if (fd >= 0) {
                ASSERT_EQ(::write(fd, c.written, std::strlen(c.written)),
                          static_cast<ssize_t>(std::strlen(c.written)));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancel = true;
            for (int waited = 0; !ended && waited < 80; ++waited) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::close(fd >= 0 ? fd : ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
        });
        const auto start = std::chrono::steady_clock::now();
        const std::string error = test::error_text([&] {
            const InputFile in(fifo, {.memory_limit = 1 << 20,
                                      .cancel = &cancel,
                                      .start_size = 3,
                                      .check_start = [](ByteView first) {
                                          if (!std::ranges::equal(first, test::bytes_of("ZUV"))) {
                                              throw Error(ErrorKind::corrupt, "no magic");
                                          }
                                      }});
        });
        const auto took = std::chrono::steady_clock::now() - start;
        ended = true;
        writer.join();
        EXPECT_EQ(error, c.error);
        EXPECT_LT(took, std::chrono::seconds(3));
    }
}

TEST_F(InputFileTest, WhatCannotBeReadIsRefusedAtOpen) {
    fs::create_directory(dir_ / "folder.zuv");
    test::write_file(dir_ / "plain.txt", Bytes{});
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"folder.zuv", "Is a directory"},
        {"missing.zuv", "No such file or directory"},
        {"plain.txt/a.zuv", "Not a directory"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(test::error_text([&] { InputFile(dir_ / c.path, {.memory_limit = 1000}); }),
                  cannot_read(dir_ / c.path, c.reason));
    }
}

TEST(InputFileInMemory, ReadsTheBytesItWasGiven) {
    const Bytes content = test::code_like_bytes(1000, 3);
    const InputFile in{ByteView(content)};
    EXPECT_EQ(in.size(), 1000U);
    EXPECT_EQ(read_range(in, 10, 990), Bytes(content.begin() + 10, content.end()));
    expect_internal_error([&] { read_range(in, 1000, 1); });
}

}  // namespace
}  // namespace zuv

// A FIFO or a device cannot take bytes back, so the run checks everything
// before it writes a byte there, and then writes exactly what it checked:
// no bytes a decoder later takes back, and none of an archive that changed
// after it was checked.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "run/device_passes.h"
#include "run/memory_destination.h"
#include "run/restore.h"
#include "scratch_dir.h"
#include "zuv/standard_output.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;
using test::ScratchDir;

class DirectOutput : public ScratchDir {
  protected:
    // Restores `archive` into a FIFO that a thread reads; returns the error
    // text ("" on success) and what the reader received.
    std::pair<std::string, Bytes> restore_into_fifo(const LogSink& log = [](std::string_view) {}) {
        const fs::path fifo = dir_ / "fifo.exe";
        if (!fs::exists(fifo)) {
            EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        }
        Bytes received;
        std::thread reader([&] { received = test::read_file(fifo); });
        const std::string error =
            test::error_text([&] { decompress_zuv(dir_ / "a.zuv", fifo, log); });
        reader.join();
        return {error, received};
    }

    // Restores the archive to standard output, `file` put in its place,
    // with no log sink; returns the error text ("" on success).
    std::string restore_to_standard_output(const fs::path& file) {
        std::cout.flush();
        std::fflush(stdout);
        const int kept = ::dup(STDOUT_FILENO);
        const int opened = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(opened, STDOUT_FILENO);
        ::close(opened);
        const std::string error =
            test::error_text([&] { decompress_zuv_to_standard_output(dir_ / "a.zuv", {}); });
        ::dup2(kept, STDOUT_FILENO);
        ::close(kept);
        return error;
    }
};

// An .xz stream whose CRC64 no longer matches its contents.
Bytes xz_with_bad_check(ByteView plain) {
    Bytes xz = test::xz_compress(plain);
    // Stream footer: CRC32, backward size (index size / 4 - 1, little
    // endian), flags, magic. The block's check sits just before the index.
    const std::size_t footer = xz.size() - 12;
    std::uint32_t backward = 0;
    for (int i = 3; i >= 0; --i) {
        backward = (backward << 8) | xz[footer + 4 + static_cast<std::size_t>(i)];
    }
    const std::size_t index_size = (std::size_t{backward} + 1) * 4;
    xz[footer - index_size - 8] ^= 0x01;
    return xz;
}

// The first stream of an LZMA chunk is kept when a later one fails: the
// decoder has by then handed on much of the later stream, which a regular
// file takes back and a FIFO never receives.
TEST_F(DirectOutput, ADeviceOrFifoGetsTheChunkAsCheckedAndNothingMore) {
    const Bytes first = test::code_like_bytes(1 << 20, 1);
    const Bytes payload =
        test::concat({test::xz_compress(first), xz_with_bad_check(Bytes(6 << 20, 0x00))});
    test::write_file(dir_ / "a.zuv",
                     test::build_archive({{4, payload, test::chunk(0, first).hash, std::nullopt}}));

    EXPECT_EQ(test::error_text([&] {
                  decompress_zuv(dir_ / "a.zuv", dir_ / "file.exe", [](std::string_view) {});
              }),
              "");
    EXPECT_EQ(test::read_file(dir_ / "file.exe"), first);
    EXPECT_EQ(test::error_text(
                  [&] { decompress_zuv(dir_ / "a.zuv", "/dev/null", [](std::string_view) {}); }),
              "");
    const auto [error, received] = restore_into_fifo();
    EXPECT_EQ(error, "");
    EXPECT_EQ(received.size(), first.size());
    EXPECT_EQ(received, first);
    EXPECT_EQ(restore_to_standard_output(dir_ / "stdout"), "");
    EXPECT_EQ(test::read_file(dir_ / "stdout"), first);
}

// Which chunks stream is not always the same in the two passes: a worker
// that finds no memory for an LZMA dictionary leaves its chunk to the
// committing thread, which streams it. Here the checking pass decodes the
// chunk in a batch and the writing pass streams it, through windows of two
// sizes; the bytes of the stream that fails must still never reach the
// output.
TEST_F(DirectOutput, AChunkOnlyTheWritingPassStreamsEndsWhereTheCheckingPassFoundItsEnd) {
    const Bytes first = test::code_like_bytes(1 << 20, 1);
    const Bytes payload =
        test::concat({test::xz_compress(first), xz_with_bad_check(Bytes(3 << 20, 0x00))});
    const Bytes tail = test::code_like_bytes(1000, 2);
    const Bytes archive = test::build_archive(
        {{4, payload, test::chunk(0, first).hash, std::nullopt}, test::chunk(0, tail)});
    const InputFile input(archive);
    const LogSink quiet = [](std::string_view) {};

    CheckedOutput checked;
    CheckingPass learning(checked);
    restore_archive(input, learning, quiet, {.threads = 1, .window = 16 << 20});
    learning.commit();
    Bytes written;
    MemoryDestination memory(written);
    WritingPass following(checked, memory);
    EXPECT_EQ(test::error_text([&] {
                  restore_archive(input, following, quiet, {.threads = 1, .window = 1 << 20});
                  following.commit();
              }),
              "");
    EXPECT_EQ(written, test::concat({first, tail}));
}

// Between the checking pass and the writing pass a chunk the checking pass
// had passed is replaced by another valid chunk: the reader receives only
// bytes that were checked, and the run fails.
TEST_F(DirectOutput, AnArchiveChangedAfterItWasCheckedIsNotWritten) {
    const Bytes plain = test::code_like_bytes(3 << 20, 2);
    const Bytes other = test::code_like_bytes(256 << 10, 3);
    std::vector<test::Record> records;
    for (std::size_t at = 0; at < plain.size(); at += 256 << 10) {
        records.push_back(test::chunk(0, ByteView(plain).subspan(at, 256 << 10)));
    }
    test::write_file(dir_ / "a.zuv", test::build_archive(records));
    records[9] = test::chunk(0, other);
    const Bytes changed = test::build_archive(records);

    // The last record's line comes when every other chunk has been checked.
    const std::string last_line = "Chunk pattern 0, size " + std::to_string(256 << 10);
    int lines = 0;
    const auto [error, received] = restore_into_fifo([&](std::string_view line) {
        if (line == last_line && ++lines == 12) {
            std::fstream(dir_ / "a.zuv", std::ios::in | std::ios::out | std::ios::binary)
                .write(reinterpret_cast<const char*>(changed.data()),
                       static_cast<std::streamsize>(changed.size()));
        }
    });
    EXPECT_EQ(error, "The archive changed while it was restored");
    EXPECT_LT(received.size(), plain.size());
    EXPECT_TRUE(std::equal(received.begin(), received.end(), plain.begin()));
}

}  // namespace
}  // namespace zuv

// An archive that changes while it is restored: whatever changes, the run
// either restores the archive as it was when its records were checked or
// fails. No byte reaches the output that was not hashed where it lay in
// memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/input_file.h"
#include "run/device_passes.h"
#include "run/memory_destination.h"
#include "run/restore.h"
#include "scratch_dir.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::build_archive;
using test::chunk;
namespace fs = std::filesystem;

constexpr std::size_t WINDOW = std::size_t{64} << 10;

// Overwrites `n` bytes in the middle of the payload of the record at `at`.
void overwrite_payload(Bytes& archive, std::size_t at, std::size_t payload_size, std::size_t n) {
    std::fill_n(archive.begin() + static_cast<std::ptrdiff_t>(at + 9 + payload_size / 2), n,
                std::uint8_t{0xA5});
}

// A payload too large for a batch stays in the archive until its turn: the
// test changes it after its record was cut (its line is logged) and before
// it is read. The run must fail, not write the new bytes.
TEST(ChangingArchive, APayloadChangedAfterItsRecordWasCutFailsTheRun) {
    const Bytes head = test::code_like_bytes(5000, 1);
    const Bytes large = test::code_like_bytes(512 << 10, 2);
    for (const int pattern : {0, 3}) {
        for (const unsigned threads : {1U, 2U, 3U}) {
            std::vector<test::Record> records = {chunk(0, head),
                                                 chunk(static_cast<std::uint8_t>(pattern), large)};
            for (std::uint32_t i = 0; i < 50; ++i) {
                records.push_back(chunk(3, test::code_like_bytes(3000, i)));
            }
            Bytes archive = build_archive(records);
            const std::size_t large_at = 7 + 9 + head.size();
            const std::size_t payload_size = records[1].payload.size();
            ASSERT_GT(payload_size, WINDOW / 2);
            const InputFile input(archive);
            Bytes restored;
            const std::string changed_line = "Chunk pattern " + std::to_string(pattern) +
                                             ", size " + std::to_string(payload_size);
            const LogSink log = [&](std::string_view line) {
                if (line == changed_line) {
                    overwrite_payload(archive, large_at, payload_size, 4096);
                }
            };
            std::string error;
            try {
                MemoryDestination sink(restored);
                restore_archive(input, sink, log, {.threads = threads, .window = WINDOW});
            } catch (const Error& e) {
                error = e.what();
            }
            if (pattern == 0) {
                EXPECT_EQ(error, "Chunk hash mismatch") << threads << " threads";
            } else {
                EXPECT_NE(error, "") << threads << " threads";
            }
        }
    }
}

// A device or pipe is written by a writing pass after a checking pass
// checked every chunk. Between the two the archive may change, even into
// another valid archive: the writing pass writes only blocks the checking
// pass checked.
TEST(ChangingArchive, TheWritingPassOfADeviceWritesOnlyWhatTheCheckingPassChecked) {
    const Bytes a = test::code_like_bytes(3 << 20, 3);
    const Bytes b = test::code_like_bytes(3 << 20, 4);
    std::vector<test::Record> records;
    for (std::size_t at = 0; at < a.size(); at += 256 << 10) {
        records.push_back(chunk(at % 3 == 0 ? 3 : 0, ByteView(a).subspan(at, 256 << 10)));
    }
    Bytes archive = build_archive(records);
    const InputFile input(archive);
    for (const unsigned threads : {1U, 2U}) {
        const RunOptions options{.threads = threads, .window = WINDOW};
        CheckedOutput checked;
        CheckingPass learning(checked);
        restore_archive(
            input, learning, [](std::string_view) {}, options);
        learning.commit();
        EXPECT_EQ(checked.size, a.size());

        Bytes written;
        MemoryDestination memory(written);
        WritingPass following(checked, memory);
        restore_archive(
            input, following, [](std::string_view) {}, options);
        following.commit();
        EXPECT_EQ(written, a);
    }

    // The ninth chunk (in the third block of a MiB) becomes another valid
    // chunk of the same size.
    CheckedOutput checked;
    CheckingPass learning(checked);
    restore_archive(input, learning, [](std::string_view) {}, {.window = WINDOW});
    learning.commit();
    records[8] = chunk(0, ByteView(b).subspan(0, 256 << 10));
    const Bytes changed = build_archive(records);
    std::copy(changed.begin(), changed.end(), archive.begin());
    Bytes written;
    MemoryDestination memory(written);
    WritingPass following(checked, memory);
    try {
        restore_archive(input, following, [](std::string_view) {}, {.window = WINDOW});
        following.commit();
        ADD_FAILURE() << "the changed archive was written";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "The archive changed while it was restored");
    }
    EXPECT_EQ(written.size(), std::size_t{2} << 20);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), a.begin()));
}

// An archive file cut short during the run fails with the read's error,
// whether a header or a payload was being read, and every line logged
// belongs to a record that was really there.
class ChangingArchiveFile : public test::ScratchDir {};

TEST_F(ChangingArchiveFile, ACutShortDuringTheRunFailsWithTheReadError) {
    std::vector<test::Record> records;
    for (std::uint32_t i = 0; i < 60; ++i) {
        records.push_back(chunk(3, test::code_like_bytes(3000, i)));
    }
    const Bytes archive = build_archive(records);
    const fs::path path = dir_ / "a.zuv";
    for (const std::size_t cut_at : {std::size_t{7 + 4}, archive.size() / 2}) {
        for (const unsigned threads : {1U, 2U}) {
            test::write_file(path, archive);
            const InputFile input(path, {});
            std::vector<std::string> lines;
            const LogSink log = [&](std::string_view line) {
                lines.emplace_back(line);
                if (line.starts_with("Original size")) {
                    fs::resize_file(path, cut_at);
                }
            };
            std::string error;
            Bytes restored;
            try {
                MemoryDestination sink(restored);
                restore_archive(input, sink, log, {.threads = threads, .window = WINDOW});
            } catch (const Error& e) {
                error = e.what();
            }
            EXPECT_NE(error.find("the file shrank while it was read"), std::string::npos) << error;
            for (std::size_t i = 1; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i],
                          "Chunk pattern 3, size " + std::to_string(records[i - 1].payload.size()));
            }
        }
    }
}

}  // namespace
}  // namespace zuv

// The frame loop: log lines, record cutting for files that end early, the
// check value and the errors of a run, all on in-memory archives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "run/restore.h"
#include "run_outcome.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::build_archive;
using test::bytes_of;
using test::chunk;
using test::concat;
using test::Record;
using test::run_archive;
using test::RunOutcome;

Bytes first_bytes(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + n);
}

const Bytes HELLO = bytes_of("hello, world");
const Bytes EMPTY;

TEST(Archive, RestoresChunksInOrderAndLogsEachRecord) {
    const Bytes a = test::code_like_bytes(70000, 1);
    const Bytes b = test::code_like_bytes(3000, 2);
    const RunOutcome r = run_archive(
        build_archive({chunk(0, a), chunk(3, b), chunk(4, a), chunk(5, b), chunk(7, a)}, 12345));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.output, concat({a, b, a, b, a}));
    ASSERT_EQ(r.log.size(), 6U);
    EXPECT_EQ(r.log[0], "Original size: 12345");
    EXPECT_EQ(r.log[1], "Chunk pattern 0, size 70000");
    EXPECT_EQ(r.log[5].rfind("Chunk pattern 7, size ", 0), 0U);
}

TEST(Archive, ShortFilesWithTheMagicAreEmptyArchives) {
    struct Case {
        Bytes file;
        std::string size_line;
    };
    const std::vector<Case> cases = {
        {bytes_of("ZUV"), "Original size: 0"},
        {bytes_of("ZUV\x01\x02"), "Original size: 258"},
        {build_archive({}, 0xFFFFFFFF), "Original size: 4294967295"},
    };
    for (const Case& c : cases) {
        const RunOutcome r = run_archive(c.file);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.output, EMPTY);
        EXPECT_EQ(r.log, std::vector<std::string>{c.size_line});
    }
}

TEST(Archive, RejectsABadMagicWithoutLogging) {
    for (const Bytes& file : {Bytes{}, bytes_of("ZU"), bytes_of("zuv0000"), bytes_of("ZUX")}) {
        const RunOutcome r = run_archive(file);
        EXPECT_EQ(r.error, "Invalid ZUV header");
        EXPECT_TRUE(r.log.empty());
    }
}

TEST(Archive, ARecordCutShortInsideItsHeaderFailsAfterItsLine) {
    // Pattern byte, part of comp_len, all of comp_len, part of the check value.
    const Bytes full = build_archive({chunk(0, HELLO)});
    struct Case {
        std::size_t keep;  // bytes of the record header kept
        std::string line;
    };
    const std::vector<Case> cases = {
        {1, "Chunk pattern 0, size 0"},
        {3, "Chunk pattern 0, size 0"},   // comp_len 00 00 -> 0
        {5, "Chunk pattern 0, size 12"},  // comp_len complete
        {7, "Chunk pattern 0, size 12"},  // two check bytes
    };
    for (const Case& c : cases) {
        const RunOutcome r = run_archive(first_bytes(full, 7 + c.keep));
        EXPECT_EQ(r.error, "Chunk hash mismatch") << c.keep;
        EXPECT_EQ(r.log.back(), c.line) << c.keep;
    }
    // A short comp_len is formed big-endian from the bytes present.
    Bytes partial = build_archive({});
    partial.insert(partial.end(), {0x00, 0x01, 0x02});
    EXPECT_EQ(run_archive(partial).log.back(), "Chunk pattern 0, size 258");
}

TEST(Archive, EmptyPayloadsFailByPatternWhenTheHeaderIsCut) {
    // With no payload, stream patterns fail in their decoder, the others on the check value.
    struct Case {
        std::uint8_t pattern;
        std::string error;
    };
    const std::vector<Case> cases = {
        {0, "Chunk hash mismatch"},
        {5, "Chunk hash mismatch"},
        {3, "zlib stream is empty"},
        {7, "zlib stream is empty"},
        {4, "LZMA stream is empty"},
        {9, "9"},
        {255, "255"},
    };
    for (const Case& c : cases) {
        Bytes file = build_archive({});
        file.push_back(c.pattern);
        EXPECT_EQ(run_archive(file).error, c.error) << int{c.pattern};
    }
}

TEST(Archive, APayloadCutShortIsDecodedFromWhatRemainsAndEndsTheLoop) {
    Record record = chunk(0, HELLO);
    record.comp_len = 1000;
    const RunOutcome r = run_archive(build_archive({chunk(5, HELLO), record}));
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.output, concat({HELLO, HELLO}));
    EXPECT_EQ(r.log.back(), "Chunk pattern 0, size 1000");

    // A header at the very end that claims a payload: an empty chunk.
    Record claims = chunk(0, EMPTY);
    claims.comp_len = 0xFFFFFFFF;
    const RunOutcome tail = run_archive(build_archive({chunk(0, HELLO), claims}));
    EXPECT_EQ(tail.error, "");
    EXPECT_EQ(tail.output, HELLO);
    EXPECT_EQ(tail.log.back(), "Chunk pattern 0, size 4294967295");
}

TEST(Archive, CheckValueIsTheDigestPrefixOfTheDecodedChunk) {
    EXPECT_EQ(run_archive(build_archive({chunk(0, EMPTY), chunk(5, EMPTY)})).error, "");

    Record reversed = chunk(0, HELLO);
    std::reverse(reversed.hash.begin(), reversed.hash.end());
    // Computed over the payload instead of the decoded chunk.
    Record of_payload = chunk(3, HELLO);
    of_payload.hash = chunk_hash_first4(of_payload.payload);
    for (const Record& bad : {reversed, of_payload}) {
        const RunOutcome r = run_archive(build_archive({chunk(0, HELLO), bad, chunk(0, HELLO)}));
        EXPECT_EQ(r.error, "Chunk hash mismatch");
        EXPECT_EQ(r.log.size(), 3U);  // size, the good record, the bad one; nothing after it
    }
}

TEST(Archive, UnknownPatternFailsWithItsIdentifierAfterItsLine) {
    Record unknown = chunk(0, HELLO);
    unknown.pattern = 9;
    const RunOutcome r = run_archive(build_archive({chunk(0, HELLO), unknown, chunk(0, HELLO)}));
    EXPECT_EQ(r.error, "9");
    EXPECT_EQ(r.log.back(), "Chunk pattern 9, size 12");
}

TEST(Archive, StoredAndZlibTwinsDecodeAlike) {
    for (const auto& [a, b] : {std::pair{0, 5}, std::pair{3, 7}}) {
        const Bytes payload = test::encode_payload(static_cast<std::uint8_t>(a), HELLO);
        EXPECT_EQ(test::decode_to_bytes(PATTERN_DECODERS[a].decode, payload),
                  test::decode_to_bytes(PATTERN_DECODERS[b].decode, payload));
    }
}

}  // namespace
}  // namespace zuv

// The entry points beside decompress_zuv: list_zuv reads the records'
// headers (and with decoding, each record on its own) as a run cuts them;
// check_zuv decodes and checks like a run and writes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "zuv/check.h"
#include "zuv/list.h"
#include "zuv/zuv.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

using test::build_archive;
using test::bytes_of;
using test::chunk;

using ListAndCheck = test::ScratchDir;

// What a listing shows of a record, in one comparable line.
std::string shown(const ListedRecord& r) {
    // The two sizes are the payload bytes present in the file and the length the header claims:
    // "5/100" is a record claiming 100 with 5 left. The parts that need decoding, " -> " and " !
    // ", come last, so a test can cut them off and keep the rest.
    return std::to_string(r.number) + " @" + std::to_string(r.offset) + " p" +
           std::to_string(r.pattern_id) + " " + std::to_string(r.payload_size) + "/" +
           std::to_string(r.comp_len) + (r.whole_header ? "" : " header cut") +
           (r.ends_early() ? " short" : "") +
           (r.restored ? " -> " + std::to_string(*r.restored) : "") +
           (r.failure.empty() ? "" : " ! " + r.failure);
}

TEST_F(ListAndCheck, ListsEveryRecordAsARunCutsIt) {
    const Bytes plain = test::code_like_bytes(5000, 3);
    const Bytes three =
        build_archive({chunk(0, bytes_of("one")), chunk(3, plain), chunk(6, plain)}, 77);
    // Built as a pattern 0 chunk and renumbered afterwards, so payload and length stay consistent
    // and the pattern number alone makes decoding fail.
    test::Record unknown = chunk(0, bytes_of("x"));
    unknown.pattern = 9;
    // The claim of 100 bytes runs past the end of the file, so this record has to be the last in
    // its archive.
    test::Record claims_more = chunk(0, bytes_of("short"));
    claims_more.comp_len = 100;
    struct Case {
        const char* name;
        Bytes archive;
        std::vector<std::string> records;  // with decoding
        std::uint32_t original_size = 0;
    };
    const std::size_t zlib_size = test::encode_payload(3, plain).size();
    // Offsets count from the start of the file: 7 bytes of archive header, then 9 bytes of record
    // header before each payload. The three bytes of "one" put the second record at 7 + 9 + 3 =
    // 19.
    const std::size_t second = 7 + 9 + 3;
    const std::size_t third = second + 9 + zlib_size;
    const std::string sizes = std::to_string(zlib_size) + "/" + std::to_string(zlib_size);
    const std::vector<Case> cases = {
        {"three records",
         three,
         {"1 @7 p0 3/3 -> 3", "2 @" + std::to_string(second) + " p3 " + sizes + " -> 5000",
          "3 @" + std::to_string(third) + " p6 " +
              std::to_string(test::encode_payload(6, plain).size()) + "/" +
              std::to_string(test::encode_payload(6, plain).size()) + " -> 5000"},
         77},
        {"no records", build_archive({}), {}},
        {"a pattern without a decoder", build_archive({unknown}), {"1 @7 p9 1/1 ! 9"}},
        // Decoded from the bytes there, as a run decodes it.
        {"a payload the file cuts short",
         build_archive({claims_more}),
         {"1 @7 p0 5/100 short -> 5"}},
        // The pattern byte and two bytes of the length: 0x00 0x00.
        {"a header the file cuts short",
         test::concat({build_archive({chunk(0, bytes_of("a"))}), {3, 0, 0}}),
         {"1 @7 p0 1/1 -> 1", "2 @17 p3 0/0 header cut short ! zlib stream is empty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::write_file(dir_ / "a.zuv", c.archive);
        for (const bool decode : {false, true}) {
            std::vector<std::string> listed;
            const ListedArchive total = list_zuv(
                dir_ / "a.zuv", decode, [&](const ListedRecord& r) { listed.push_back(shown(r)); });
            std::vector<std::string> expected = c.records;
            if (!decode) {
                for (std::string& line : expected) {
                    // Without decoding, neither a restored size nor a failure is known, so the
                    // line ends at whichever marker comes first: "1 @7 p9 1/1 ! 9" becomes "1 @7
                    // p9 1/1". A marker that is absent gives npos, which min passes over. " short"
                    // stays, as the sizes alone show it.
                    line = line.substr(0, std::min(line.find(" ->"), line.find(" !")));
                }
            }
            EXPECT_EQ(listed, expected) << decode;
            EXPECT_EQ(total.records, c.records.size());
            EXPECT_EQ(total.archive_size, c.archive.size());
            // The size stored in the archive, not a sum over the records: the first case expects
            // 77 although its chunks restore to 10003 bytes.
            EXPECT_EQ(total.original_size, c.original_size);
        }
    }
}

TEST_F(ListAndCheck, ListingRefusesWhatIsNoArchive) {
    test::write_file(dir_ / "a.zuv", bytes_of("zuv, in lower case"));
    EXPECT_EQ(
        test::error_text([&] { list_zuv(dir_ / "a.zuv", false, [](const ListedRecord&) {}); }),
        "Invalid ZUV header");
}

TEST_F(ListAndCheck, CheckingLogsAsARunAndWritesNothing) {
    const Bytes plain = test::code_like_bytes(20000, 4);
    test::Record damaged = chunk(4, plain);
    // One flipped bit in the last hash byte leaves the payload decodable, so the failure can come
    // from the hash comparison alone, and a comparison that left out that byte would miss it.
    damaged.hash[3] ^= 0x80U;
    test::write_file(dir_ / "good.zuv", build_archive({chunk(1, plain), chunk(4, plain)}, 9));
    test::write_file(dir_ / "bad.zuv", build_archive({chunk(1, plain), damaged}));
    std::vector<std::string> log;
    // Each line is copied into a string, because the view need not outlive the call.
    const LogSink sink = [&](std::string_view line) { log.emplace_back(line); };

    check_zuv(dir_ / "good.zuv", sink);
    EXPECT_EQ(
        log,
        (std::vector<std::string>{
            "Original size: 9",
            "Chunk pattern 1, size " + std::to_string(test::encode_payload(1, plain).size()),
            "Chunk pattern 4, size " + std::to_string(test::encode_payload(4, plain).size())}));
    // Both runs append to the same log, so the count below needs it empty.
    log.clear();
    EXPECT_EQ(test::error_text([&] { check_zuv(dir_ / "bad.zuv", sink); }), "Chunk hash mismatch");
    // The original size and both chunk lines: the damaged chunk's line is logged before its
    // mismatch ends the run.
    EXPECT_EQ(log.size(), 3U);
    EXPECT_EQ(names(), (std::vector<std::string>{"bad.zuv", "good.zuv"}));
}

}  // namespace
}  // namespace zuv

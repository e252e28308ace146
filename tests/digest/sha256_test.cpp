// Known answers for the SHA-256 behind the chunk check values. The same table
// runs against every backend the builds select (OpenSSL on Linux, CNG on
// Windows), so both agree with the standard and with each other.
#include "digest/sha256.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "chunk_hash.h"

namespace zuv {
namespace {

ByteView bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct KnownAnswer {
    std::string message;
    ChunkHash first4;
};

// FIPS 180-4 example messages and the first four bytes of their digests.
const KnownAnswer known_answers[] = {
    {"", {0xe3, 0xb0, 0xc4, 0x42}},
    {"abc", {0xba, 0x78, 0x16, 0xbf}},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", {0x24, 0x8d, 0x6a, 0x61}},
    {std::string(1'000'000, 'a'), {0xcd, 0xc7, 0x6e, 0x5c}},
};

TEST(Sha256, KnownAnswersInOnePiece) {
    for (const auto& [message, first4] : known_answers) {
        EXPECT_EQ(chunk_hash_first4(bytes_of(message)), first4) << message.size() << " bytes";
    }
}

TEST(Sha256, KnownAnswersFedInUnevenPiecesThroughOneReusedObject) {
    Sha256 sha;
    for (const auto& [message, first4] : known_answers) {
        sha.reset();
        std::string_view rest = message;
        for (std::size_t piece = 1; !rest.empty(); piece = piece * 3 + 1) {
            const auto taken = rest.substr(0, piece);
            sha.update(bytes_of(taken));
            rest.remove_prefix(taken.size());
        }
        EXPECT_EQ(sha.first4(), first4) << message.size() << " bytes";
    }
}

TEST(Sha256, ResetDropsWhatWasFedBefore) {
    Sha256 sha;
    sha.update(bytes_of("left over from an abandoned chunk"));
    sha.reset();
    sha.update(bytes_of("abc"));
    EXPECT_EQ(sha.first4(), known_answers[1].first4);
}

// Decoders mark a point in the stream by copying the object and resume from
// the copy; each copy goes on independently and stays usable afterwards.
TEST(Sha256, CopiesContinueIndependently) {
    Sha256 original;
    original.update(bytes_of("ab"));
    Sha256 copy(original);
    Sha256 assigned;
    assigned.update(bytes_of("unrelated"));
    assigned = original;

    original.update(bytes_of("c"));
    copy.update(bytes_of("c"));
    assigned.update(bytes_of("x"));
    EXPECT_EQ(original.first4(), known_answers[1].first4);
    EXPECT_EQ(copy.first4(), known_answers[1].first4);
    EXPECT_EQ(assigned.first4(), chunk_hash_first4(bytes_of("abx")));

    copy.reset();
    copy.update(bytes_of(known_answers[2].message));
    EXPECT_EQ(copy.first4(), known_answers[2].first4);
}

}  // namespace
}  // namespace zuv

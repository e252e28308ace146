// The fast pattern-1 decoder against the bit-by-bit reference. The fast one
// takes a different road near the end of the data, so payloads of every
// length and every way of cutting a code short are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "prefix_code_reference.h"
#include "zuv_encoder.h"

namespace zuv::test {
namespace {

::testing::AssertionResult decodes_like_reference(ByteView payload) {
    const Bytes fast = decode_to_bytes(decode_pattern1_zuv, payload);
    const Bytes reference = decode_to_bytes(decode_pattern1_reference, payload);
    if (fast == reference) {
        return ::testing::AssertionSuccess();
    }
    const auto [at, unused] =
        std::mismatch(fast.begin(), fast.end(), reference.begin(), reference.end());
    return ::testing::AssertionFailure() << "payload of " << payload.size() << " bytes: fast gives "
                                         << fast.size() << " bytes, reference " << reference.size()
                                         << ", first difference at " << (at - fast.begin());
}

Bytes random_bytes(std::size_t size, std::mt19937& rng) {
    Bytes out(size);
    std::generate(out.begin(), out.end(), [&] { return static_cast<std::uint8_t>(rng()); });
    return out;
}

TEST(PrefixCodeDifferentialTest, RandomPayloads) {
    std::mt19937 rng(20240611);
    for (std::size_t size = 0; size <= 64; ++size) {
        for (int round = 0; round < 40; ++round) {
            const Bytes payload = random_bytes(size, rng);
            ASSERT_TRUE(decodes_like_reference(payload));
        }
    }
    // Random bits are half zero runs averaging 32 KiB each, so larger
    // random payloads stay few.
    for (const std::size_t size : {255, 1000, 4099}) {
        ASSERT_TRUE(decodes_like_reference(random_bytes(size, rng)));
    }
}

TEST(PrefixCodeDifferentialTest, CorruptedEncodingsOfCodeLikeData) {
    std::mt19937 rng(7);
    const Bytes encoded = prefix_code_compress(code_like_bytes(std::size_t{1} << 20, 3));
    for (int round = 0; round < 4; ++round) {
        Bytes payload = encoded;
        // Each flipped bit knocks the codes behind it out of step for a while.
        for (int flip = 0; flip < 64; ++flip) {
            payload[rng() % payload.size()] ^= static_cast<std::uint8_t>(1U << (rng() % 8));
        }
        ASSERT_TRUE(decodes_like_reference(payload));
    }
}

TEST(PrefixCodeDifferentialTest, UniformPayloads) {
    constexpr std::array<std::uint8_t, 5> FILLS = {0x00, 0xFF, 0xE0, 0xC0, 0x80};
    for (const std::uint8_t fill : FILLS) {
        for (const std::size_t size :
             {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 63, 64, 65, 1000}) {
            SCOPED_TRACE(std::to_string(fill) + " x " + std::to_string(size));
            ASSERT_TRUE(decodes_like_reference(Bytes(size, fill)));
        }
    }
}

TEST(PrefixCodeDifferentialTest, EveryOneAndTwoBytePayload) {
    for (unsigned first = 0; first < 256; ++first) {
        ASSERT_TRUE(decodes_like_reference(Bytes{static_cast<std::uint8_t>(first)}));
        for (unsigned second = 0; second < 256; ++second) {
            ASSERT_TRUE(decodes_like_reference(
                Bytes{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)}));
        }
    }
}

TEST(PrefixCodeDifferentialTest, EncodingsCutAtEveryByte) {
    const Bytes code_like = prefix_code_compress(code_like_bytes(3000, 11));
    // Long zero runs and FF pairs move the code boundaries against the bytes.
    const Bytes runs = prefix_code_compress(
        concat({Bytes(70000, 0x00), Bytes(9, 0xFF), {0x41}, Bytes(3, 0x00), {0xC3, 0xFF, 0x48}}));
    for (const Bytes& encoded : {code_like, runs}) {
        for (std::size_t size = 0; size <= encoded.size(); ++size) {
            ASSERT_TRUE(decodes_like_reference(ByteView(encoded).first(size)));
        }
    }
}

}  // namespace
}  // namespace zuv::test

// A fast inflater for whole zlib streams that keeps zlib's own rules.
//
// It accepts a stream only when stock zlib's inflate would, and then gives
// the same bytes; on anything else (a stream zlib refuses, a payload that
// ends inside the stream, output that does not fit) it gives up, and zlib
// itself decodes the payload and has the last word, error text included.
// Giving up on a stream zlib would accept costs time, never correctness.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "bytes.h"

namespace zuv {

class FastInflater {
  public:
    FastInflater();
    FastInflater(const FastInflater&) = delete;
    FastInflater& operator=(const FastInflater&) = delete;
    ~FastInflater();

    // Inflates the zlib stream at the start of `payload` into `out`. Returns
    // the count of bytes written, or nullopt when it gave up; `out` then
    // holds garbage. Bytes after the stream's Adler-32 trailer are ignored.
    std::optional<std::size_t> inflate(ByteView payload, std::span<std::uint8_t> out);
    // The Adler-32 of what inflate() decodes from the stream, whatever its
    // trailer holds; nullopt when it gives up before the trailer. A fuzzer
    // writes it into the trailer, so that codes this inflater took wrongly
    // reach the comparison with zlib instead of failing the checksum here.
    std::optional<std::uint32_t> output_adler(ByteView payload, std::span<std::uint8_t> out);

    struct Tables;

  private:
    std::unique_ptr<Tables> tables_;
};

}  // namespace zuv

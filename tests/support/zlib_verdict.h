// The zlib chunk decoder's verdict on one payload, in the form the zlib
// tests compare it with stock zlib's.
#pragma once

#include <cstddef>
#include <string>

#include "bytes.h"
#include "decode_to_bytes.h"
#include "decoders/pattern_decoders.h"
#include "zuv/error.h"

namespace zuv::test {

struct ZlibVerdict {
    Bytes output;
    std::string error;  // empty: accepted

    bool operator==(const ZlibVerdict&) const = default;
};

// Decodes `payload` held whole (the fast inflater's path), or, with a
// `stream_window`, streamed through a window that small (zlib's path).
inline ZlibVerdict zlib_verdict(const Bytes& payload, std::size_t stream_window = 0) {
    ZlibVerdict verdict;
    try {
        verdict.output = stream_window != 0
                             ? decode_streaming(decode_pattern3_zlib, payload, stream_window)
                             : decode_to_bytes(decode_pattern3_zlib, payload);
    } catch (const Error& e) {
        verdict.error = e.what();
    }
    return verdict;
}

}  // namespace zuv::test

// Whole files as bytes, for the tests and for the programs that write their
// archives (no GoogleTest here).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bytes.h"

namespace zuv::test {

// True when every byte reached the file; a test writing into a pipe that its
// reader left may not care.
inline bool write_file(const std::filesystem::path& path, ByteView bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// For the programs that write archives, where a file missing is a failure.
inline void write_file_or_throw(const std::filesystem::path& path, ByteView bytes) {
    if (!write_file(path, bytes)) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

inline Bytes read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zuv::test

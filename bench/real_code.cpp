/*
 * Builds benchmark input by joining the system's shared libraries, largest first, until the
 * requested size is reached. Each call lists the libraries afresh and reads them whole, so the
 * buffer can outgrow the request before it is cut.
 */
#include "real_code.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuv::bench {
namespace {

namespace fs = std::filesystem;

// Largest first, so a few libraries of code dominate rather than many stubs.
std::vector<fs::path> shared_libraries() {
    std::vector<std::pair<std::uintmax_t, fs::path>> found;
    for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
        std::error_code ec;
        // With the error code, a missing directory gives an empty range instead of throwing, and
        // the next one is tried.
        for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
            const std::string name = entry.path().filename().string();
            // Versioned names are often links to one file; skipping links keeps its bytes from
            // being repeated.
            if (entry.is_regular_file(ec) && !entry.is_symlink(ec) &&
                name.find(".so") != std::string::npos) {
                found.emplace_back(entry.file_size(ec), entry.path());
            }
        }
        if (!found.empty()) {
            break;
        }
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        // Equal sizes fall back to the path, since directory order is unspecified.
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<fs::path> paths;
    for (const auto& entry : found) {
        paths.push_back(entry.second);
    }
    return paths;
}

}  // namespace

Bytes real_code_bytes(std::size_t size) {
    Bytes out;
    out.reserve(size);
    for (const fs::path& path : shared_libraries()) {
        std::ifstream in(path, std::ios::binary);
        out.insert(out.end(), std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (out.size() >= size) {
            out.resize(size);
            return out;
        }
    }
    throw std::runtime_error("not enough shared libraries on this machine for benchmark data");
}

}  // namespace zuv::bench

// A fresh directory per test, with the whole-file helpers (whole_file.h) for
// checking that a failed run left every file in it as it was.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bytes.h"
#include "whole_file.h"
#include "zuv/error.h"

namespace zuv::test {

namespace fs = std::filesystem;

// The text the decoder shows for a path: its bytes, as given.
inline std::string shown(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The text of the Error that `step` throws; "" when it throws none.
inline std::string error_text(const std::function<void()>& step) {
    try {
        step();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

// Eight hex digits from the system's random source.
inline std::string random_tag() {
    std::random_device source;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(source()));
    return text;
}

class ScratchDir : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // A random part, so that two suites running at once (two builds'
        // tests, or ctest -j beside a developer's run) never share a folder.
        dir_ = fs::temp_directory_path() / ("zuv-" + std::string(info->test_suite_name()) + "-" +
                                            info->name() + "-" + random_tag());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The names in the directory (or in `folder`), sorted; a leftover
    // temporary file shows up.
    [[nodiscard]] std::vector<std::string> names() const { return names_in(dir_); }
    static std::vector<std::string> names_in(const fs::path& folder) {
        std::vector<std::string> out;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            out.push_back(shown(entry.path().filename()));
        }
        std::ranges::sort(out);
        return out;
    }

    fs::path dir_;
};

}  // namespace zuv::test

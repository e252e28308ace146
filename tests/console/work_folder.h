// A folder of one test's own under the build folder, for its archives and
// outputs: empty when the test starts, removed when it ends.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bytes.h"
#include "whole_file.h"

namespace zuv::test {

class WorkFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::remove_all(work_);
        std::filesystem::create_directories(work_);
    }
    void TearDown() override { std::filesystem::remove_all(work_); }

    // Writes `bytes` to the file `name` in the folder; its path.
    [[nodiscard]] std::filesystem::path write(const std::string& name, const Bytes& bytes) const {
        const std::filesystem::path path = work_ / name;
        EXPECT_TRUE(write_file(path, bytes)) << path;
        return path;
    }

    // The names in the folder, sorted.
    [[nodiscard]] std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::directory_iterator(work_)) {
            found.push_back(entry.path().filename().string());
        }
        std::ranges::sort(found);
        return found;
    }

    // Named after the test, so that tests run side by side stay apart.
    const std::filesystem::path work_ =
        std::filesystem::path(ZUV_TEST_WORK_DIR) /
        (std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) +
         "." + ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

}  // namespace zuv::test

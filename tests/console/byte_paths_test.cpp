// On POSIX a path is bytes. The console restorer takes a path that is not
// UTF-8 as it is, and shows it in its lines with U+FFFD in place of the bytes
// that are not text.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "restorer_child.h"
#include "work_folder.h"
#include "zuv_encoder.h"

namespace zuv {
namespace {

namespace fs = std::filesystem;

using BytePaths = test::WorkFolderTest;

TEST_F(BytePaths, ALatin1NameIsRestoredUnderItsOwnBytes) {
    const std::string plain = "restored under a Latin-1 name";
    const fs::path archive =
        write("caf\xe9.zuv", test::build_archive({test::chunk(0, test::bytes_of(plain))}));
    test::RestorerChild restorer(ZUV_RESTORE_PROGRAM, archive, work_ / "caf\xe9");
    const std::string printed = restorer.read_to_end(std::chrono::seconds(60));
    const int status = restorer.wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string shown = (work_ / "caf").string() + "\xEF\xBF\xBD.exe";
    EXPECT_TRUE(printed.starts_with("Saving output to: " + shown + "\n")) << printed;
    EXPECT_TRUE(printed.ends_with("SUCCESS! Saved to:\n" + shown + "\n")) << printed;
    EXPECT_EQ(names(), (std::vector<std::string>{"caf\xe9.exe", "caf\xe9.zuv"}));
    std::ifstream restored(work_ / "caf\xe9.exe", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(restored), {}), plain);
}

}  // namespace
}  // namespace zuv

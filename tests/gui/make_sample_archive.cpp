// Writes a sample archive and the file it restores to, for the tests that
// drive the real program: `zuv_sample_archive FOLDER` makes FOLDER/sample.zuv
// and FOLDER/expected.exe. One record of each pattern, so the log shows a
// typical run. `zuv_sample_archive FOLDER RECORDS` makes FOLDER/many.zuv
// instead: RECORDS stored records of one byte each, a log line apiece.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "whole_file.h"
#include "zuv_encoder.h"

namespace {

bool write_sample(const std::filesystem::path& folder) {
    constexpr std::size_t PIECE = std::size_t{256} * 1024;
    const zuv::Bytes plain = zuv::test::code_like_bytes(8 * PIECE);
    const zuv::ByteView view(plain);
    std::vector<zuv::test::Record> records;
    for (std::uint8_t pattern = 0; pattern < 8; ++pattern) {
        records.push_back(zuv::test::chunk(pattern, view.subspan(pattern * PIECE, PIECE)));
    }
    return zuv::test::write_file(
               folder / "sample.zuv",
               zuv::test::build_archive(records, static_cast<std::uint32_t>(plain.size()))) &&
           zuv::test::write_file(folder / "expected.exe", plain);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fputs("usage: zuv_sample_archive FOLDER [RECORDS]\n", stderr);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    const bool written =
        argc == 2
            ? write_sample(folder)
            : zuv::test::write_file(
                  folder / "many.zuv",
                  zuv::test::tiny_records_archive(static_cast<std::uint32_t>(std::stoul(argv[2]))));
    if (!written) {
        std::fputs("ERROR: could not write the sample files\n", stderr);
        return 1;
    }
    return 0;
}

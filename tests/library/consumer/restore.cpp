// A consumer of the installed decoder: restore ARCHIVE OUTPUT prints the
// library's version, checks the archive silently, then prints the run's
// lines. The other public headers are included so that each is installed.
#include <zuv/check.h>
#include <zuv/list.h>
#include <zuv/standard_output.h>
#include <zuv/zuv.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: restore ARCHIVE OUTPUT\n", stderr);
        return 2;
    }
    std::printf("zuv %s (%d)\n", ZUV_VERSION_STRING, ZUV_VERSION_NUMBER);
    try {
        zuv::check_zuv(argv[1], {});
        zuv::decompress_zuv(argv[1], argv[2], [](std::string_view line) {
            std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
        });
    } catch (const zuv::Error& error) {
        std::printf("ERROR: %s\n", error.what());
        return 1;
    }
    return 0;
}

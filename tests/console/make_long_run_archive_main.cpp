// Writes the long-run archive to the path given, for the tests that stop the
// console restorer from outside (a shell script under wine).
#include <cstdio>
#include <fstream>

#include "long_run_archive.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: zuv_make_long_run_archive FILE\n", stderr);
        return 2;
    }
    const zuv::Bytes archive = zuv::test::long_run_archive();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(archive.data()),
              static_cast<std::streamsize>(archive.size()));
    return out ? 0 : 1;
}

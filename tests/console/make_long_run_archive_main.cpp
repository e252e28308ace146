// Writes the long-run archive to the path given, for the tests that stop the
// console restorer from outside (a shell script under wine).
#include <cstdio>

#include "long_run_archive.h"
#include "whole_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("Usage: zuv_make_long_run_archive FILE\n", stderr);
        return 2;
    }
    return zuv::test::write_file(argv[1], zuv::test::long_run_archive()) ? 0 : 1;
}

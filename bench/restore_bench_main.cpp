// Restores one archive, printing nothing on success, so that whole processes
// can be timed with tools such as hyperfine or /usr/bin/time. For
// measurement only; never installed.
#include <cstdio>

#include "zuv/zuv.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: zuv_restore_bench ARCHIVE OUTPUT\n", stderr);
        return 2;
    }
    try {
        // No sink: the lines are not made at all.
        zuv::decompress_zuv(argv[1], argv[2], {});
    } catch (const zuv::Error& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    return 0;
}

// The file-system work no restorer can avoid, done exactly as the product
// does it: read the archive whole, then write an output-sized buffer to the
// output path through a flushed temporary file and a rename.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zuv/error.h"
#include "zuv/file_io.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: zuv_io_baseline ARCHIVE OUTPUT OUTPUT_SIZE\n", stderr);
        return 2;
    }
    try {
        const zuv::Bytes archive = zuv::read_whole_file(argv[1]);
        zuv::Bytes output(std::strtoull(argv[3], nullptr, 10));
        std::memset(output.data(), archive.empty() ? 0 : archive[0], output.size());
        const zuv::ByteView pieces[] = {output};
        zuv::replace_file(argv[2], pieces);
    } catch (const zuv::Error& e) {
        std::fprintf(stderr, "ERROR: %s\n", e.what());
        return 1;
    }
    return 0;
}

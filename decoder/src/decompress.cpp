#include <new>
#include <string>

#include "zuv/file_io.h"
#include "zuv/zuv.h"

namespace zuv {

void decompress_zuv(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                    const LogSink& log) {
    try {
        const Bytes archive = read_whole_file(in_path);
        const RestoredFile restored = decode_archive(archive, log);
        replace_file(out_path, restored.pieces());
    } catch (const std::bad_alloc&) {
        // Decoded chunks are budgeted; this is the bookkeeping around them.
        throw Error("Not enough memory to restore the archive");
    }
    log("Decompression complete!");
}

}  // namespace zuv

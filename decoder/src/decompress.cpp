#include "zuv/file_io.h"
#include "zuv/zuv.h"

namespace zuv {

void decompress_zuv(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                    const LogSink& log) {
    const Bytes archive = read_whole_file(in_path);
    const OutputBuffer restored = decode_archive(archive, log);
    replace_file(out_path, restored.view());
    log("Decompression complete!");
}

}  // namespace zuv

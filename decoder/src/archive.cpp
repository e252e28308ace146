// The container: the magic "ZUV", a 4-byte big-endian original size (only
// reported), then chunk records back to back to the end of the file.
#include <cstdint>
#include <string>

#include "chunk_pipeline.h"
#include "zuv/record_cutter.h"
#include "zuv/zuv.h"

namespace zuv {
namespace {

constexpr std::uint64_t MAGIC_SIZE = 3;

bool has_magic(ByteView archive) {
    return archive.size() >= MAGIC_SIZE && archive[0] == 'Z' && archive[1] == 'U' &&
           archive[2] == 'V';
}

}  // namespace

RestoredFile decode_archive(ByteView archive, const LogSink& log, const DecodeOptions& options) {
    if (!has_magic(archive)) {
        throw Error("Invalid ZUV header");
    }
    RecordCutter cutter(archive);
    cutter.take(MAGIC_SIZE);
    log("Original size: " + std::to_string(cutter.take_u32()));

    return decode_chunks(cutter, log, options);
}

}  // namespace zuv

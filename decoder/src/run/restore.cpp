// The container: the magic "ZUV", a 4-byte big-endian original size (only
// reported), then chunk records back to back to the end of the file.
#include "run/restore.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "run/given_cores.h"
#include "run/memory_destination.h"
#include "run/pipeline.h"
#include "run/record_reader.h"

namespace zuv {
namespace {

// The threads of a run besides the committing thread, which decodes too.
unsigned workers_for(unsigned threads) { return (threads != 0 ? threads : given_cores()) - 1; }

}  // namespace

void check_magic(ByteView start) {
    if (!std::ranges::equal(start, MAGIC)) {
        throw Error(ErrorKind::corrupt, "Invalid ZUV header");
    }
}

std::uint32_t read_archive_header(RecordReader& reader) {
    check_magic(reader.take(MAGIC.size()));
    // Formed from the bytes present: a file that ends inside it is accepted.
    std::uint32_t original_size = 0;
    for (const std::uint8_t byte : reader.take(ARCHIVE_HEADER_SIZE - MAGIC.size())) {
        original_size = (original_size << 8) | byte;
    }
    return original_size;
}

void restore_archive(const InputFile& archive, Destination& out, const LogSink& log,
                     const RunOptions& options) {
    RecordReader reader(archive, 0);
    const std::uint32_t original_size = read_archive_header(reader);
    if (log) {
        log("Original size: " + std::to_string(original_size));
    }

    RunProgress progress(options.hooks, archive.size());
    MemoryLimit memory(options.memory_limit);
    run_pipeline(archive, reader, out, log, progress, memory, workers_for(options.threads),
                 options.window);
    progress.advance(out.size(), archive.size());
    progress.report(true);
}

Bytes decode_archive(ByteView archive, const LogSink& log, const RunOptions& options) {
    const InputFile input(archive);
    Bytes restored;
    MemoryDestination out(restored);
    restore_archive(input, out, log, options);
    out.commit();
    return restored;
}

}  // namespace zuv

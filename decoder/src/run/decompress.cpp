#include "run/delivering_sinks.h"
#include "run/run_entry.h"

namespace zuv {

void decompress_zuv(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                    const LogSink& log, const RunHooks& hooks) {
    reporting_memory([&] {
        const RunOptions options = options_of(hooks);
        const InputFile archive = open_archive(in_path, options);
        OutputFile output(out_path, hooks.cancel);
        // A program restored from a downloaded archive counts as downloaded.
        output.copy_zone_from(in_path);
        FileSink file(output);
        if (output.writes_directly()) {
            // A device or pipe cannot be put back.
            restore_checked(archive, file, log, options);
        } else {
            restore_archive(archive, file, log, options);
        }
        finish_run(hooks);
        output.commit();
    });
    if (log) {
        log("Decompression complete!");
    }
}

}  // namespace zuv

/*
 * Opens the archive, rules on the output path, opens the output and hands both to
 * restore_and_commit, so an archive that cannot be opened fails the run before any output is
 * opened.
 */
#include "files/output_file.h"
#include "run/memory_destination.h"
#include "run/run_entry.h"

namespace zuv {

void restore_file(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                  const LogSink& log, const RunOptions& options) {
    const InputFile archive = open_archive(in_path, options);
    refuse_archive_as_output(in_path, out_path);
    OutputFile output;
    // Only an Error is put off here; any other exception ends the run before anything is decoded.
    try {
        // A program restored from a downloaded archive counts as downloaded.
        output = open_output_file(out_path, {.cancel = options.hooks.cancel,
                                             .zone_from = in_path,
                                             .before_commit = options.before_commit});
    } catch (const Error&) {
        // Reported at the commit, behind any failure of the archive.
        output.destination = std::make_unique<DiscardingDestination>(std::current_exception());
    }
    restore_and_commit(archive, *output.destination, output.direct, log, options);
}

void decompress_zuv(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                    const LogSink& log, const RunHooks& hooks) {
    reporting_memory([&] { restore_file(in_path, out_path, log, options_of(hooks)); });
    // Not reached when reporting_memory throws; the sink may be empty, so it is tested first.
    if (log) {
        log("Decompression complete!");
    }
}

}  // namespace zuv

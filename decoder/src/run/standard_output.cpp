/*
 * Streams a restored archive to standard output through a Destination that writes each piece as it
 * arrives. Since nothing can be withdrawn afterwards, the run is marked direct, and the completion
 * message waits until restore_and_commit has returned.
 */
#include "zuv/standard_output.h"

#include "files/standard_output_writer.h"
#include "run/run_entry.h"

namespace zuv {
namespace {

class StandardOutput final : public Destination {
  public:
    explicit StandardOutput(const std::atomic<bool>* cancel) : cancel_(cancel) {}
    // put holds nothing back, so no bytes are left to place here.
    void commit() override {}

  private:
    std::size_t put(ByteView bytes) override {
        write_standard_output(bytes, cancel_);
        return bytes.size();
    }
    // The writing pass ends every chunk where the checking pass found its
    // end: nothing written is ever taken back.
    void take_back(std::uint64_t /*size*/) override {
        throw Error(ErrorKind::internal,
                    "Internal error: bytes written to standard output were taken back");
    }

    const std::atomic<bool>* cancel_;
};

}  // namespace

void decompress_zuv_to_standard_output(const std::filesystem::path& in_path, const LogSink& log,
                                       const RunHooks& hooks) {
    reporting_memory([&] {
        const RunOptions options = options_of(hooks);
        const InputFile archive = open_archive(in_path, options);
        StandardOutput out(hooks.cancel);
        restore_and_commit(archive, out, true, log, options);
    });
    // A run that fails throws out of reporting_memory and does not reach this message.
    if (log) {
        log("Decompression complete!");
    }
}

}  // namespace zuv

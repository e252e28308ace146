// One press of "Decompress", as the window and zuv-restore both make it: the
// two path checks, the ".exe" rule, the full output path and the line that
// names it, the run, and the closing line. Plain C++. Taken in two steps, the
// checks and the run, since the window runs the decoder on a worker thread
// and shows its own lines from the GUI thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "path_rules.h"
#include "zuv/zuv.h"

namespace zuv::app {

// The decoder's entry point; tests put a stand-in here.
using DecompressFn =
    std::function<void(const std::filesystem::path& in_path, const std::filesystem::path& out_path,
                       const LogSink& log, const RunHooks& hooks)>;

// How a press ended. A refused pair of paths never reached the decoder.
enum class PressEnd : std::uint8_t { succeeded, refused, failed };

struct PressOutcome {
    PressEnd end = PressEnd::succeeded;
    std::optional<ErrorKind> kind;  // why the run failed, when it did
    // "SUCCESS! Saved to:" and the path, or the one "ERROR:" line.
    std::string closing_lines;
};

// What differs between the programs.
struct PressSetting {
    // A relative output is taken from the archive's folder (the window,
    // which has no working directory a user chose), or from the working
    // directory (the console).
    bool relative_to_archive = false;
    // A checked path as the system takes it; throws Error where it cannot
    // name a file.
    std::function<std::filesystem::path(std::string_view path)> to_path;
    // An archive name that stands for standard input and so passes the
    // archive check (the console's "-"); empty where none does.
    std::string_view standard_input;
    Outputs outputs = Outputs::files;
};

class Press {
  public:
    // Checks the paths as typed, quotes and all.
    Press(std::string_view typed_in, std::string_view typed_out, PressSetting setting);

    // The outcome of a pair the checks refused, or nothing when the run may
    // start.
    [[nodiscard]] const std::optional<PressOutcome>& refusal() const { return refusal_; }
    // The full path the run writes.
    [[nodiscard]] const std::string& out_path() const { return out_path_; }
    // "Saving output to:" and that path: the run's first line.
    [[nodiscard]] std::string opening_line() const;
    // Runs the decoder on the checked paths; a failure is the outcome, never
    // thrown. Only once the checks have passed.
    [[nodiscard]] PressOutcome run(const DecompressFn& decompress, const LogSink& log,
                                   const RunHooks& hooks) const;

  private:
    PressSetting setting_;
    std::optional<PressOutcome> refusal_;
    std::string in_path_;
    std::string out_path_;
};

// "ERROR: " and `message`: every failure the programs show reads so.
std::string error_line(std::string_view message);

// Runs `run`, a call of the decoder: `success` when it returns, else the
// failure, never thrown.
PressOutcome outcome_of(const std::function<void()>& run, std::string success);

}  // namespace zuv::app

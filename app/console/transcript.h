// Where zuv-restore prints its lines: the log on standard output (standard
// error when the restored bytes take standard output), "ERROR:" lines also
// on standard error when standard output is no terminal, so that a script
// sees them; with --quiet the errors alone. A line that cannot be printed
// is remembered: the run then fails, so that an output is never put in
// place without its log.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>
#include <string_view>

#include "progress_line.h"
#include "zuv/error.h"

namespace zuv::app {

class Transcript {
  public:
    // `progress`, when shown, is wiped before each line to its terminal.
    Transcript(std::FILE* stream, bool quiet, ProgressLine* progress);

    // A line of the log, dropped when quiet; false once any line has been
    // lost.
    bool line(std::string_view text);
    // A line that reports a failure: never dropped.
    bool error(std::string_view text);
    // A line the call asked for (a listing): never dropped either.
    bool result(std::string_view text);
    // Whether an "ERROR:" line went to standard error beside the log.
    [[nodiscard]] bool errors_shown_apart() const { return errors_shown_apart_; }
    // Hands the buffered lines on; false once any line has been lost. Any
    // thread.
    bool flush();
    // "Cannot print the log: <reason>", for the run to fail with.
    [[nodiscard]] Error lost() const;
    // Why a line was lost.
    [[nodiscard]] std::string failure_reason() const;

  private:
    bool print(std::FILE* stream, std::string_view text);
    void note_failure(int error);
    [[nodiscard]] bool intact() const;

    std::FILE* stream_;
    bool quiet_;
    bool errors_to_stderr_;
    ProgressLine* progress_;  // on standard error, or null
    bool stream_shows_progress_;
    bool errors_shown_apart_ = false;
    // The errno of the first failure to print, 0 while none was seen.
    // Atomic: the progress hook flushes from any thread.
    std::atomic<int> failure_{0};
};

}  // namespace zuv::app

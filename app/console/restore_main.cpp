// zuv-restore: the window's "Decompress" from the command line, with the
// same path checks, ".exe" rule and lines, each printed as the log panel
// shows it; and the console's own ways in: testing, listing, restoring to
// standard output or from standard input, several archives at once.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>

#include "console.h"
#include "exit_status.h"
#include "help.h"
#include "listing.h"
#include "options.h"
#include "path_rules.h"
#include "press.h"
#include "progress_line.h"
#include "stop_signals.h"
#include "transcript.h"
#include "write_signals.h"
#include "zuv/check.h"
#include "zuv/list.h"
#include "zuv/standard_output.h"
#include "zuv/zuv.h"

namespace {

using namespace zuv::app;

// The archive operand that reads standard input.
constexpr std::string_view STANDARD_INPUT = "-";

// --help or --version: an answer that cannot be printed fails the call, and
// says so where it still can.
int answer(std::string_view what, const std::string& text) {
    errno = 0;
    if (write_line(stdout, text) && std::fflush(stdout) == 0) {
        return 0;
    }
    write_line(stderr, "zuv-restore: cannot print the " + std::string(what) + ": " +
                           std::strerror(errno != 0 ? errno : EIO));
    return EXIT_FILE;
}

int misuse(const std::string& problem) {
    write_line(stderr, "zuv-restore: " + problem);
    write_line(stderr, "Try 'zuv-restore --help'.");
    return EXIT_USAGE;
}

std::filesystem::path path_of(std::string_view path) {
    return path == STANDARD_INPUT ? standard_input_path() : path_argument(path);
}

// How the lines name an archive.
std::string shown_archive(std::string_view archive) {
    return archive == STANDARD_INPUT ? "standard input" : std::string(archive);
}

// Whether a file stands at `path` that a run would replace: a regular file,
// or one a link leads to. A pipe or a device is written, not replaced.
bool replaces_a_file(std::string_view path) {
    try {
        std::error_code unknown;
        return std::filesystem::is_regular_file(path_argument(path), unknown);
    } catch (const zuv::Error&) {
        return false;  // a path no file can have: the run reports it
    }
}

class Session {
  public:
    explicit Session(const Options& options)
        : options_(options),
          progress_(stderr),
          transcript_(options.mode == Mode::to_stdout ? stderr : stdout, options.quiet,
                      shows_progress() ? &progress_ : nullptr) {
        // Progress comes a few times a second, also inside one long chunk:
        // the buffered lines reach a file or a pipe that often. A failure
        // there ends the run at its next line, or before the output is put
        // in place.
        hooks_.progress = [this](const zuv::Progress& progress) {
            transcript_.flush();
            if (shows_progress()) {
                progress_.show(progress);
            }
        };
        hooks_.cancel = &cancel_on_stop_requests();
        hooks_.finishing = [this] {
            if (!transcript_.flush()) {
                throw transcript_.lost();
            }
        };
        hooks_.threads = options.threads;
    }

    // Every archive in turn; the highest status. A stop request ends the
    // call with the run it cancelled.
    int run_all(const std::vector<std::string>& archives) {
        int worst = 0;
        for (const std::string& archive : archives) {
            const int status = run_one(archive, archives.size() > 1);
            worst = std::max(worst, status);
            if (hooks_.cancel->load()) {
                break;
            }
        }
        return worst;
    }

    // The two-operand form: ARCHIVE restored as OUTPUT.
    int restore(std::string_view typed_in, std::string_view typed_out) {
        const Press press(typed_in, typed_out,
                          {.relative_to_archive = false,
                           .to_path = path_of,
                           .standard_input = STANDARD_INPUT,
                           .outputs = Outputs::files_and_devices});
        if (const auto& refusal = press.refusal()) {
            return close(*refusal);
        }
        if (is_standard_output(path_of(press.out_path()))) {
            transcript_.error(
                error_line("Cannot write '" + press.out_path() + "': the log is printed there"));
            return EXIT_FILE;
        }
        if (!options_.force && replaces_a_file(press.out_path())) {
            transcript_.error(error_line(press.out_path() + " exists; use --force to replace it."));
            return EXIT_FILE;
        }
        open(press.opening_line());
        return close(press.run(zuv::decompress_zuv, log(), hooks_));
    }

    Transcript& transcript() { return transcript_; }

  private:
    [[nodiscard]] bool shows_progress() const { return !options_.quiet && is_terminal(stderr); }

    int run_one(const std::string& archive, bool several) {
        if (archive != STANDARD_INPUT) {
            if (const auto refusal = refusal_of_archive(without_quotes(archive))) {
                return close({PressEnd::refused, std::nullopt, error_line(*refusal)});
            }
        }
        const std::string path(archive == STANDARD_INPUT ? archive : without_quotes(archive));
        switch (options_.mode) {
            case Mode::restore:
                return restore(archive, options_.folder
                                            ? restore_into_output(path, *options_.folder)
                                            : restore_here_output(path));
            case Mode::test:
                open("Testing: " + shown_archive(path));
                return close(
                    outcome_of([&] { zuv::check_zuv(path_of(path), log(), hooks_); },
                               "SUCCESS! Every chunk passed its check:\n" + shown_archive(path)));
            case Mode::to_stdout:
                // `-c a.zuv >> a.zuv` would write into the archive it reads.
                if (is_standard_output(path_of(path))) {
                    transcript_.error(
                        error_line("Cannot write to standard output: it is the archive itself"));
                    return EXIT_FILE;
                }
                open("Saving output to: standard output");
                return close(outcome_of(
                    [&] { zuv::decompress_zuv_to_standard_output(path_of(path), log(), hooks_); },
                    "SUCCESS! Saved to:\nstandard output"));
            case Mode::list:
                return list(path, several);
        }
        return EXIT_USAGE;
    }

    int list(const std::string& path, bool several) {
        if (several) {
            transcript_.result("archive: " + shown_archive(path));
        }
        const bool decoded = options_.verbose;
        bool all_passed = true;
        // After the archive's header has passed its check.
        bool headed = false;
        const auto head = [&] {
            if (!std::exchange(headed, true)) {
                transcript_.result(listing_heading(decoded));
            }
        };
        const PressOutcome outcome = outcome_of(
            [&] {
                const zuv::ListedArchive total =
                    zuv::list_zuv(path_of(path), decoded, [&](const zuv::ListedRecord& record) {
                        all_passed = all_passed && (!decoded || record.restored.has_value());
                        head();
                        transcript_.result(listing_line(record, decoded));
                    });
                head();
                transcript_.result(listing_total(total, decoded));
            },
            "");
        const int status = close(outcome);
        return status == 0 && !all_passed ? EXIT_DAMAGED : status;
    }

    // The run's log sink: a lost line ends the run like any failure, so
    // that the output is never put in place without its log.
    zuv::LogSink log() {
        return [this](std::string_view line) {
            if (!transcript_.line(line)) {
                throw transcript_.lost();
            }
        };
    }

    // A run's first line; its speed is measured from here.
    void open(const std::string& line) {
        progress_.start();
        transcript_.line(line);
    }

    // A run's last lines; its status.
    int close(const PressOutcome& outcome) {
        progress_.clear();
        if (outcome.end != PressEnd::succeeded) {
            transcript_.error(outcome.closing_lines);
        } else if (!outcome.closing_lines.empty()) {
            transcript_.line(outcome.closing_lines);
        }
        return exit_status(outcome);
    }

    Options options_;
    ProgressLine progress_;
    Transcript transcript_;
    zuv::RunHooks hooks_;
};

// Checks what the command line asks for; misuse ends the call before
// anything is read or written.
std::optional<std::string> problem_of(const Options& options) {
    if (options.operands.empty()) {
        return "no archive given";
    }
    if (options.folder && options.mode != Mode::restore) {
        return "option -o cannot be combined with -c, -l or -t";
    }
    // As the peers refuse: no one types an archive, and the call would only
    // wait.
    if (std::ranges::find(options.operands, STANDARD_INPUT) != options.operands.end() &&
        standard_input_is_terminal()) {
        return "standard input is a terminal, not an archive";
    }
    return std::nullopt;
}

// The two-operand form, ARCHIVE OUTPUT: an OUTPUT that does not end in
// ".zuv" cannot be an archive.
bool names_an_output(const Options& options) {
    return options.mode == Mode::restore && !options.folder && options.operands.size() == 2 &&
           options.operands[1] != STANDARD_INPUT &&
           !is_archive_path(without_quotes(options.operands[1]));
}

int run(const std::vector<std::string>& arguments, std::optional<Session>& session) {
    const auto parsed = parse_options(arguments);
    if (const auto* wrong = std::get_if<Misuse>(&parsed)) {
        return misuse(wrong->problem);
    }
    const Options& options = std::get<Options>(parsed);
    if (options.help || options.version) {
        return options.help ? answer("help", help_text()) : answer("version", version_line());
    }
    if (const auto problem = problem_of(options)) {
        return misuse(*problem);
    }
    if (names_an_output(options)) {
        return session.emplace(options).restore(options.operands[0], options.operands[1]);
    }
    if (options.mode == Mode::restore) {
        for (const std::string& operand : options.operands) {
            if (operand == STANDARD_INPUT) {
                return misuse("an archive read from standard input needs an OUTPUT, or -c");
            }
        }
    }
    return session.emplace(options).run_all(options.operands);
}

}  // namespace

int main(int argc, char** argv) {
    // A write past the file-size limit or into a closed pipe fails and ends
    // the run through its cleanup.
    fail_writes_past_the_file_size_limit();
    fail_writes_to_closed_pipes();
    std::optional<Session> session;
    int status = run(command_line_arguments(argc, argv), session);
    // A closing console ends the process once it hears of this: every line
    // is out by then.
    if (session && !session->transcript().flush()) {
        if (!session->transcript().errors_shown_apart()) {
            write_line(stderr, "zuv-restore: cannot print the log: " +
                                   session->transcript().failure_reason());
        }
        if (status == 0) {
            status = EXIT_FILE;
        }
    }
    if (std::fflush(stdout) != 0 && status == 0) {
        status = EXIT_FILE;
    }
    stop_handled();
    return status;
}

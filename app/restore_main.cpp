// zuv-restore ARCHIVE OUTPUT: one press of "Decompress" from the command line.
// The same path checks, ".exe" rule and lines as the window, each printed as
// the log panel shows it.
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "console.h"
#include "path_rules.h"
#include "stop_signals.h"
#include "zuv/zuv.h"

namespace {

constexpr int exit_failure = 1;
constexpr int exit_usage = 2;

constexpr std::string_view usage =
    "Usage: zuv-restore ARCHIVE OUTPUT\n"
    "Restores the file stored in the .zuv ARCHIVE and saves it as OUTPUT, with\n"
    "\".exe\" appended when OUTPUT does not end in it. Prints the run's log lines;\n"
    "exits with 0 on success, 1 on a failure and 2 on wrong usage. Interrupted\n"
    "(SIGINT, SIGTERM, SIGHUP, Ctrl+C), it cancels the run, leaves OUTPUT as it\n"
    "was and exits with 128 + the signal's number (130 for SIGINT).";

void print(std::string_view line) { zuv::app::write_line(stdout, line); }

int restore(const std::string& in_path, const std::string& typed_out_path) {
    using namespace zuv::app;
    if (const auto refusal = path_refusal(in_path, typed_out_path)) {
        print(*refusal);
        return exit_failure;
    }
    const std::string out_path = with_exe_extension(typed_out_path);
    print(saving_line(out_path));
    // Progress comes a few times a second, also inside one long chunk: the
    // buffered lines reach a file or a pipe that often.
    zuv::RunHooks hooks;
    hooks.progress = [](const zuv::Progress& /*progress*/) { std::fflush(stdout); };
    hooks.cancel = &cancel_on_stop_requests();
    try {
        zuv::decompress_zuv(to_fs_path(in_path), to_fs_path(out_path), print, hooks);
    } catch (const zuv::CancelledError& e) {
        print(error_line(e.what()));
        return stopped_exit_status();
    } catch (const std::exception& e) {
        print(error_line(e.what()));
        return exit_failure;
    }
    print(success_message(out_path));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = zuv::app::utf8_arguments(argc, argv);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        print(usage);
        return 0;
    }
    if (arguments.size() != 2) {
        zuv::app::write_line(stderr, usage);
        return exit_usage;
    }
    const int status = restore(arguments[0], arguments[1]);
    // A closing console ends the process once it hears of this: every line
    // is out by then.
    std::fflush(stdout);
    zuv::app::stop_handled();
    return status;
}

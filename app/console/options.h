// zuv-restore's command line: options before, between or after the
// operands, bundled short options ("-lv"), "--name=value", and "--" ending
// the options.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace zuv::app {

// What a call does with its archives.
enum class Mode : std::uint8_t { restore, test, list, to_stdout };

struct Options {
    bool help = false;
    bool version = false;
    Mode mode = Mode::restore;
    bool force = false;
    bool quiet = false;
    bool verbose = false;
    std::optional<std::string> folder;  // -o: where restored files go
    unsigned threads = 0;               // 0: every core the process is given
    std::vector<std::string> operands;
};

// A command line that asks for nothing the program does: the problem, as
// one line.
struct Misuse {
    std::string problem;
};

std::variant<Options, Misuse> parse_options(const std::vector<std::string>& arguments);

}  // namespace zuv::app

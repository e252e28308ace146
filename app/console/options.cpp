/*
 * Parses the arguments from left to right against one table of options. Long and short spellings
 * are looked up separately, then meet in take(), which finds the value, and set(), which stores it
 * in options_. Both loops share the position next_, so an option can consume the argument behind
 * it. The first Misuse ends the parse and replaces the options gathered so far; how many operands
 * make sense is left to the caller.
 */
#include "options.h"

#include <array>
#include <charconv>
#include <string_view>

namespace zuv::app {
namespace {

enum class Key : std::uint8_t {
    help,
    version,
    test,
    list,
    to_stdout,
    force,
    quiet,
    verbose,
    folder,
    threads
};

struct Flag {
    char short_name;  // '\0': none
    std::string_view long_name;
    Key key;
    bool takes_value = false;
};

// A new option needs a Key, a row here and a case in Parser::set. Long names must differ, and each
// new one can make a shortened spelling ambiguous that used to work.
constexpr std::array FLAGS = {
    Flag{'h', "help", Key::help},
    Flag{'V', "version", Key::version},
    Flag{'t', "test", Key::test},
    Flag{'l', "list", Key::list},
    Flag{'c', "stdout", Key::to_stdout},
    Flag{'f', "force", Key::force},
    Flag{'q', "quiet", Key::quiet},
    Flag{'v', "verbose", Key::verbose},
    Flag{'o', "output-dir", Key::folder, true},
    Flag{'\0', "threads", Key::threads, true},
};

// The pointer leads into the constant table, so it stays valid for the whole program; nullptr
// means no match.
template <class Matches>
const Flag* find_flag(const Matches& matches) {
    for (const Flag& flag : FLAGS) {
        if (matches(flag)) {
            return &flag;
        }
    }
    return nullptr;
}

// Good for one parse: next_ and options_ are not reset, and the arguments are held by reference,
// so they must outlive the parser.
class Parser {
  public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    std::variant<Options, Misuse> parse() {
        while (next_ < arguments_.size()) {
            // next_ moves on before the argument is handled, so that take() finds an option's
            // separate value there.
            const std::string& argument = arguments_[next_++];
            std::optional<Misuse> misuse;
            // What follows is operands even if it looks like an option, as "-f" in "-- -f". A "--"
            // standing where an option's value is due never gets here, because take() has consumed
            // it.
            if (argument == "--") {
                options_.operands.insert(options_.operands.end(),
                                         arguments_.begin() + static_cast<std::ptrdiff_t>(next_),
                                         arguments_.end());
                break;
            }
            // Tested before the single dash, or "--list" would be read as bundled short options
            // beginning with '-'.
            if (argument.starts_with("--")) {
                misuse = long_option(argument);
            } else if (argument == "/?") {
                // Help on Windows; elsewhere never a path worth restoring.
                options_.help = true;
            } else if (argument.size() >= 2 && argument[0] == '-') {
                misuse = short_options(argument);
            } else {
                options_.operands.push_back(argument);  // "-" among them
            }
            if (misuse) {
                return *misuse;
            }
        }
        return options_;
    }

  private:
    // "--name" or "--name=value".
    std::optional<Misuse> long_option(const std::string& argument) {
        const std::size_t equals = argument.find('=');
        // The prefix "--" puts any '=' at 2 or later, so the subtraction cannot wrap:
        // "--threads=4" has it at 9 and yields 7 characters, "threads". Without one, npos - 2 is
        // still far past the end and substr stops at the end of the argument.
        const std::string name = argument.substr(2, equals - 2);
        const auto found = find_long(name);
        if (const auto* misuse = std::get_if<Misuse>(&found)) {
            return *misuse;
        }
        const Flag* flag = std::get<const Flag*>(found);
        if (equals == std::string::npos) {
            return take(*flag, true, std::nullopt);
        }
        if (!flag->takes_value) {
            return Misuse{"option '--" + name + "' takes no value"};
        }
        // "--output-dir=" passes an empty value, not a missing one, so the next argument is left
        // alone and set() refuses the empty folder.
        return take(*flag, true, argument.substr(equals + 1));
    }

    // `name` in full or, as getopt_long takes it, the start of one name
    // alone ("--std" for "--stdout").
    static std::variant<const Flag*, Misuse> find_long(const std::string& name) {
        // A full name wins at once, even if it were also the start of a longer one.
        if (const Flag* exact = find_flag([&](const Flag& s) { return s.long_name == name; })) {
            return exact;
        }
        std::vector<const Flag*> starting;
        for (const Flag& flag : FLAGS) {
            // An empty name, as in "--=x", would be the start of every option, so it is kept out
            // and reported as unknown. "--ver" fits both "--version" and "--verbose" and is
            // ambiguous; "--vers" is enough for the first.
            if (!name.empty() && flag.long_name.starts_with(name)) {
                starting.push_back(&flag);
            }
        }
        if (starting.empty()) {
            return Misuse{"unknown option '--" + name + "'"};
        }
        if (starting.size() == 1) {
            return starting.front();
        }
        std::string names;
        for (const Flag* flag : starting) {
            names += (names.empty() ? "--" : ", --") + std::string(flag->long_name);
        }
        return Misuse{"option '--" + name + "' is ambiguous: " + names};
    }

    // "-abc", of which the first option that takes a value takes the rest
    // ("-oDIR") or the next argument.
    std::optional<Misuse> short_options(const std::string& argument) {
        for (std::size_t k = 1; k < argument.size(); ++k) {
            const Flag* flag =
                find_flag([&](const Flag& s) { return s.short_name == argument[k]; });
            if (flag == nullptr) {
                return Misuse{"unknown option '-" + std::string(1, argument[k]) + "'"};
            }
            // Only a value option with letters behind it ends the loop here. In "-lo DIR" the 'o'
            // is the last letter, so take() below fetches "DIR" from the next argument.
            if (flag->takes_value && k + 1 < argument.size()) {
                return take(*flag, false, argument.substr(k + 1));
            }
            if (auto misuse = take(*flag, false, std::nullopt)) {
                return misuse;
            }
        }
        return std::nullopt;
    }

    // Sets `flag`, its value `attached` or else the next argument.
    std::optional<Misuse> take(const Flag& flag, bool as_long,
                               std::optional<std::string> attached) {
        // The next argument is taken whatever it looks like: "-o -f" names a folder "-f" and does
        // not set force.
        if (flag.takes_value && !attached) {
            if (next_ == arguments_.size()) {
                return Misuse{"option '" + shown(flag, as_long) + "' needs a value"};
            }
            attached = arguments_[next_++];
        }
        return set(flag, as_long, attached.value_or(""));
    }

    std::optional<Misuse> set(const Flag& flag, bool as_long, const std::string& value) {
        switch (flag.key) {
            case Key::help:
                // Parsing goes on after help or version, so a wrong option behind them still
                // yields a Misuse.
                options_.help = true;
                break;
            case Key::version:
                options_.version = true;
                break;
            case Key::test:
                return set_mode(Mode::test);
            case Key::list:
                return set_mode(Mode::list);
            case Key::to_stdout:
                return set_mode(Mode::to_stdout);
            case Key::force:
                options_.force = true;
                break;
            case Key::quiet:
                // Quiet and verbose switch each other off, so the later one counts: "-qv" ends up
                // verbose.
                options_.quiet = true;
                options_.verbose = false;
                break;
            case Key::verbose:
                options_.verbose = true;
                options_.quiet = false;
                break;
            case Key::folder:
                if (value.empty()) {
                    return Misuse{"option '" + shown(flag, as_long) + "' needs a folder"};
                }
                options_.folder = value;
                break;
            case Key::threads:
                return set_threads(value);
        }
        return std::nullopt;
    }

    std::optional<Misuse> set_mode(Mode mode) {
        // Mode::restore, the default, stands for no mode chosen yet. Repeating one mode is
        // accepted, while "-lt" fails at the 't'.
        if (options_.mode != Mode::restore && options_.mode != mode) {
            return Misuse{"options -c, -l and -t cannot be combined"};
        }
        options_.mode = mode;
        return std::nullopt;
    }

    std::optional<Misuse> set_threads(const std::string& value) {
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, options_.threads);
        // from_chars skips no blanks and takes no sign for an unsigned number, and it reports a
        // value too large as an error. The test for the end refuses "4x", where it stops after the
        // 4.
        if (value.empty() || error != std::errc() || stop != end) {
            return Misuse{"'" + value + "' is not a number of threads"};
        }
        return std::nullopt;
    }

    // How the option was written, for the problem's line.
    static std::string shown(const Flag& flag, bool as_long) {
        // The braces make a string of two characters, the dash and the letter.
        return as_long ? "--" + std::string(flag.long_name) : std::string{'-', flag.short_name};
    }

    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
    Options options_;
};

}  // namespace

std::variant<Options, Misuse> parse_options(const std::vector<std::string>& arguments) {
    return Parser(arguments).parse();
}

}  // namespace zuv::app

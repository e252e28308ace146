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

struct Spec {
    char short_name;  // '\0': none
    std::string_view long_name;
    Key key;
    bool takes_value = false;
};

constexpr std::array SPECS = {
    Spec{'h', "help", Key::help},
    Spec{'V', "version", Key::version},
    Spec{'t', "test", Key::test},
    Spec{'l', "list", Key::list},
    Spec{'c', "stdout", Key::to_stdout},
    Spec{'f', "force", Key::force},
    Spec{'q', "quiet", Key::quiet},
    Spec{'v', "verbose", Key::verbose},
    Spec{'o', "output-dir", Key::folder, true},
    Spec{'\0', "threads", Key::threads, true},
};

const Spec* find_short(char name) {
    for (const Spec& spec : SPECS) {
        if (spec.short_name == name) {
            return &spec;
        }
    }
    return nullptr;
}

const Spec* find_long(std::string_view name) {
    for (const Spec& spec : SPECS) {
        if (spec.long_name == name) {
            return &spec;
        }
    }
    return nullptr;
}

// How the option was written, for the problem's line.
std::string shown(const Spec& spec, bool as_long) {
    return as_long ? "--" + std::string(spec.long_name) : std::string{'-', spec.short_name};
}

class Parser {
  public:
    std::optional<Misuse> set(const Spec& spec, bool as_long, const std::string& value) {
        switch (spec.key) {
            case Key::help:
                options.help = true;
                break;
            case Key::version:
                options.version = true;
                break;
            case Key::test:
                return set_mode(Mode::test);
            case Key::list:
                return set_mode(Mode::list);
            case Key::to_stdout:
                return set_mode(Mode::to_stdout);
            case Key::force:
                options.force = true;
                break;
            case Key::quiet:
                options.quiet = true;
                options.verbose = false;
                break;
            case Key::verbose:
                options.verbose = true;
                options.quiet = false;
                break;
            case Key::folder:
                if (value.empty()) {
                    return Misuse{"option '" + shown(spec, as_long) + "' needs a folder"};
                }
                options.folder = value;
                break;
            case Key::threads:
                return set_threads(value);
        }
        return std::nullopt;
    }

    Options options;

  private:
    std::optional<Misuse> set_mode(Mode mode) {
        if (options.mode != Mode::restore && options.mode != mode) {
            return Misuse{"options -c, -l and -t cannot be combined"};
        }
        options.mode = mode;
        return std::nullopt;
    }

    std::optional<Misuse> set_threads(const std::string& value) {
        const char* end = value.data() + value.size();
        const auto [stop, error] = std::from_chars(value.data(), end, options.threads);
        if (value.empty() || error != std::errc() || stop != end) {
            return Misuse{"'" + value + "' is not a number of threads"};
        }
        return std::nullopt;
    }
};

}  // namespace

std::variant<Options, Misuse> parse_options(const std::vector<std::string>& arguments) {
    Parser parser;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The value of an option that takes one: attached, or the next
        // argument.
        const auto value_after = [&](const Spec& spec, bool as_long, std::string attached,
                                     bool has_attached) -> std::variant<std::string, Misuse> {
            if (has_attached) {
                return attached;
            }
            if (i + 1 == arguments.size()) {
                return Misuse{"option '" + shown(spec, as_long) + "' needs a value"};
            }
            return arguments[++i];
        };
        if (argument == "--") {
            parser.options.operands.insert(parser.options.operands.end(),
                                           arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                           arguments.end());
            break;
        }
        if (argument.starts_with("--")) {
            const std::size_t equals = argument.find('=');
            const std::string name = argument.substr(2, equals - 2);
            const Spec* spec = find_long(name);
            if (spec == nullptr) {
                return Misuse{"unknown option '--" + name + "'"};
            }
            const bool has_attached = equals != std::string::npos;
            if (has_attached && !spec->takes_value) {
                return Misuse{"option '--" + name + "' takes no value"};
            }
            std::string value;
            if (spec->takes_value) {
                auto got = value_after(*spec, true, has_attached ? argument.substr(equals + 1) : "",
                                       has_attached);
                if (auto* misuse = std::get_if<Misuse>(&got)) {
                    return *misuse;
                }
                value = std::get<std::string>(got);
            }
            if (auto misuse = parser.set(*spec, true, value)) {
                return *misuse;
            }
            continue;
        }
        // "-" alone is an operand: standard input. "/?" asks for help on
        // Windows; elsewhere it is never a path worth restoring.
        if (argument == "/?") {
            parser.options.help = true;
            continue;
        }
        if (argument.size() < 2 || argument[0] != '-') {
            parser.options.operands.push_back(argument);
            continue;
        }
        for (std::size_t k = 1; k < argument.size(); ++k) {
            const Spec* spec = find_short(argument[k]);
            if (spec == nullptr) {
                return Misuse{"unknown option '-" + std::string(1, argument[k]) + "'"};
            }
            std::string value;
            if (spec->takes_value) {
                const bool has_attached = k + 1 < argument.size();
                auto got = value_after(*spec, false, argument.substr(k + 1), has_attached);
                if (auto* misuse = std::get_if<Misuse>(&got)) {
                    return *misuse;
                }
                value = std::get<std::string>(got);
                k = argument.size();
            }
            if (auto misuse = parser.set(*spec, false, value)) {
                return *misuse;
            }
        }
    }
    return parser.options;
}

}  // namespace zuv::app

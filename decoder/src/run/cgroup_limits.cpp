#include "run/cgroup_limits.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zuv {
namespace fs = std::filesystem;
namespace {

// Where one controller's groups are: the folder the mount shows as its top
// and the process's own group below it.
struct GroupFolders {
    fs::path top;
    fs::path below;
};

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = text.find(separator, from);
        parts.emplace_back(text.substr(from, at - from));
        if (at == std::string_view::npos) {
            return parts;
        }
        from = at + 1;
    }
}

// mountinfo writes a space, a tab, a line break and a backslash in a path
// as three octal digits after a backslash.
std::string unescaped(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            int code = 0;
            const auto [end, error] = std::from_chars(&field[i + 1], &field[i + 4], code, 8);
            if (error == std::errc() && end == &field[i + 4]) {
                text += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        text += field[i];
    }
    return text;
}

std::optional<std::uint64_t> number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) {
        return std::nullopt;
    }
    return value;
}

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The process's group in the hierarchy of `controller` (v1), or in the
// unified one (v2) when `controller` is empty.
std::optional<std::string> own_group(const fs::path& root, std::string_view controller) {
    std::ifstream in(root / "proc/self/cgroup");
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        const std::vector<std::string> controllers =
            split(std::string_view(line).substr(first + 1, second - first - 1), ',');
        const bool unified =
            line.compare(0, first, "0") == 0 && controllers == std::vector{std::string()};
        if (controller.empty() ? unified
                               : std::ranges::find(controllers, controller) != controllers.end()) {
            return line.substr(second + 1);
        }
    }
    return std::nullopt;
}

// The folders of the process's group for `controller` (v1) or the unified
// hierarchy (empty `controller`), from the mount that shows them.
std::optional<GroupFolders> group_folders(const fs::path& root, std::string_view controller) {
    const std::optional<std::string> group = own_group(root, controller);
    if (!group) {
        return std::nullopt;
    }
    std::ifstream in(root / "proc/self/mountinfo");
    for (std::string line; std::getline(in, line);) {
        // ID PARENT MAJOR:MINOR ROOT MOUNT_POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER_OPTIONS
        const std::vector<std::string> fields = split(line, ' ');
        const auto dash = std::ranges::find(fields, "-");
        if (fields.size() < 5 || fields.end() - dash < 4) {
            continue;
        }
        const std::string& type = *(dash + 1);
        const std::vector<std::string> options = split(*(dash + 3), ',');
        const bool shows =
            controller.empty()
                ? type == "cgroup2"
                : type == "cgroup" && std::ranges::find(options, controller) != options.end();
        if (!shows) {
            continue;
        }
        // The mount shows the hierarchy from its root down; a group outside
        // it (another namespace's view) is the mount's top itself.
        const std::string mount_root = unescaped(fields[3]);
        std::string_view below = *group;
        if (mount_root != "/" && below.starts_with(mount_root) &&
            (below.size() == mount_root.size() || below[mount_root.size()] == '/')) {
            below.remove_prefix(mount_root.size());
        } else if (mount_root != "/") {
            below = "/";
        }
        const fs::path top = root / fs::path(unescaped(fields[4])).relative_path();
        return GroupFolders{.top = top, .below = fs::path(below).relative_path()};
    }
    return std::nullopt;
}

// The smallest limit `read` finds in the group and the groups above it, up
// to the mount's top.
template <class Value>
std::optional<Value> tightest(const GroupFolders& folders,
                              const std::function<std::optional<Value>(const fs::path&)>& read) {
    std::optional<Value> tightest;
    for (fs::path below = folders.below;; below = below.parent_path()) {
        if (const std::optional<Value> limit = read(folders.top / below)) {
            tightest = std::min(tightest.value_or(*limit), *limit);
        }
        if (below.empty()) {
            return tightest;
        }
    }
}

// A quota over a period, in whole cores rounded up.
std::optional<unsigned> cores_of(std::optional<std::uint64_t> quota,
                                 std::optional<std::uint64_t> period) {
    if (!quota || !period || *quota == 0 || *period == 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(
        std::min<std::uint64_t>((*quota + *period - 1) / *period, UINT32_MAX));
}

}  // namespace

std::optional<unsigned> cgroup_cpu_limit(const fs::path& root) {
    if (const std::optional<GroupFolders> v2 = group_folders(root, "")) {
        const std::optional<unsigned> limit = tightest<unsigned>(*v2, [](const fs::path& folder) {
            // "QUOTA PERIOD", QUOTA "max" without a quota.
            std::istringstream line(first_line(folder / "cpu.max"));
            std::string quota;
            std::string period;
            line >> quota >> period;
            return cores_of(number(quota), number(period));
        });
        if (limit) {
            return limit;
        }
    }
    if (const std::optional<GroupFolders> v1 = group_folders(root, "cpu")) {
        return tightest<unsigned>(*v1, [](const fs::path& folder) {
            // A quota of -1 is none, which number() does not read.
            return cores_of(number(first_line(folder / "cpu.cfs_quota_us")),
                            number(first_line(folder / "cpu.cfs_period_us")));
        });
    }
    return std::nullopt;
}

std::optional<std::uint64_t> cgroup_memory_limit(const fs::path& root) {
    if (const std::optional<GroupFolders> v2 = group_folders(root, "")) {
        // "max" without a limit, which number() does not read.
        const std::optional<std::uint64_t> limit = tightest<std::uint64_t>(
            *v2, [](const fs::path& folder) { return number(first_line(folder / "memory.max")); });
        if (limit) {
            return limit;
        }
    }
    if (const std::optional<GroupFolders> v1 = group_folders(root, "memory")) {
        return tightest<std::uint64_t>(*v1, [](const fs::path& folder) {
            return number(first_line(folder / "memory.limit_in_bytes"));
        });
    }
    return std::nullopt;
}

}  // namespace zuv

// A whole run of an in-memory archive, as the user would see it: its log
// lines, the restored bytes and the error text.
#pragma once

#include <string>
#include <vector>

#include "run/restore.h"

namespace zuv::test {

struct RunOutcome {
    std::vector<std::string> log;
    Bytes output;
    std::string error;  // empty when the run succeeded

    bool operator==(const RunOutcome&) const = default;
};

inline RunOutcome run_archive(const Bytes& archive, const RunOptions& options = {}) {
    RunOutcome outcome;
    const LogSink sink = [&](std::string_view line) { outcome.log.emplace_back(line); };
    try {
        outcome.output = decode_archive(archive, sink, options);
    } catch (const Error& e) {
        outcome.error = e.what();
    }
    return outcome;
}

}  // namespace zuv::test

#include "path_rules.h"

namespace zuv::app {
namespace {

bool lower_case_ends_with(const QString& path, QLatin1StringView suffix) {
    return path.toLower().endsWith(suffix);
}

}  // namespace

QString path_refusal(const QString& in_path, const QString& out_path) {
    if (in_path.isEmpty() || !lower_case_ends_with(in_path, QLatin1StringView(".zuv"))) {
        return QStringLiteral("ERROR: Please select a valid .zuv file.");
    }
    if (out_path.isEmpty()) {
        return QStringLiteral("ERROR: Please choose an output file.");
    }
    return {};
}

QString with_exe_extension(const QString& out_path) {
    const QLatin1StringView exe(".exe");
    return lower_case_ends_with(out_path, exe) ? out_path : out_path + exe;
}

std::filesystem::path to_fs_path(const QString& path) { return {path.toStdU16String()}; }

}  // namespace zuv::app

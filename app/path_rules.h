// The checks a pair of typed paths must pass before a run, and the naming
// rule for the output. Paths are taken exactly as typed: nothing is trimmed,
// and nothing is looked up on disk (the decoder reports such problems).
#pragma once

#include <QString>
#include <filesystem>

namespace zuv::app {

// The log line that refuses the pair, or a null string when both pass. The
// input is checked first, so a pair that fails both gets only its message.
QString path_refusal(const QString& in_path, const QString& out_path);

// `out_path` with ".exe" appended unless its lower-case form already ends in
// ".exe"; the path's own letters keep their case.
QString with_exe_extension(const QString& out_path);

// Lossless conversion of a typed path: wide on Windows, UTF-8 elsewhere.
// Throws when the text is not valid UTF-16 (a lone surrogate).
std::filesystem::path to_fs_path(const QString& path);

}  // namespace zuv::app

// Where the word around a place in a log line begins and ends: a
// double-click selects it, and screen readers read the log a word at a time.
#pragma once

#include <QString>
#include <utility>

namespace zuv::app {

// The columns of the word (or the run of blanks or the punctuation) of
// `line` that holds `column`; the whole line for an empty one.
std::pair<qsizetype, qsizetype> word_around(const QString& line, qsizetype column);

}  // namespace zuv::app

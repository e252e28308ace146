/*
 * Keeps the log in flat arrays with one entry per line, so a line is found without scanning those
 * before it. append records where each line ends twice: in UTF-8 bytes, to cut it out of the
 * shared array, and in UTF-16 units, which offset_of and position_of use to convert between places
 * and offsets.
 */
#include "log_lines.h"

#include <algorithm>
#include <utility>

namespace zuv::app {
namespace {

// In UTF-16 units, as a QString holds it; ASCII needs no conversion.
qsizetype text_length(QByteArrayView utf8) {
    const bool ascii = std::all_of(utf8.begin(), utf8.end(), [](char byte) {
        return static_cast<unsigned char>(byte) < 0x80;
    });
    return ascii ? utf8.size() : QString::fromUtf8(utf8).size();
}

}  // namespace

void LogLines::append(QByteArrayView utf8, Tone tone) {
    qsizetype start = 0;
    while (true) {
        const qsizetype end = utf8.indexOf('\n', start);
        const QByteArrayView line = utf8.sliced(start, (end < 0 ? utf8.size() : end) - start);
        bytes_.append(line);
        ends_.append(bytes_.size());
        // The previous line's end, plus one for its break, plus this line: "ab\nc" in an empty log
        // gives text ends 2 and 4, but byte ends 2 and 3.
        text_ends_.append(text_start(text_ends_.size()) + text_length(line));
        tones_.append(static_cast<char>(tone));
        // The last piece has no '\n' after it, so empty input or a trailing '\n' still adds an
        // empty line.
        if (end < 0) {
            return;
        }
        start = end + 1;
    }
}

QByteArrayView LogLines::line_bytes(qsizetype index) const {
    const qsizetype begin = index == 0 ? 0 : ends_.at(index - 1);
    return QByteArrayView(bytes_).sliced(begin, ends_.at(index) - begin);
}

QString LogLines::line(qsizetype index) const { return QString::fromUtf8(line_bytes(index)); }

LogPosition LogLines::end() const { return position_of(length()); }

qsizetype LogLines::offset_of(LogPosition position) const {
    return count() == 0 ? 0 : text_start(position.line) + position.column;
}

LogPosition LogLines::position_of(qsizetype offset) const {
    if (count() == 0) {
        return {};
    }
    offset = std::clamp<qsizetype>(offset, 0, length());
    const qsizetype index =
        std::lower_bound(text_ends_.begin(), text_ends_.end(), offset) - text_ends_.begin();
    return {index, offset - text_start(index)};
}

QString LogLines::text(LogPosition from, LogPosition to) const {
    if (from == to) {
        return {};
    }
    if (to < from) {
        std::swap(from, to);
    }
    if (from.line == to.line) {
        return line(from.line).sliced(from.column, to.column - from.column);
    }
    QString text = line(from.line).sliced(from.column);
    for (qsizetype index = from.line + 1; index < to.line; ++index) {
        text += QLatin1Char('\n') + line(index);
    }
    return text + QLatin1Char('\n') + line(to.line).first(to.column);
}

}  // namespace zuv::app

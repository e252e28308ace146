#include "log_lines.h"

#include <utility>

namespace zuv::app {

void LogLines::append(QByteArrayView utf8, Tone tone) {
    qsizetype start = 0;
    while (true) {
        const qsizetype end = utf8.indexOf('\n', start);
        const QByteArrayView line = utf8.sliced(start, (end < 0 ? utf8.size() : end) - start);
        bytes_.append(line);
        ends_.append(bytes_.size());
        tones_.append(static_cast<char>(tone));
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

LogPosition LogLines::end() const {
    return count() == 0 ? LogPosition{} : LogPosition{count() - 1, line(count() - 1).size()};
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

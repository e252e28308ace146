// The log's lines, stored compactly: their UTF-8 bytes back to back in one
// array, where each line ends in it and in the text, and one byte for its
// colour. A line costs its length plus 17 bytes, so a run of millions of
// records fits in memory.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>

namespace zuv::app {

// How a line stands out: the outcome of a run is coloured.
enum class Tone : std::uint8_t { Plain, Failure, Success };

// A place between two characters: the line, and the UTF-16 index in it.
struct LogPosition {
    qsizetype line = 0;
    qsizetype column = 0;
    friend auto operator<=>(const LogPosition&, const LogPosition&) = default;
};

class LogLines {
  public:
    // Adds the lines of `utf8`, separated by '\n', all in `tone`.
    void append(QByteArrayView utf8, Tone tone);

    [[nodiscard]] qsizetype count() const { return ends_.size(); }
    [[nodiscard]] QString line(qsizetype index) const;
    [[nodiscard]] QByteArrayView line_bytes(qsizetype index) const;
    [[nodiscard]] Tone tone(qsizetype index) const { return static_cast<Tone>(tones_.at(index)); }
    // The end of the last line, or the start of an empty log.
    [[nodiscard]] LogPosition end() const;

    // The text from `from` to `to` (in either order), lines joined by '\n'.
    [[nodiscard]] QString text(LogPosition from, LogPosition to) const;

    // Places as offsets into that text from the start, in UTF-16 units, each
    // line break one: the offsets screen readers use.
    [[nodiscard]] qsizetype offset_of(LogPosition position) const;
    // The place at `offset`, kept within the text.
    [[nodiscard]] LogPosition position_of(qsizetype offset) const;
    [[nodiscard]] qsizetype length() const { return text_ends_.isEmpty() ? 0 : text_ends_.last(); }

  private:
    [[nodiscard]] qsizetype text_start(qsizetype index) const {
        return index == 0 ? 0 : text_ends_.at(index - 1) + 1;
    }

    QByteArray bytes_;            // every line's bytes, no separators
    QList<qsizetype> ends_;       // where each line's bytes end in bytes_
    QList<qsizetype> text_ends_;  // where each line ends in the whole text
    QByteArray tones_;            // one Tone per line
};

}  // namespace zuv::app

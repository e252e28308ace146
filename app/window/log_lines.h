// The log's lines, stored compactly: the whole text in UTF-8, lines joined by
// '\n', in blocks of a MiB that never move, and for each line where it ends
// in those bytes and in the text, and one byte for its colour. A line costs
// its length plus 18 bytes, so a run of millions of records fits in memory.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace zuv::app {

// How a line stands out: the outcome of a run is coloured.
enum class Tone : std::uint8_t { Plain, Failure, Success };

// A place between two characters: the line, and the UTF-16 index in it.
struct LogPosition {
    qsizetype line = 0;
    qsizetype column = 0;
    friend auto operator<=>(const LogPosition&, const LogPosition&) = default;
};

// A stretch of the log's UTF-8 text that any thread may read while the log
// grows: it shares the blocks it lies in, and the log only ever writes
// beyond it.
class LogBytes {
  public:
    [[nodiscard]] qsizetype size() const { return size_; }
    // The stretch in one array.
    [[nodiscard]] QByteArray joined() const;

  private:
    friend class LogLines;
    std::vector<std::shared_ptr<const char[]>> blocks_;
    qsizetype skipped_ = 0;  // of the first block
    qsizetype size_ = 0;
};

class LogLines {
  public:
    // Adds the lines of `utf8`, separated by '\n', all in `tone`; adds none
    // when memory for them is refused (std::bad_alloc).
    void append(QByteArrayView utf8, Tone tone);

    [[nodiscard]] qsizetype count() const { return ends_.size(); }
    [[nodiscard]] QString line(qsizetype index) const;
    // The length of line `index` in UTF-8 bytes.
    [[nodiscard]] qsizetype line_size(qsizetype index) const {
        return ends_.at(index) - byte_start(index);
    }
    [[nodiscard]] Tone tone(qsizetype index) const { return static_cast<Tone>(tones_.at(index)); }
    // The end of the last line, or the start of an empty log.
    [[nodiscard]] LogPosition end() const;

    // The text from `from` to `to` (in either order), lines joined by '\n'.
    [[nodiscard]] QString text(LogPosition from, LogPosition to) const;
    // The same text as UTF-8, for another thread to read.
    [[nodiscard]] LogBytes bytes(LogPosition from, LogPosition to) const;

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
    [[nodiscard]] qsizetype byte_start(qsizetype index) const {
        return index == 0 ? 0 : ends_.at(index - 1) + 1;
    }
    // Where `position` lies in the bytes.
    [[nodiscard]] qsizetype byte_of(LogPosition position) const;
    // The bytes from `begin` to `end`.
    [[nodiscard]] LogBytes between(qsizetype begin, qsizetype end) const;
    void append_lines(QByteArrayView utf8, Tone tone);
    void put(QByteArrayView bytes);

    std::vector<std::shared_ptr<char[]>> blocks_;  // the text's bytes, each block full but the last
    qsizetype size_ = 0;                           // bytes in the blocks
    QList<qsizetype> ends_;                        // where each line ends in the bytes
    QList<qsizetype> text_ends_;                   // where each line ends in the text
    QByteArray tones_;                             // one Tone per line
};

}  // namespace zuv::app

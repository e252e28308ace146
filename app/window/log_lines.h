// The log's lines, stored compactly: the whole text in UTF-8, each line
// followed by '\n', in blocks of about 256 KiB. A full block is compressed
// with libdeflate and never changes again; the one being filled stays plain.
// A log line per record, as a decoder writes it, then costs a byte or two, so
// a window kept open all day holds millions of lines in every run. Colours
// are kept only for the lines that have one, which are few.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

struct libdeflate_compressor;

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
// grows: it shares the compressed blocks it lies in, which never change, and
// holds a copy of what lies in the block being filled.
class LogBytes {
  public:
    [[nodiscard]] qsizetype size() const { return size_; }
    // The stretch in one array, unpacked.
    [[nodiscard]] QByteArray joined() const;

  private:
    friend class LogLines;
    struct Piece {
        std::shared_ptr<const QByteArray> data;
        qsizetype plain_size = 0;  // of `data` unpacked; 0 when it is plain
        qsizetype skip = 0;
        qsizetype take = 0;
    };
    std::vector<Piece> pieces_;
    qsizetype size_ = 0;
};

class LogLines {
  public:
    LogLines();
    ~LogLines();
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    // Adds the lines of `utf8`, separated by '\n', all in `tone`; adds none
    // when memory for them is refused (std::bad_alloc).
    void append(QByteArrayView utf8, Tone tone);

    [[nodiscard]] qsizetype count() const { return count_; }
    [[nodiscard]] QString line(qsizetype index) const;
    // The length of line `index` in UTF-8 bytes.
    [[nodiscard]] qsizetype line_size(qsizetype index) const;
    [[nodiscard]] Tone tone(qsizetype index) const;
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
    [[nodiscard]] qsizetype length() const { return count_ == 0 ? 0 : units_ - 1; }

  private:
    // A block's lines as plain bytes, with where each line starts in them
    // and in the text; both lists end with the block's size.
    struct Plain {
        std::shared_ptr<QByteArray> bytes = std::make_shared<QByteArray>();
        std::vector<qsizetype> starts{0};
        std::vector<qsizetype> unit_starts{0};
    };
    // A full block, where it lies in the log.
    struct Packed {
        qsizetype first_line = 0;
        qsizetype byte_start = 0;
        qsizetype unit_start = 0;
        std::shared_ptr<const QByteArray> data;
        qsizetype plain_size = 0;
    };
    // The block holding line `index`: in `packed_`, or packed_.size() for
    // the open one.
    [[nodiscard]] std::size_t block_of_line(qsizetype index) const;
    [[nodiscard]] const Plain& plain(std::size_t block) const;
    [[nodiscard]] qsizetype first_line(std::size_t block) const;
    [[nodiscard]] qsizetype byte_start(std::size_t block) const;
    [[nodiscard]] qsizetype unit_start(std::size_t block) const;
    // Where `position` lies in the bytes of the whole text.
    [[nodiscard]] qsizetype byte_of(LogPosition position) const;
    [[nodiscard]] QByteArray pack(const QByteArray& plain) const;
    // Keeps `lines`, block `block` unpacked, as the likeliest to be read
    // next, in place of the one read longest ago.
    void keep_unpacked(std::size_t block, Plain lines) const;

    std::vector<Packed> packed_;
    Plain open_;
    qsizetype count_ = 0;
    qsizetype bytes_ = 0;              // in every block, each line's '\n' included
    qsizetype units_ = 0;              // the same in UTF-16 units
    std::map<qsizetype, Tone> tones_;  // of the lines that are not plain
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> compressor_;
    // The blocks unpacked last, for the lines in sight and screen readers.
    mutable std::vector<std::pair<std::size_t, Plain>> unpacked_;
};

}  // namespace zuv::app

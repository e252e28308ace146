/*
 * Keeps the log as UTF-8 lines in an open block, which is packed with libdeflate once it reaches
 * BLOCK_SIZE; packed blocks are unpacked again on demand into a small cache. A place in the log
 * has three measures: its line, its byte and its UTF-16 unit. Each block knows where it starts in
 * all three, and its tables of line starts do the rest, so a lookup first finds the block and then
 * searches within it. The block number packed_.size() stands for the open block throughout.
 */
#include "log_lines.h"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace zuv::app {
namespace {

// Large enough that a log line per record packs to a byte or two, small
// enough that unpacking one for the lines in sight takes a fraction of a
// millisecond.
constexpr qsizetype BLOCK_SIZE = qsizetype{256} << 10;
// Blocks kept unpacked: those in sight, and a few a screen reader reads.
constexpr std::size_t UNPACKED_KEPT = 4;
// The fastest level: the text is a log, which packs well at any level.
constexpr int PACK_LEVEL = 1;

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// ASCII.
bool is_ascii(QByteArrayView utf8) {
    return std::all_of(utf8.begin(), utf8.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// In UTF-16 units, as a QString holds it; ASCII needs no conversion.
qsizetype text_length(QByteArrayView utf8) {
    // Outside ASCII the two counts part: "é" is 2 bytes but 1 unit, a character beyond U+FFFF 4
    // bytes and 2 units.
    return is_ascii(utf8) ? utf8.size() : QString::fromUtf8(utf8).size();
}

// `plain_size` must be exact: packed data does not carry it, and with null as its last argument
// libdeflate also fails when the output comes out shorter. The decompressor is made anew for each
// call, so a join on a worker thread shares none with the GUI thread.
QByteArray unpack(const QByteArray& data, qsizetype plain_size) {
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> decompressor(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    if (decompressor == nullptr) {
        throw std::bad_alloc();
    }
    QByteArray plain(plain_size, Qt::Uninitialized);
    // Packed by this program, in memory: it unpacks unless memory is broken.
    if (libdeflate_deflate_decompress(
            decompressor.get(), data.constData(), static_cast<std::size_t>(data.size()),
            plain.data(), static_cast<std::size_t>(plain_size), nullptr) != LIBDEFLATE_SUCCESS) {
        throw std::logic_error("a block of the log does not unpack");
    }
    return plain;
}

// Room for `more` items beyond those `items` holds, taken as push_back
// would take it: a reserve of the exact size for every line would copy the
// whole block for every line.
template <class Items>
void make_room(Items& items, qsizetype more) {
    using Size = decltype(items.size());
    const auto needed = items.size() + static_cast<Size>(more);
    if (needed > items.capacity()) {
        // At least doubled: with 1000 of 1000 used, 1 more reserves 2000, while 5000 more reserve
        // 6000.
        items.reserve(std::max(needed, 2 * items.capacity()));
    }
}

}  // namespace

// Works from the pieces alone and never looks at the LogLines they came from, so lines may be
// appended while a worker thread joins.
QByteArray LogBytes::joined() const {
    QByteArray joined(size_, Qt::Uninitialized);
    qsizetype done = 0;
    for (const Piece& piece : pieces_) {
        // A plain size of 0 marks a piece held unpacked, as bytes() stores the part from the open
        // block.
        const QByteArray plain =
            piece.plain_size == 0 ? *piece.data : unpack(*piece.data, piece.plain_size);
        std::memcpy(joined.data() + done, plain.constData() + piece.skip,
                    static_cast<std::size_t>(piece.take));
        done += piece.take;
    }
    return joined;
}

LogLines::LogLines()
    : compressor_(libdeflate_alloc_compressor(PACK_LEVEL), libdeflate_free_compressor) {
    if (compressor_ == nullptr) {
        throw std::bad_alloc();
    }
}

LogLines::~LogLines() = default;

// Adds one line more than `utf8` has '\n': "a\nb" gives two lines, "a\n" gives "a" and an empty
// one, and empty text gives one empty line.
void LogLines::append(QByteArrayView utf8, Tone tone) {
    qsizetype start = 0;
    while (true) {
        const qsizetype end = utf8.indexOf('\n', start);
        append_line(utf8.sliced(start, (end < 0 ? utf8.size() : end) - start), tone);
        if (end < 0) {
            return;
        }
        start = end + 1;
    }
}

// Whole or not at all: a line half stored would break every index, so all
// its room is taken before anything changes.
void LogLines::append_line(QByteArrayView line, Tone tone) {
    // Units count the '\n' too, so that offsets run on from line to line as in one long text.
    const qsizetype units = text_length(line) + 1;
    QByteArray& bytes = *open_.bytes;
    make_room(bytes, line.size() + 1);
    make_room(open_.starts, 1);
    make_room(open_.unit_starts, 1);
    // Only lines that are not plain get an entry; tone() takes a missing one as Plain. This is the
    // last step before the bytes change that may throw.
    if (tone != Tone::Plain) {
        tones_.emplace(count_, tone);
    }
    bytes.append(line).append('\n');
    // Both tables hold one entry more than the block has lines, the last being the block's end.
    // "ab" and "c" give 0, 3, 5: line i runs from entry i to entry i + 1, its '\n' included.
    open_.starts.push_back(bytes.size());
    open_.unit_starts.push_back(open_.unit_starts.back() + units);
    ++count_;
    bytes_ += line.size() + 1;
    units_ += units;
    // Tested after a whole line, so no line is split between blocks; a very long line just makes a
    // larger block.
    if (bytes.size() >= BLOCK_SIZE) {
        pack_open_block();
    }
}

void LogLines::pack_open_block() {
    const QByteArray& plain = *open_.bytes;
    QByteArray data(static_cast<qsizetype>(libdeflate_deflate_compress_bound(
                        compressor_.get(), static_cast<std::size_t>(plain.size()))),
                    Qt::Uninitialized);
    // The buffer has the worst-case size, so the packed data always fits and the result is not the
    // 0 that means too little room.
    const std::size_t size = libdeflate_deflate_compress(
        compressor_.get(), plain.constData(), static_cast<std::size_t>(plain.size()), data.data(),
        static_cast<std::size_t>(data.size()));
    data.truncate(static_cast<qsizetype>(size));
    // Truncating alone would keep the worst-case buffer allocated for as long as the block lives.
    data.squeeze();
    auto packed = std::make_shared<const QByteArray>(std::move(data));
    // Room first: a block left open when memory is refused is still whole.
    Plain next;
    make_room(packed_, 1);
    make_room(unpacked_, 1);
    const qsizetype lines = static_cast<qsizetype>(open_.starts.size()) - 1;
    // The totals already include this block, so its starts are the totals less its own content:
    // with 1000 lines in all and 300 in the block, its first line is 700.
    packed_.push_back({count_ - lines, bytes_ - plain.size(), units_ - open_.unit_starts.back(),
                       std::move(packed), plain.size()});
    // Just written, it is the likeliest to be read next.
    unpacked_.insert(unpacked_.begin(),
                     {packed_.size() - 1, std::exchange(open_, std::move(next))});
    if (unpacked_.size() > UNPACKED_KEPT) {
        unpacked_.pop_back();
    }
}

std::size_t LogLines::block_of_line(qsizetype index) const {
    if (index >= first_line(packed_.size())) {
        return packed_.size();
    }
    const auto after = std::upper_bound(
        packed_.begin(), packed_.end(), index,
        [](qsizetype line, const Packed& block) { return line < block.first_line; });
    return static_cast<std::size_t>(after - packed_.begin()) - 1;
}

// The cache is ordered by use, the latest in front, and changes even in this const method. A
// returned reference therefore holds only until another block is asked for or a line is appended.
const LogLines::Plain& LogLines::plain(std::size_t block) const {
    if (block == packed_.size()) {
        return open_;
    }
    const auto found = std::find_if(unpacked_.begin(), unpacked_.end(),
                                    [block](const auto& kept) { return kept.first == block; });
    if (found != unpacked_.end()) {
        std::rotate(unpacked_.begin(), found, found + 1);
        return unpacked_.front().second;
    }
    const Packed& packed = packed_.at(block);
    Plain lines;
    *lines.bytes = unpack(*packed.data, packed.plain_size);
    const QByteArray& bytes = *lines.bytes;
    // Rebuilds the tables that append_line() made. Every stored line ends with '\n', so the search
    // always finds one, and the lengths include it as they did there.
    for (qsizetype start = 0; start < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', start) + 1;
        lines.starts.push_back(end);
        lines.unit_starts.push_back(lines.unit_starts.back() +
                                    text_length(QByteArrayView(bytes).sliced(start, end - start)));
        start = end;
    }
    unpacked_.insert(unpacked_.begin(), {block, std::move(lines)});
    if (unpacked_.size() > UNPACKED_KEPT) {
        unpacked_.pop_back();
    }
    return unpacked_.front().second;
}

// The open block's start is worked out from the totals. With 10 lines in all and 3 of them open,
// `starts` has 4 entries: 10 - 4 + 1 = 7.
qsizetype LogLines::first_line(std::size_t block) const {
    return block == packed_.size() ? count_ - static_cast<qsizetype>(open_.starts.size()) + 1
                                   : packed_.at(block).first_line;
}

qsizetype LogLines::byte_start(std::size_t block) const {
    return block == packed_.size() ? bytes_ - open_.bytes->size() : packed_.at(block).byte_start;
}

qsizetype LogLines::unit_start(std::size_t block) const {
    return block == packed_.size() ? units_ - open_.unit_starts.back()
                                   : packed_.at(block).unit_start;
}

QString LogLines::line(qsizetype index) const {
    const std::size_t block = block_of_line(index);
    const Plain& lines = plain(block);
    const auto at = static_cast<std::size_t>(index - first_line(block));
    const qsizetype start = lines.starts.at(at);
    return QString::fromUtf8(lines.bytes->constData() + start, lines.starts.at(at + 1) - start - 1);
}

// In bytes, not in units or characters, and without the '\n'.
qsizetype LogLines::line_size(qsizetype index) const {
    const std::size_t block = block_of_line(index);
    const Plain& lines = plain(block);
    const auto at = static_cast<std::size_t>(index - first_line(block));
    return lines.starts.at(at + 1) - lines.starts.at(at) - 1;
}

Tone LogLines::tone(qsizetype index) const {
    const auto found = tones_.find(index);
    return found == tones_.end() ? Tone::Plain : found->second;
}

LogPosition LogLines::end() const { return position_of(length()); }

qsizetype LogLines::offset_of(LogPosition position) const {
    if (count_ == 0) {
        return 0;
    }
    const std::size_t block = block_of_line(position.line);
    const auto at = static_cast<std::size_t>(position.line - first_line(block));
    // The column is added as it is, unchecked against the line's length.
    return unit_start(block) + plain(block).unit_starts.at(at) + position.column;
}

LogPosition LogLines::position_of(qsizetype offset) const {
    if (count_ == 0) {
        return {};
    }
    offset = std::clamp<qsizetype>(offset, 0, length());
    // The last block that starts at or before `offset`.
    std::size_t block = packed_.size();
    if (offset < unit_start(block)) {
        const auto after = std::upper_bound(
            packed_.begin(), packed_.end(), offset,
            [](qsizetype units, const Packed& packed) { return units < packed.unit_start; });
        block = static_cast<std::size_t>(after - packed_.begin()) - 1;
    }
    const Plain& lines = plain(block);
    const qsizetype within = offset - unit_start(block);
    // The line whose text (its '\n' left out) holds `within`.
    const auto next = std::upper_bound(lines.unit_starts.begin(), lines.unit_starts.end(), within);
    const auto at = static_cast<qsizetype>(next - lines.unit_starts.begin()) - 1;
    // An offset at the very end of the table would name a line past the last; the cap keeps it on
    // the last one.
    const qsizetype line = std::min(first_line(block) + at, count_ - 1);
    return {line, offset - offset_of({line, 0})};
}

qsizetype LogLines::byte_of(LogPosition position) const {
    const std::size_t block = block_of_line(position.line);
    const Plain& lines = plain(block);
    const auto at = static_cast<std::size_t>(position.line - first_line(block));
    const qsizetype start = lines.starts.at(at);
    const qsizetype size = lines.starts.at(at + 1) - start - 1;
    const qsizetype units = lines.unit_starts.at(at + 1) - lines.unit_starts.at(at) - 1;
    // A character beyond ASCII takes more bytes than units in UTF-8, so equal counts spare the
    // conversion below.
    if (size == units) {
        return byte_start(block) + start + position.column;  // ASCII: a byte a character
    }
    // Otherwise the text before the column is encoded again to count its bytes: column 2 of "née"
    // lies 3 bytes into the line.
    return byte_start(block) + start + line(position.line).first(position.column).toUtf8().size();
}

// Takes the two ends in either order; `to` itself is left out, and equal ends give no pieces.
LogBytes LogLines::bytes(LogPosition from, LogPosition to) const {
    LogBytes stretch;
    if (count_ == 0) {
        return stretch;
    }
    if (to < from) {
        std::swap(from, to);
    }
    qsizetype begin = byte_of(from);
    const qsizetype end = byte_of(to);
    stretch.size_ = end - begin;
    for (std::size_t block = block_of_line(from.line); begin < end; ++block) {
        const qsizetype start = byte_start(block);
        // Up to the end of the stretch or of the block, whichever comes first: for bytes 250 to
        // 700 over blocks that start at 0, 300 and 600, the pieces take 50, 300 and 100.
        const qsizetype take =
            std::min(end, start + (block == packed_.size() ? open_.bytes->size()
                                                           : packed_.at(block).plain_size)) -
            begin;
        if (block == packed_.size()) {
            // Copied, since the open block goes on growing after this returns.
            stretch.pieces_.push_back(
                {std::make_shared<const QByteArray>(open_.bytes->sliced(begin - start, take)), 0, 0,
                 take});
        } else {
            const Packed& packed = packed_.at(block);
            // Shared, not copied: the piece keeps the packed data alive, and unpacking waits until
            // joined().
            stretch.pieces_.push_back({packed.data, packed.plain_size, begin - start, take});
        }
        begin += take;
    }
    return stretch;
}

QString LogLines::text(LogPosition from, LogPosition to) const {
    return QString::fromUtf8(bytes(from, to).joined());
}

}  // namespace zuv::app

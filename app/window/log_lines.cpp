#include "log_lines.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace zuv::app {
namespace {

// Large enough that a copy of the whole log shares few blocks, small enough
// that the unused end of the last one does not matter.
constexpr qsizetype BLOCK_SIZE = qsizetype{1} << 20;

bool is_ascii(QByteArrayView utf8) {
    return std::all_of(utf8.begin(), utf8.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

// In UTF-16 units, as a QString holds it; ASCII needs no conversion.
qsizetype text_length(QByteArrayView utf8) {
    return is_ascii(utf8) ? utf8.size() : QString::fromUtf8(utf8).size();
}

}  // namespace

QByteArray LogBytes::joined() const {
    QByteArray joined(size_, Qt::Uninitialized);
    qsizetype done = 0;
    qsizetype skip = skipped_;
    for (const auto& block : blocks_) {
        const qsizetype piece = std::min(BLOCK_SIZE - skip, size_ - done);
        std::memcpy(joined.data() + done, block.get() + skip, static_cast<std::size_t>(piece));
        done += piece;
        skip = 0;
    }
    return joined;
}

void LogLines::put(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        const qsizetype used = size_ % BLOCK_SIZE;
        if (used == 0 && size_ / BLOCK_SIZE == static_cast<qsizetype>(blocks_.size())) {
            blocks_.push_back(std::make_shared<char[]>(BLOCK_SIZE));
        }
        const qsizetype piece = std::min(BLOCK_SIZE - used, bytes.size());
        std::memcpy(blocks_.back().get() + used, bytes.data(), static_cast<std::size_t>(piece));
        size_ += piece;
        bytes = bytes.sliced(piece);
    }
}

void LogLines::append(QByteArrayView utf8, Tone tone) {
    const qsizetype lines = count();
    const qsizetype bytes = size_;
    const std::size_t blocks = blocks_.size();
    try {
        append_lines(utf8, tone);
    } catch (...) {
        // As it was: a line half stored would break every index.
        blocks_.resize(blocks);
        size_ = bytes;
        ends_.resize(lines);
        text_ends_.resize(lines);
        tones_.resize(lines);
        throw;
    }
}

void LogLines::append_lines(QByteArrayView utf8, Tone tone) {
    qsizetype start = 0;
    while (true) {
        const qsizetype end = utf8.indexOf('\n', start);
        const QByteArrayView line = utf8.sliced(start, (end < 0 ? utf8.size() : end) - start);
        if (count() > 0) {
            put("\n");
        }
        put(line);
        ends_.append(size_);
        text_ends_.append(text_start(text_ends_.size()) + text_length(line));
        tones_.append(static_cast<char>(tone));
        if (end < 0) {
            return;
        }
        start = end + 1;
    }
}

QString LogLines::line(qsizetype index) const {
    const qsizetype begin = byte_start(index);
    const qsizetype end = ends_.at(index);
    if (begin == end) {
        return {};
    }
    if (begin / BLOCK_SIZE == (end - 1) / BLOCK_SIZE) {  // within one block: no copy
        return QString::fromUtf8(
            blocks_.at(static_cast<std::size_t>(begin / BLOCK_SIZE)).get() + begin % BLOCK_SIZE,
            end - begin);
    }
    return QString::fromUtf8(between(begin, end).joined());
}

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

qsizetype LogLines::byte_of(LogPosition position) const {
    const qsizetype start = byte_start(position.line);
    if (ends_.at(position.line) - start ==
        text_ends_.at(position.line) - text_start(position.line)) {
        return start + position.column;  // ASCII: a byte a character
    }
    return start + line(position.line).first(position.column).toUtf8().size();
}

LogBytes LogLines::between(qsizetype begin, qsizetype end) const {
    LogBytes bytes;
    if (begin < end) {
        bytes.skipped_ = begin % BLOCK_SIZE;
        bytes.size_ = end - begin;
        bytes.blocks_.assign(blocks_.begin() + begin / BLOCK_SIZE,
                             blocks_.begin() + (end - 1) / BLOCK_SIZE + 1);
    }
    return bytes;
}

LogBytes LogLines::bytes(LogPosition from, LogPosition to) const {
    if (count() == 0) {
        return {};
    }
    if (to < from) {
        std::swap(from, to);
    }
    return between(byte_of(from), byte_of(to));
}

QString LogLines::text(LogPosition from, LogPosition to) const {
    return QString::fromUtf8(bytes(from, to).joined());
}

}  // namespace zuv::app

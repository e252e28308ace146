/*
 * Answers screen readers' questions about the log panel and tells them when text is added. Screen
 * readers speak in int offsets from the start of the exposed tail, the panel in line and column
 * positions, so an answer turns offsets into positions, reads the lines there and turns the result
 * back. No text is kept here: each call asks the panel afresh. Reads that may unpack a log block
 * run inside unless_refused(), and long text is cut without splitting a surrogate pair.
 */
#include "log_panel_accessible.h"

#include <algorithm>
#include <new>
#include <utility>

#include "line_words.h"
#include "log_panel.h"

namespace zuv::app {
namespace {

// Reading an old block of the log may be refused memory: the screen reader
// then gets `refused`, and the window goes on.
template <typename Answer, typename Read>
Answer unless_refused(Answer refused, Read read) {
    try {
        return read();
    } catch (const std::bad_alloc&) {
        return refused;
    }
}

// Ends a piece cut at `end` of `text` before a surrogate pair it would split.
qsizetype keep_pairs_whole(const QString& text, qsizetype end) {
    // An end at 0 or at the text's own end splits nothing and stays. With one plain unit and then
    // a pair, a cut at 2 falls between the pair's halves and moves back to 1.
    return end > 0 && end < text.size() && text.at(end - 1).isHighSurrogate() ? end - 1 : end;
}

// The exposed text from `start` to `end`, or its first MOST_TEXT units.
QString clipped_text(const LogPanel& panel, qsizetype start, qsizetype end) {
    if (end < start) {
        std::swap(start, end);
    }
    const bool clipped = end - start > MOST_TEXT;
    // One unit more than MOST_TEXT is read when clipping: keep_pairs_whole() leaves a cut at the
    // text's very end alone, so without the extra unit a split pair would go unnoticed.
    QString text =
        panel.lines().text(panel.exposed_position(start),
                           panel.exposed_position(clipped ? start + MOST_TEXT + 1 : end));
    if (clipped) {
        text.truncate(keep_pairs_whole(text, MOST_TEXT));
    }
    return text;
}

// Of a piece of `line` longer than an answer may be, the part around `column`.
std::pair<qsizetype, qsizetype> within_answer(const QString& line, qsizetype column,
                                              std::pair<qsizetype, qsizetype> piece) {
    auto [from, to] = piece;
    if (to - from > MOST_TEXT) {
        // Centres the answer on the column but keeps it inside the piece. With MOST_TEXT
        // 4,194,304, a piece from 0 to 10,000,000 and column 9,000,000, the centred start
        // 6,902,848 is lowered to 5,805,696, so the answer still reaches the piece's end.
        from = std::clamp(column - MOST_TEXT / 2, from, to - MOST_TEXT);
        if (line.at(from).isLowSurrogate()) {
            ++from;
        }
        // The start may just have moved on by one, which could carry from + MOST_TEXT past the
        // piece; hence the min.
        to = keep_pairs_whole(line, std::min(to, from + MOST_TEXT));
    }
    return {from, to};
}

// The piece of `line` around `column` that `boundary` marks out, as columns.
std::pair<qsizetype, qsizetype> piece_around(const QString& line, qsizetype column,
                                             QAccessible::TextBoundaryType boundary) {
    if (boundary == QAccessible::CharBoundary) {
        // At the line's end there is no unit to the right, and the piece is empty.
        return {column, std::min(column + 1, line.size())};
    }
    if (boundary != QAccessible::WordBoundary) {
        return {0, line.size()};  // a log line is its own sentence and paragraph
    }
    return word_around(line, column);
}

}  // namespace

LogPanelAccessible::LogPanelAccessible(LogPanel* panel)
    : QAccessibleWidget(panel, QAccessible::EditableText) {}

LogPanel& LogPanelAccessible::panel() const { return *static_cast<LogPanel*>(widget()); }

void* LogPanelAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        // The cast must come before the conversion to void*: the text interface is the second
        // base, and its address differs from that of the object's first base.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

// The role given to the constructor says editable text; readOnly is what tells a reader that
// typing does nothing.
QAccessible::State LogPanelAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void LogPanelAccessible::selection(int index, int* start, int* end) const {
    // The anchor lies behind the caret after a backward selection, while the interface wants the
    // smaller offset first.
    const LogPosition from = std::min(panel().anchor(), panel().caret());
    const LogPosition to = std::max(panel().anchor(), panel().caret());
    const bool selected = index == 0 && from != to;
    *start = selected ? unless_refused(0, [&] { return panel().exposed_offset(from); }) : 0;
    *end = selected ? unless_refused(0, [&] { return panel().exposed_offset(to); }) : 0;
}

int LogPanelAccessible::selectionCount() const {
    return panel().anchor() == panel().caret() ? 0 : 1;
}

void LogPanelAccessible::addSelection(int start, int end) { setSelection(0, start, end); }

void LogPanelAccessible::removeSelection(int /*index*/) {
    // Selecting from the caret to itself empties the selection and leaves the caret where it is.
    panel().select(panel().caret(), panel().caret());
}

void LogPanelAccessible::setSelection(int /*index*/, int start, int end) {
    // The returned bool only satisfies unless_refused(). If looking up either position is refused,
    // select() is not reached and the selection stays as it was.
    unless_refused(false, [&] {
        panel().select(panel().exposed_position(start), panel().exposed_position(end));
        return true;
    });
}

int LogPanelAccessible::cursorPosition() const {
    return unless_refused(0, [this] { return panel().exposed_offset(panel().caret()); });
}

void LogPanelAccessible::setCursorPosition(int position) {
    unless_refused(false, [&] {
        const LogPosition place = panel().exposed_position(position);
        panel().select(place, place);
        return true;
    });
}

QString LogPanelAccessible::text(int start, int end) const {
    return unless_refused(QString(), [&] { return clipped_text(panel(), start, end); });
}

QString LogPanelAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* start, int* end) const {
    *start = offset;
    *end = offset;
    return unless_refused(QString(), [&] {
        if (boundary == QAccessible::NoBoundary || panel().lines().count() == 0) {
            // text() clips at MOST_TEXT, so the end reported below is the size of what came back,
            // not the character count.
            QString whole = text(0, characterCount());
            *start = 0;
            *end = static_cast<int>(whole.size());
            return whole;
        }
        const LogPosition at = panel().exposed_position(offset);
        const QString line = panel().lines().line(at.line);
        auto [from, to] = within_answer(line, at.column, piece_around(line, at.column, boundary));
        // A line the exposed text begins inside is read from there.
        const qsizetype line_start = panel().lines().offset_of({at.line, 0});
        // For a line wholly inside the tail the difference is zero or negative and changes
        // nothing. If the line starts at 1000 in the log and the tail at 1040, a piece from column
        // 0 starts at column 40 instead.
        from = std::max(from, panel().exposed_start() - line_start);
        *start = panel().exposed_offset({at.line, from});
        *end = panel().exposed_offset({at.line, to});
        return line.sliced(from, to - from);
    });
}

QString LogPanelAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                             int* start, int* end) const {
    // Called for the piece's bounds alone; its text is dropped. The unit before its start then
    // leads to the previous piece: in "ab", "cd" by lines, offset 4 gives start 3, and offset 2,
    // the end of "ab", yields that line.
    textAtOffset(offset, boundary, start, end);
    if (*start == 0) {
        *end = 0;
        return {};
    }
    return textAtOffset(*start - 1, boundary, start, end);
}

QString LogPanelAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                            int* start, int* end) const {
    textAtOffset(offset, boundary, start, end);
    if (*end >= characterCount()) {
        *start = *end;
        return {};
    }
    // The line break after a line belongs to no piece: the next starts behind it.
    const bool at_line_end = unless_refused(false, [&] {
        const LogPosition after = panel().exposed_position(*end);
        return after.column == panel().lines().line(after.line).size();
    });
    // By lines, offset 1 in "ab", "cd" gives end 2, which is the line's end, so the next piece is
    // sought at 3. A word ending inside its line is followed by whatever starts right at its end.
    return textAtOffset(*end + (at_line_end ? 1 : 0), boundary, start, end);
}

int LogPanelAccessible::characterCount() const { return panel().exposed_length(); }

QRect LogPanelAccessible::characterRect(int offset) const {
    return unless_refused(QRect(), [&] {
        const QRect local = panel().character_rect(panel().exposed_position(offset));
        // The panel gives the rectangle in viewport coordinates, the interface wants screen
        // coordinates; offsetAtPoint() maps the other way.
        return QRect(panel().viewport()->mapToGlobal(local.topLeft()), local.size());
    });
}

int LogPanelAccessible::offsetAtPoint(const QPoint& point) const {
    return unless_refused(0, [&] {
        return panel().exposed_offset(
            panel().position_at(panel().viewport()->mapFromGlobal(point)));
    });
}

void LogPanelAccessible::scrollToSubstring(int start, int /*end*/) {
    unless_refused(false, [&] {
        panel().scroll_to(panel().exposed_position(start));
        return true;
    });
}

QString LogPanelAccessible::attributes(int offset, int* start, int* end) const {
    *start = offset;
    *end = offset;
    return {};
}

void report_added_text(LogPanel& panel, qsizetype offset) {
    const LogLines& lines = panel.lines();
    const qsizetype length = lines.length();
    // The offset counts from the start of the whole log, not of the tail. Text before the tail has
    // no exposed offset, so it is left out.
    offset = std::max(offset, panel.exposed_start());
    if (offset >= length) {
        return;
    }
    QString added;
    LogPosition at = lines.position_of(offset);
    if (length - offset <= MOST_HEARD) {
        added = lines.text(at, lines.end());
    } else {
        const qsizetype last = lines.count() - 1;
        const QString line = lines.line(last);
        // A last line of 2500 units is told from column 1500, one of 80 units from column 0. More
        // than MOST_HEARD units follow the raised offset here, so this place cannot lie before the
        // tail.
        qsizetype column = std::max<qsizetype>(0, line.size() - MOST_HEARD);
        if (column > 0 && line.at(column).isLowSurrogate()) {
            ++column;
        }
        added = line.sliced(column);
        at = {last, column};
    }
    QAccessibleTextInsertEvent event(&panel, panel.exposed_offset(at), added);
    QAccessible::updateAccessibility(&event);
}

QAccessibleInterface* accessible_log_panel(const QString& class_name, QObject* object) {
    // The name check is what makes the cast below valid. Null for other classes lets Qt go on to
    // its other factories.
    if (class_name == QLatin1String(LogPanel::staticMetaObject.className())) {
        return new LogPanelAccessible(static_cast<LogPanel*>(object));
    }
    return nullptr;
}

}  // namespace zuv::app

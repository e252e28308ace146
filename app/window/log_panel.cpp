#include "log_panel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "line_words.h"
#include "log_panel_accessible.h"
#include "readable_colour.h"

namespace zuv::app {
namespace {

constexpr int WIDTH_IN_CHARACTERS = 60;
constexpr int HEIGHT_IN_LINES = 15;
// Where 15 lines do not fit (a small screen at a large scale), the log gives
// way down to this, so the window's bottom edge stays on the screen.
constexpr int MINIMUM_HEIGHT_IN_LINES = 4;
// Between the text and the panel's edge, where the focus frame goes.
constexpr int MARGIN = 4;
constexpr int FOCUS_FRAME_WIDTH = 2;
// A column past the end of any line; moved_caret() cuts it down to the line's length.
constexpr qsizetype LINE_END = std::numeric_limits<qsizetype>::max();
// Twice a second: a screen reader keeps up with a flood of lines while the
// progress bar reports too, and the scroll bar still follows closely enough.
constexpr int CATCH_UP_INTERVAL_MS = 500;

// Only the start of the text counts, and write() gives the tone to all its lines: "SUCCESS! Saved
// to:" and a path written together are both coloured.
Tone tone_of(const QString& text) {
    if (text.startsWith(QLatin1String("ERROR:"))) {
        return Tone::Failure;
    }
    if (text.startsWith(QLatin1String("SUCCESS!"))) {
        return Tone::Success;
    }
    return Tone::Plain;
}

// The next or previous place in `line`, keeping surrogate pairs whole.
qsizetype step(const QString& line, qsizetype column, int direction) {
    column += direction;
    // Landing on a low surrogate means standing inside a pair, so one more step is taken. Where
    // columns 1 and 2 hold a pair, right from 1 goes to 3 and left from 3 goes to 1.
    if (column > 0 && column < line.size() && line.at(column).isLowSurrogate()) {
        column += direction;
    }
    return column;
}

}  // namespace

LogPanel::LogPanel(QWidget* parent, qsizetype most_exposed)
    : QAbstractScrollArea(parent), most_exposed_(most_exposed) {
    static const bool accessible_panel_known = [] {
        QAccessible::installFactory(accessible_log_panel);
        return true;
    }();
    static_cast<void>(accessible_panel_known);
    setObjectName(QStringLiteral("-LOG-"));
    setAccessibleName(tr("Log"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // A fixed-pitch font makes "60 characters wide" exact.
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    bold_font_ = font();
    bold_font_.setBold(true);
    catch_up_timer_.setInterval(CATCH_UP_INTERVAL_MS);
    connect(&catch_up_timer_, &QTimer::timeout, this, [this] {
        if (behind_) {
            catch_up();
        } else {
            catch_up_timer_.stop();
        }
    });

    setMinimumSize(size_for(MINIMUM_HEIGHT_IN_LINES));
    update_scroll_bars();
}

void LogPanel::write(const QString& text) {
    const qsizetype first_new = lines_.count();
    const Tone tone = tone_of(text);
    try {
        lines_.append(text.toUtf8(), tone);
    } catch (const std::bad_alloc&) {
        emit text_refused();
        return;
    }
    for (qsizetype index = first_new; index < lines_.count(); ++index) {
        if (const qsizetype bytes = lines_.line_size(index); bytes > longest_bytes_) {
            longest_bytes_ = bytes;
            widest_ =
                std::max(widest_, QFontMetrics(font_of(index)).horizontalAdvance(line(index)));
        }
    }
    if (anchor_ == caret_) {
        anchor_ = caret_ = lines_.end();
    }
    follows_end_ = true;
    behind_ = true;
    viewport()->update();
    // Each scroll and each insert is an event for screen readers: during a
    // flood of writes they are gathered, but an outcome, the last line of a
    // run, is heard at once.
    if (tone != Tone::Plain || !catch_up_timer_.isActive()) {
        catch_up();
        catch_up_timer_.start();
    }
}

void LogPanel::catch_up() {
    behind_ = false;
    sync_scroll_bars();
    keep_exposed_text_bounded();
    report_text();
}

void LogPanel::keep_exposed_text_bounded() {
    const qsizetype length = lines_.length();
    if (length - exposed_start_ <= most_exposed_) {
        return;
    }
    // Half the most at once, so that the start moves seldom, and to the
    // start of a line, unless that line alone is longer than the most.
    const qsizetype cut = length - most_exposed_ / 2;
    qsizetype start = cut;
    try {
        start = lines_.offset_of({lines_.position_of(cut).line, 0});
    } catch (const std::bad_alloc&) {
        // The line's block could not be unpacked: the text starts mid-line.
    }
    exposed_start_ = std::max(start, length - most_exposed_);
    reported_length_ = std::max(reported_length_, exposed_start_);
    // Telling of the text taken away would put all of it on the bus (at-spi's
    // event carries it): the caret and the selection, told again in the new
    // offsets, make a screen reader read its place anew.
    report_caret();
}

int LogPanel::exposed_offset(LogPosition position) const {
    return static_cast<int>(
        std::clamp<qsizetype>(lines_.offset_of(position) - exposed_start_, 0, exposed_length()));
}

LogPosition LogPanel::exposed_position(qsizetype offset) const {
    return lines_.position_of(exposed_start_ + std::clamp<qsizetype>(offset, 0, exposed_length()));
}

int LogPanel::exposed_length() const {
    // Until the next catch-up moves its start, the text may grow past the most.
    return static_cast<int>(
        std::min<qsizetype>(lines_.length() - exposed_start_, std::numeric_limits<int>::max()));
}

void LogPanel::report_text() {
    try {
        report_added_text(*this, reported_length_);
    } catch (const std::bad_alloc&) {
        // A screen reader misses text that could not be copied for it; the
        // panel shows it all the same.
    }
    reported_length_ = lines_.length();
}

QString LogPanel::line(qsizetype index) const {
    try {
        return lines_.line(index);
    } catch (const std::bad_alloc&) {
        return tr("[Not enough memory to show this line]");
    }
}

QString LogPanel::text() const { return lines_.text({}, lines_.end()); }

// Worked out at each paint rather than stored, so a change of palette shows with the next one.
QColor LogPanel::colour_of(qsizetype index) const {
    // A deep red and green, as they are on a light background, lighter on a
    // dark one; bold, so the outcome does not rest on colour alone.
    const QColor background = viewport()->palette().color(viewport()->backgroundRole());
    switch (lines_.tone(index)) {
        case Tone::Failure:
            return readable_on({0xB7, 0x1C, 0x1C}, background);
        case Tone::Success:
            return readable_on({0x1B, 0x5E, 0x20}, background);
        case Tone::Plain:
            break;
    }
    return palette().color(QPalette::Text);
}

// With 100 lines and 15 in sight, following the end gives 85, even if the scroll bar still has the
// range of a shorter log.
qsizetype LogPanel::first_shown() const {
    return follows_end_ ? std::max<qsizetype>(0, lines_.count() - lines_in_sight())
                        : verticalScrollBar()->value();
}

// Leaves the view where it is, unlike place_caret(), which would scroll to the end of the log.
void LogPanel::select_all() {
    anchor_ = {};
    caret_ = lines_.end();
    report_caret();
    viewport()->update();
}

void LogPanel::select(LogPosition anchor, LogPosition caret) {
    anchor_ = anchor;
    // Extending keeps the anchor just set, and both ends are reported together.
    place_caret(caret, true);
}

void LogPanel::copy() { copy_selection_to(QClipboard::Clipboard); }

void LogPanel::copy_selection_to(QClipboard::Mode mode) {
    if (anchor_ == caret_) {
        return;
    }
    try {
        copier_.copy(lines_.bytes(anchor_, caret_), mode);
    } catch (const std::bad_alloc&) {
        // A block of the selection could not be unpacked: the clipboard
        // keeps what it held.
    }
}

// Measuring in write() and the layouts both take their font from here, so widths, clicks and the
// caret agree with the bold text drawn.
const QFont& LogPanel::font_of(qsizetype index) const {
    return lines_.tone(index) == Tone::Plain ? font() : bold_font_;
}

QSize LogPanel::sizeHint() const { return size_for(HEIGHT_IN_LINES); }

QSize LogPanel::size_for(int lines) const {
    const int frame = 2 * frameWidth();
    // Room for the scroll bar too, so a long log does not narrow the lines.
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // At a line spacing of 16 pixels, 15 lines take 240, and the margins add 8 before the frame.
    return {fontMetrics().horizontalAdvance(QString(WIDTH_IN_CHARACTERS, QLatin1Char('0'))) +
                2 * MARGIN + frame + scroll_bar,
            line_spacing() * lines + 2 * MARGIN + frame};
}

int LogPanel::line_spacing() const { return fontMetrics().lineSpacing(); }

int LogPanel::lines_in_sight() const {
    // Whole lines only: a height of 100 at a spacing of 20 gives 92 / 20, so 4. At least one, so
    // that paging still moves in a tiny panel.
    return std::max(1, (viewport()->height() - 2 * MARGIN) / line_spacing());
}

// Scrolling right moves the text left: a scroll value of 30 puts its start at -26.
int LogPanel::text_left() const { return MARGIN - horizontalScrollBar()->value(); }

void LogPanel::lay_out(QTextLayout& layout, qsizetype index) const {
    layout.setText(line(index));
    layout.setFont(font_of(index));
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // One layout line per log line, an empty one included; callers rely on this when they ask for
    // lineAt(0).
    layout.createLine();
    layout.endLayout();
}

LogPosition LogPanel::position_at(QPoint point) const {
    if (lines_.count() == 0) {
        return {};
    }
    // Above or below the panel, the line just out of sight: dragging there
    // scrolls.
    const auto row = static_cast<qsizetype>(
        std::floor(static_cast<double>(point.y() - MARGIN) / line_spacing()));
    // The row is rounded down, not towards zero: at a spacing of 16, y = -10 gives row -1, where
    // plain integer division would give 0 and a drag above the panel would not scroll.
    const qsizetype index = std::clamp<qsizetype>(first_shown() + row, 0, lines_.count() - 1);
    QTextLayout layout;
    lay_out(layout, index);
    return {index, layout.lineAt(0).xToCursor(point.x() - text_left())};
}

QRect LogPanel::character_rect(LogPosition position) const {
    if (lines_.count() == 0) {
        return {};
    }
    QTextLayout layout;
    lay_out(layout, position.line);
    const QTextLine line = layout.lineAt(0);
    const auto column = static_cast<int>(position.column);
    const qreal left = line.cursorToX(column);
    // At the end of a line there is no character to cover, so the rectangle has no width.
    const qreal right = column < layout.text().size() ? line.cursorToX(column + 1) : left;
    const auto row = static_cast<int>(position.line - first_shown());
    return QRectF(text_left() + left, MARGIN + row * line_spacing(), right - left, line_spacing())
        .toAlignedRect();
}

std::optional<LogPosition> LogPanel::moved_caret(const QKeyEvent& key) const {
    if (lines_.count() == 0) {
        return std::nullopt;
    }
    const bool whole_log = key.modifiers().testFlag(Qt::ControlModifier);
    const QString line = this->line(caret_.line);
    const qsizetype last = lines_.count() - 1;
    const auto on_line = [this](qsizetype index, qsizetype column) {
        index = std::clamp<qsizetype>(index, 0, lines_.count() - 1);
        return LogPosition{index, std::min(column, this->line(index).size())};
    };
    switch (key.key()) {
        case Qt::Key_Left:
            if (caret_.column > 0) {
                return LogPosition{caret_.line, step(line, caret_.column, -1)};
            }
            return caret_.line > 0 ? on_line(caret_.line - 1, LINE_END) : caret_;
        case Qt::Key_Right:
            if (caret_.column < line.size()) {
                return LogPosition{caret_.line, step(line, caret_.column, 1)};
            }
            return caret_.line < last ? LogPosition{caret_.line + 1, 0} : caret_;
        case Qt::Key_Up:
            return on_line(caret_.line - 1, caret_.column);
        case Qt::Key_Down:
            return on_line(caret_.line + 1, caret_.column);
        case Qt::Key_PageUp:
            return on_line(caret_.line - lines_in_sight(), caret_.column);
        case Qt::Key_PageDown:
            return on_line(caret_.line + lines_in_sight(), caret_.column);
        case Qt::Key_Home:
            return whole_log ? LogPosition{} : LogPosition{caret_.line, 0};
        case Qt::Key_End:
            return whole_log ? lines_.end() : LogPosition{caret_.line, line.size()};
        default:
            return std::nullopt;
    }
}

void LogPanel::place_caret(LogPosition position, bool extend) {
    caret_ = position;
    // Without extending, the anchor joins the caret, which clears the selection.
    if (!extend) {
        anchor_ = position;
    }
    scroll_to(caret_);
    report_caret();
    viewport()->update();
}

void LogPanel::report_caret() {
    report_text();  // a caret in text not yet heard of would be out of place
    try {
        QAccessibleTextCursorEvent moved(this, exposed_offset(caret_));
        QAccessible::updateAccessibility(&moved);
        QAccessibleTextSelectionEvent selected(this, exposed_offset(std::min(anchor_, caret_)),
                                               exposed_offset(std::max(anchor_, caret_)));
        QAccessible::updateAccessibility(&selected);
    } catch (const std::bad_alloc&) {
        // The caret's offset lies in a block that could not be unpacked: the
        // screen reader asks again as the user moves on.
    }
}

void LogPanel::scroll_to(LogPosition position) {
    // The bars may lag behind the lines written, and setValue() would cut a newer line's number
    // down to the old range.
    sync_scroll_bars();
    QScrollBar* rows = verticalScrollBar();
    if (position.line < rows->value()) {
        rows->setValue(static_cast<int>(position.line));
    } else if (position.line >= rows->value() + lines_in_sight()) {
        rows->setValue(static_cast<int>(position.line) - lines_in_sight() + 1);
    }
    if (lines_.count() == 0) {
        return;
    }
    QTextLayout layout;
    lay_out(layout, position.line);
    const int x = static_cast<int>(layout.lineAt(0).cursorToX(static_cast<int>(position.column)));
    QScrollBar* columns = horizontalScrollBar();
    const int width = viewport()->width() - 2 * MARGIN;
    if (x < columns->value()) {
        columns->setValue(x);
    } else if (x > columns->value() + width) {
        columns->setValue(x - width);
    }
}

void LogPanel::update_scroll_bars() {
    const int in_sight = lines_in_sight();
    QScrollBar* rows = verticalScrollBar();
    rows->setPageStep(in_sight);
    // Rows are counted in lines, not pixels: 100 lines with 15 in sight give 0 to 85. The
    // horizontal bar below works in pixels.
    rows->setRange(0, static_cast<int>(std::max<qsizetype>(0, lines_.count() - in_sight)));
    QScrollBar* columns = horizontalScrollBar();
    const int width = viewport()->width() - 2 * MARGIN;
    columns->setPageStep(width);
    columns->setSingleStep(fontMetrics().averageCharWidth());
    columns->setRange(0, std::max(0, widest_ - width));
}

void LogPanel::sync_scroll_bars() {
    // Read before the ranges change: if that moves a bar, scrollContentsBy() works follows_end_
    // out afresh, and the old value may no longer be the end.
    const bool follows_end = follows_end_;
    update_scroll_bars();
    if (follows_end) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void LogPanel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    // One line more than fits whole, for the one cut off at the bottom edge.
    const qsizetype end = std::min(lines_.count(), first_shown() + lines_in_sight() + 1);
    int top = MARGIN;
    for (qsizetype index = first_shown(); index < end; ++index, top += line_spacing()) {
        paint_line(painter, index, top);
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), FOCUS_FRAME_WIDTH));
        // The pen is centred on the rectangle, so half its width inwards keeps the whole frame
        // inside the viewport.
        const int inset = FOCUS_FRAME_WIDTH / 2;
        painter.drawRect(viewport()->rect().adjusted(inset, inset, -inset, -inset));
    }
}

void LogPanel::paint_line(QPainter& painter, qsizetype index, int top) const {
    QTextLayout layout;
    lay_out(layout, index);
    const QPointF origin(text_left(), top);
    const LogPosition from = std::min(anchor_, caret_);
    const LogPosition to = std::max(anchor_, caret_);
    QList<QTextLayout::FormatRange> selection;
    if (from.line <= index && index <= to.line && from != to) {
        const qsizetype begin = index == from.line ? from.column : 0;
        const qsizetype end = index == to.line ? to.column : layout.text().size();
        QTextCharFormat highlight;
        highlight.setBackground(palette().brush(QPalette::Highlight));
        highlight.setForeground(palette().brush(QPalette::HighlightedText));
        selection.append({static_cast<int>(begin), static_cast<int>(end - begin), highlight});
        if (index < to.line) {  // the line break is selected too
            painter.fillRect(QRectF(origin.x() + layout.lineAt(0).naturalTextWidth(), top,
                                    fontMetrics().averageCharWidth(), line_spacing()),
                             palette().brush(QPalette::Highlight));
        }
    }
    painter.setPen(colour_of(index));
    layout.draw(&painter, origin, selection);
    if (hasFocus() && index == caret_.line) {
        layout.drawCursor(&painter, origin, static_cast<int>(caret_.column));
    }
}

void LogPanel::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A new height changes how many lines fit; if the panel was following the end, this keeps the
    // end in view.
    sync_scroll_bars();
}

void LogPanel::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // Scrolling up stops the panel following the end, and returning to the bottom resumes it.
    // Nothing is shifted here: the next paint reads the new values of both bars.
    follows_end_ = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    viewport()->update();
}

void LogPanel::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll)) {
        select_all();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (const auto moved = moved_caret(*event)) {
        place_caret(*moved, event->modifiers().testFlag(Qt::ShiftModifier));
    } else {
        // The base class handles the remaining keys, or leaves them to the parent widget.
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void LogPanel::mousePressEvent(QMouseEvent* event) {
    // Only the left button moves the caret, so a right click for the menu keeps the selection it
    // is to copy.
    if (event->button() == Qt::LeftButton) {
        place_caret(position_at(event->position().toPoint()),
                    event->modifiers().testFlag(Qt::ShiftModifier));
    }
}

void LogPanel::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons().testFlag(Qt::LeftButton)) {
        // The anchor stays where the press put it, and place_caret() scrolls when the pointer is
        // beyond the edge.
        place_caret(position_at(event->position().toPoint()), true);
    }
}

void LogPanel::mouseReleaseEvent(QMouseEvent* event) {
    // Where the desktop has a selection clipboard, a selection made with the
    // mouse goes there, as in any text area.
    if (event->button() == Qt::LeftButton && QGuiApplication::clipboard()->supportsSelection()) {
        copy_selection_to(QClipboard::Selection);
    }
}

// As in any text area, a double-click selects the word under the pointer.
void LogPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || lines_.count() == 0) {
        return;
    }
    const LogPosition at = position_at(event->position().toPoint());
    const auto [from, to] = word_around(line(at.line), at.column);
    select({at.line, from}, {at.line, to});
}

void LogPanel::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copy_action = menu.addAction(tr("&Copy"), QKeySequence::Copy, this, &LogPanel::copy);
    copy_action->setEnabled(anchor_ != caret_);
    menu.addAction(tr("Select All"), QKeySequence::SelectAll, this, &LogPanel::select_all);
    menu.exec(event->globalPos());
}

// The frame and the caret are drawn only with focus, so gaining or losing it needs a repaint.
void LogPanel::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LogPanel::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace zuv::app

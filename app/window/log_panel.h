// The window's log panel: a read-only text area, 60 characters wide and 15
// lines high where there is room (4 at its smallest), that shows its last
// line after every write.
// Failures and successes stand out in colour, readable on the panel's
// palette; the text itself is exactly the lines written.
//
// Lines are kept compactly (LogLines) and only the lines in sight are laid
// out and painted, so a write costs the same with ten lines or ten million,
// and the window keeps up with a decoder that logs a line per record. A
// decoder may write hundreds of times a second: the view follows each write,
// but the scroll bars and screen readers catch up a few times a second, and
// at once for a run's outcome. The panel has its own caret and selection: by
// mouse, by the arrow keys with Shift, and Ctrl+A; Ctrl+C copies (LogCopy).
#pragma once

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QTimer>
#include <optional>

#include "log_copy.h"
#include "log_lines.h"
#include "log_panel_accessible.h"

class QTextLayout;

namespace zuv::app {

class LogPanel : public QAbstractScrollArea {
    Q_OBJECT
  public:
    // Screen readers are shown the log's last `most_exposed` characters at
    // most (see LogPanelAccessible).
    explicit LogPanel(QWidget* parent = nullptr, qsizetype most_exposed = MOST_EXPOSED);

    // Adds `text` below the earlier lines, each '\n' starting a new line, and
    // scrolls to the end even when the user had scrolled up. A write that
    // begins "ERROR:" or "SUCCESS!" is coloured as a whole. What the user
    // has selected stays selected, and the new lines stay out of it; with
    // nothing selected, the caret goes to the end, where the user looks.
    // Text the panel cannot get the memory for is left out, and
    // text_refused() tells.
    void write(const QString& text);

    // Every line, joined by '\n'.
    [[nodiscard]] QString text() const;
    // Line `index`, or a placeholder when the memory to unpack its block is
    // refused: the panel goes on painting and answering.
    [[nodiscard]] QString line(qsizetype index) const;
    // The colour line `index` is painted in, readable on the background.
    [[nodiscard]] QColor colour_of(qsizetype index) const;
    // The first line in sight.
    [[nodiscard]] qsizetype first_shown() const;

    [[nodiscard]] QString selected_text() const { return lines_.text(anchor_, caret_); }
    void select_all();
    // Puts the selected text on the clipboard.
    void copy();

    // For screen readers (LogPanelAccessible).
    [[nodiscard]] const LogLines& lines() const { return lines_; }
    // Where the text screen readers are shown begins in the whole log, as
    // an offset (LogLines::offset_of); their offsets count from there.
    [[nodiscard]] qsizetype exposed_start() const { return exposed_start_; }
    // `position` as an offset into that text, 0 for a place before it.
    [[nodiscard]] int exposed_offset(LogPosition position) const;
    // The place at `offset` of that text, kept within it.
    [[nodiscard]] LogPosition exposed_position(qsizetype offset) const;
    [[nodiscard]] int exposed_length() const;
    [[nodiscard]] LogPosition anchor() const { return anchor_; }
    [[nodiscard]] LogPosition caret() const { return caret_; }
    // Selects from `anchor` to `caret`, and shows the caret.
    void select(LogPosition anchor, LogPosition caret);
    // Scrolls the least that brings `position` into sight.
    void scroll_to(LogPosition position);
    // The place under `point` of the viewport, the nearest line's if none.
    [[nodiscard]] LogPosition position_at(QPoint point) const;
    // Where the character at `position` is drawn in the viewport.
    [[nodiscard]] QRect character_rect(LogPosition position) const;

    // 15 lines high: the window opens that tall where there is room.
    [[nodiscard]] QSize sizeHint() const override;

  signals:
    // A write was left out for want of memory.
    void text_refused();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    [[nodiscard]] const QFont& font_of(qsizetype index) const;
    [[nodiscard]] int line_spacing() const;
    // 60 characters wide and `lines` lines high, frame and scroll bar included.
    [[nodiscard]] QSize size_for(int lines) const;
    [[nodiscard]] int lines_in_sight() const;
    [[nodiscard]] int text_left() const;
    // Line `index` laid out on one line, never wrapped.
    void lay_out(QTextLayout& layout, qsizetype index) const;
    // Where `key` moves the caret, or nothing for a key that does not move it.
    [[nodiscard]] std::optional<LogPosition> moved_caret(const QKeyEvent& key) const;
    // Moves the caret, and the anchor too unless the selection is extended.
    void place_caret(LogPosition position, bool extend);
    // Brings the scroll bars and screen readers up to date with the lines.
    void catch_up();
    // Moves the start of the text screen readers are shown on, once it holds
    // more than most_exposed_.
    void keep_exposed_text_bounded();
    // Tells screen readers of the text they have not heard of yet.
    void report_text();
    // Tells screen readers where the caret and the selection are now.
    void report_caret();
    void update_scroll_bars();
    // The scroll bars fitted to the lines, at the end when the view follows it.
    void sync_scroll_bars();
    void paint_line(QPainter& painter, qsizetype index, int top) const;
    void copy_selection_to(QClipboard::Mode mode);

    LogLines lines_;
    QFont bold_font_;
    // The widest line so far, in pixels. A line is measured only when it has
    // more bytes than every earlier one: in a fixed-pitch font its width
    // follows its length.
    int widest_ = 0;
    qsizetype longest_bytes_ = -1;
    LogPosition anchor_;
    LogPosition caret_;
    // The view shows the last lines, whatever the scroll bar says until it
    // catches up.
    bool follows_end_ = true;
    bool behind_ = false;  // lines came since the last catch_up()
    QTimer catch_up_timer_;
    qsizetype reported_length_ = 0;  // the text screen readers have heard of
    qsizetype most_exposed_;
    qsizetype exposed_start_ = 0;
    LogCopy copier_{this};
};

}  // namespace zuv::app

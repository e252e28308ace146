// What screen readers see of the log panel: a read-only, multi-line text with
// its caret and selection, read a line, a word or a character at a time. It
// is the log's tail of at most MOST_EXPOSED characters, addressed by offsets
// from the tail's start (LogPanel::exposed_start()), since the interface's
// offsets are ints and a day's runs hold more. Nothing here copies more of
// the log than was asked for, and no answer carries more than MOST_TEXT of
// it. The events telling of new text carry at most MOST_HEARD: lines that
// come faster than anyone listens are told by the last of them, and the rest
// is there to read. Memory refused while a block of the log is unpacked
// leaves an answer empty, never the window ended.
#pragma once

#include <QAccessibleWidget>

namespace zuv::app {

class LogPanel;

// The most text one answer or event holds, in UTF-16 units. On Linux each
// goes out as one D-Bus message, and a message beyond the bus's 128 MiB ends
// the program's connection for good: at up to 3 bytes of UTF-8 a unit, this
// is a tenth of that.
constexpr qsizetype MOST_TEXT = qsizetype{1} << 22;

// The most of the log screen readers are shown, in UTF-16 units: half what
// an int offset reaches, so the text may grow for a while past it before
// its start moves on. Runs of 5,000,000 records move it every few runs.
constexpr qsizetype MOST_EXPOSED = qsizetype{1} << 30;

// The most text one event about added text carries, in UTF-16 units: more
// than anyone hears in the half second between two reports, and little
// enough that the bus, and the keys that pass through the screen reader on
// it, never wait behind it. Orca passes over larger insertions anyway.
constexpr qsizetype MOST_HEARD = 1000;

// Tells screen readers of the text added to `panel` from `offset` to its end:
// all of it, at its place, when it is at most MOST_HEARD; otherwise only its
// last line (the last MOST_HEARD units of a longer one), at that line's place.
void report_added_text(LogPanel& panel, qsizetype offset);

class LogPanelAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit LogPanelAccessible(LogPanel* panel);

    void* interface_cast(QAccessible::InterfaceType type) override;
    [[nodiscard]] QAccessible::State state() const override;

    using QAccessibleWidget::text;
    void selection(int index, int* start, int* end) const override;
    [[nodiscard]] int selectionCount() const override;
    void addSelection(int start, int end) override;
    void removeSelection(int index) override;
    void setSelection(int index, int start, int end) override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override;
    [[nodiscard]] QString text(int start, int end) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                             int* end) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                            int* end) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start,
                         int* end) const override;
    [[nodiscard]] int characterCount() const override;
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int start, int end) override;
    QString attributes(int offset, int* start, int* end) const override;

  private:
    [[nodiscard]] LogPanel& panel() const;
};

// For QAccessible::installFactory: the log panel's interface.
QAccessibleInterface* accessible_log_panel(const QString& class_name, QObject* object);

}  // namespace zuv::app

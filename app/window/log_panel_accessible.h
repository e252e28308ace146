// What screen readers see of the log panel: a read-only, multi-line text with
// its caret and selection, addressed by offsets into the whole text (see
// LogLines) and read a line, a word or a character at a time. Nothing here
// copies more of the log than was asked for, and no answer or event carries
// more than MOST_TEXT of it.
#pragma once

#include <QAccessibleWidget>

namespace zuv::app {

class LogPanel;

// The most text one answer or event holds, in UTF-16 units. On Linux each
// goes out as one D-Bus message, and a message beyond the bus's 128 MiB ends
// the program's connection for good: at up to 3 bytes of UTF-8 a unit, this
// is a tenth of that.
constexpr qsizetype MOST_TEXT = qsizetype{1} << 22;

// Tells screen readers of the text added to `panel` from `offset` to its
// end, in pieces of at most MOST_TEXT.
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

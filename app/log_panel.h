// The window's log panel: a read-only text area, 60 characters wide and 15
// lines high at its smallest, that shows its last line after every write.
// Failures and successes stand out in colour; the text itself is exactly the
// lines written.
#pragma once

#include <QPlainTextEdit>

namespace zuv::app {

class LogPanel : public QPlainTextEdit {
  public:
    explicit LogPanel(QWidget* parent = nullptr);

    // Adds `text` below the earlier lines, each '\n' starting a new line, and
    // scrolls to the end even when the user had scrolled up. A write that
    // begins "ERROR:" or "SUCCESS!" is coloured as a whole. What the user
    // has selected stays selected, and the new lines stay out of it.
    void write(const QString& text);
};

}  // namespace zuv::app

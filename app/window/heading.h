// The line at the top of the window. A class of its own, so that screen
// readers can be told it is a heading: a plain label reads as plain text.
#pragma once

#include <QLabel>

namespace zuv::app {

class Heading : public QLabel {
    Q_OBJECT
  public:
    Heading(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setAccessibleName(text);
    }
};

}  // namespace zuv::app

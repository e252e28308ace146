// A click that opens a dialog is often the first of a double-click, whose
// second click then lands in the dialog (picking another file in a file
// list). While a shield lives, until the system's double-click interval
// since it was raised has passed, mouse buttons do nothing anywhere in the
// program.
#pragma once

#include <QElapsedTimer>
#include <QObject>

namespace zuv::app {

class SecondClickShield : public QObject {
  public:
    // Raised as the dialog opens; it lives as long as the dialog.
    SecondClickShield();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QElapsedTimer raised_;
};

}  // namespace zuv::app

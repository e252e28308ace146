// Puts a stretch of the log on the clipboard without stalling the window. A
// stretch of a few MiB is joined at once, so that a paste right after Ctrl+C
// finds it; a larger one (a whole log of millions of lines) is joined on a
// worker thread and reaches the clipboard when ready, the pointer showing
// the program busy (but usable) until then. The clipboard then
// holds the text as UTF-8, a byte for each byte of the log it copies.
#pragma once

#include <QClipboard>
#include <QObject>
#include <array>
#include <cstdint>

#include "log_lines.h"

namespace zuv::app {

class LogCopy : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Of two copies to the same clipboard (or selection), the later one
    // wins, even when the earlier one is ready last.
    void copy(const LogBytes& bytes, QClipboard::Mode mode);

  private:
    // For each clipboard mode, the number of the latest copy.
    std::array<std::uint64_t, QClipboard::LastMode + 1> latest_{};
};

}  // namespace zuv::app

// Hands log lines from the decoding thread to the GUI thread. The worker
// pushes one line at a time; the GUI thread takes everything queued so far in
// one go, so a burst of lines costs one repaint, not one per line. Lines wait
// as their UTF-8 bytes in one array, a byte of overhead each.
#pragma once

#include <QByteArray>
#include <mutex>
#include <string_view>

namespace zuv::app {

class LineQueue {
  public:
    // Any thread. `line` is UTF-8. True when the queue was empty before, so
    // that the caller wakes the reader once per batch, not once per line.
    bool push(std::string_view line);

    // Every line pushed since the last call, oldest first, each followed by
    // '\n'; empty when none came.
    QByteArray take_all();

  private:
    std::mutex mutex_;
    QByteArray lines_;  // each line followed by '\n'
};

}  // namespace zuv::app

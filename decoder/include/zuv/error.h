#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zuv {

// What went wrong, for callers that act on it (an exit status, a hint); the
// user reads what().
enum class ErrorKind : std::uint8_t {
    corrupt,      // the archive breaks its format, or a chunk fails its check
    unsupported,  // a pattern or stream option this restorer has no decoder for
    read,         // the archive cannot be read
    write,        // the output cannot be written, or the log cannot be printed
    no_space,     // the disk, or a size limit on files, is full
    permission,   // the system refused access to a path
    memory,       // the machine could not give the run the memory it needs
    changed,      // the archive or the output path changed during the run
    cancelled,    // the run was stopped
    internal,     // a broken invariant of this program
};

// Every failure of a run. what() is the text shown to the user after "ERROR:".
class Error : public std::runtime_error {
  public:
    Error(ErrorKind kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
    [[nodiscard]] ErrorKind kind() const noexcept { return kind_; }

  private:
    ErrorKind kind_;
};

// The run was stopped through RunHooks::cancel.
class CancelledError : public Error {
  public:
    CancelledError() : Error(ErrorKind::cancelled, "Cancelled; the output was not written.") {}
};

// The system refused memory the run needed.
class OutOfMemoryError : public Error {
  public:
    OutOfMemoryError() : Error(ErrorKind::memory, "Not enough memory to restore the archive") {}
};

}  // namespace zuv

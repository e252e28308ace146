#pragma once

#include <stdexcept>

namespace zuv {

// Every failure of a run. what() is the text shown to the user after "ERROR:".
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The run was stopped through RunHooks::cancel.
class CancelledError : public Error {
  public:
    CancelledError() : Error("Cancelled; the output was not written.") {}
};

}  // namespace zuv

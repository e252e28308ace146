#pragma once

#include <stdexcept>

namespace zuv {

// Every failure of a run. what() is the text shown to the user after "ERROR:".
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The run's memory budget, or the system's memory, ran out.
class MemoryLimitError : public Error {
  public:
    using Error::Error;
};

}  // namespace zuv

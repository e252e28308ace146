// How many threads a run can start without taking memory it may need on
// the committing thread: under a limit on the process's address space
// (RLIMIT_AS, `ulimit -v`), every thread reserves its stack and, in the C
// library, an arena for its allocations, besides the slots it decodes into.
// Those reservations come out of what is left beyond the run's own memory
// budget (half the limit), and a thread that does not fit is not started;
// so a run that succeeds on one thread succeeds on any number of cores.
#pragma once

#include <cstddef>

namespace zuv {

// Of `wanted` workers, each decoding into `slots_each` windows of
// `window` bytes, the number the process has room for.
unsigned workers_with_room(unsigned wanted, std::size_t window, std::size_t slots_each);

}  // namespace zuv

#include "run/thread_room.h"

namespace zuv {

// Windows sets no limit on a process's address space of its own; a job's
// memory limit is the run's memory budget's concern.
unsigned workers_with_room(unsigned wanted, std::size_t /*window*/, std::size_t /*slots_each*/) {
    return wanted;
}

}  // namespace zuv

#include "write_signals.h"

namespace zuv::app {

// A failed write is only ever an error code here.
void fail_writes_past_the_file_size_limit() {}

void fail_writes_to_closed_pipes() {}

}  // namespace zuv::app

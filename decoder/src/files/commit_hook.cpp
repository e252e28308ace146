// Alone in its file: a test program's own definition must leave this object
// out of the link.
#include "files/commit_hook.h"

namespace zuv {

void run_commit_hook() {}

}  // namespace zuv

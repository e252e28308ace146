// Closing the last descriptor of a file that no name holds frees its blocks
// within that close(): seconds for gigabytes. A run that ends without its
// output (a cancel, a failure) hands its temporary file here, so that neither
// its closing line nor the program's exit waits for that.
#pragma once

#include "files/native_file.h"

namespace zuv {

// Closes `file` in a short-lived child process, which then holds the freeing
// alone; closes it here when no child can be started.
void release_in_background(NativeFile file);

}  // namespace zuv

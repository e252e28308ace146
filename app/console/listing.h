// What zuv-restore --list prints: a heading, a line per record and a total,
// in columns a script can split at blanks; a record the file cuts short says
// so at the end of its line, and with decoding each line adds the restored
// size and the check result.
#pragma once

#include <string>

#include "zuv/list.h"

namespace zuv::app {

std::string listing_heading(bool decoded);
std::string listing_line(const ListedRecord& record, bool decoded);
std::string listing_total(const ListedArchive& archive, bool decoded);

}  // namespace zuv::app

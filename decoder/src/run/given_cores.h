// The cores the process is given, from the platform (one source file
// each): the processors it may run on, fewer when a quota set around it (a
// control group, a job object) grants less time than those; at least 1.
// The machine's own count says nothing of either: a process pinned to 5 of
// 15 cores that starts 15 threads only makes them wait for each other.
#pragma once

namespace zuv {

unsigned given_cores();

}  // namespace zuv

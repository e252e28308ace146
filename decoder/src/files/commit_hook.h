// The moment a hostile user would aim for: the output file's commit calls
// run_commit_hook() once the bytes are written, just before it turns to the
// output's folder and name again. The library's does nothing; a test
// program that links a definition of its own (tests/support/commit_hook.cpp)
// gets that one instead, as the linker takes no archive member for a symbol
// the program defines already.
#pragma once

namespace zuv {

void run_commit_hook();

}  // namespace zuv

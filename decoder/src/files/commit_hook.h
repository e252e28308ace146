// A way in for tests at the moment a hostile user would aim for: the output
// file's commit calls the hook once the bytes are written, just before it
// turns to the output's folder and name again. Unset in every real run.
#pragma once

namespace zuv {

using CommitHook = void (*)();

// Sets the hook (null unsets it) for every later commit in the process.
void set_commit_hook(CommitHook hook);
void run_commit_hook();

}  // namespace zuv

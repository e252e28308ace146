// A hook at the output file's commit (files/commit_hook.h), for the tests of
// what a hostile user may do at that moment. Only a test program that links
// commit_hook.cpp beside its own sources has it.
#pragma once

namespace zuv::test {

using CommitHook = void (*)();

// Sets the hook (null unsets it) for every later commit in the process.
void set_commit_hook(CommitHook hook);

}  // namespace zuv::test

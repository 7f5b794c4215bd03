#pragma once
#include <string>
#include <vector>

namespace tolvane::cli {

// tolvane-cli run (--session N | --descriptor TEXT) [--password-file FILE]
//                 [--history] [--utf8] [FILE]
// `args` are the process's own argument strings after "run": a password given
// in a descriptor is overwritten there once it is read, so that the process
// list no longer shows it. Returns the exit status: 0 when every statement
// succeeded, 1 otherwise, 2 for usage errors.
int RunCommand(int argc, char** args);

}  // namespace tolvane::cli

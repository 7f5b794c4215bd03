#pragma once

namespace tolvane::cli {

// tolvane-cli run (--session N | --descriptor TEXT) [--password-file FILE]
//                 [--history] [--utf8] [FILE]
// `args` are the process's own argument strings after "run" (see
// SessionOptions::Settle). Returns the exit status: 0 when every statement
// succeeded, 1 otherwise, 2 for usage errors.
int RunCommand(int argc, char** args);

}  // namespace tolvane::cli

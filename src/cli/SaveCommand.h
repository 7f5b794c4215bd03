#pragma once

namespace tolvane::cli {

// tolvane-cli save (--session N | --descriptor TEXT) [--password-file FILE]
//                  --out FILE [QUERY-FILE]
// Runs the one query and writes its result as a result window's text save
// does. `args` are the process's own argument strings after "save" (see
// SessionOptions::Settle). Returns 0 on success, 1 when the query or the
// write fails (FILE is then left as it was), 2 for usage errors.
int SaveCommand(int argc, char** args);

}  // namespace tolvane::cli

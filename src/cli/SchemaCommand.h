#pragma once
#include <string>

namespace tolvane::cli {

// tolvane-cli tables (--session N | --descriptor TEXT) [--password-file FILE] [--utf8]
// tolvane-cli columns (--session N | --descriptor TEXT) [--password-file FILE] [--utf8] TABLE
// Prints the table list's or the field list's grid, header row first, cells
// separated by TAB. `args` are the process's own argument strings after the
// command (see SessionOptions::Settle). Returns 0 on success, 1 when a
// catalog call failed (the error on standard error), 2 for usage errors.
int SchemaCommand(const std::string& command, int argc, char** args);

}  // namespace tolvane::cli

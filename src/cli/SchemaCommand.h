#pragma once
#include <string>
#include <vector>

namespace tolvane::cli {

// tolvane-cli tables (--session N | --descriptor TEXT) [--utf8]
// tolvane-cli columns (--session N | --descriptor TEXT) [--utf8] TABLE
// Prints the table list's or the field list's grid, header row first, cells
// separated by TAB. Returns 0 on success, 1 when a catalog call failed (the
// error on standard error), 2 for usage errors.
int SchemaCommand(const std::string& command, const std::vector<std::string>& args);

}  // namespace tolvane::cli

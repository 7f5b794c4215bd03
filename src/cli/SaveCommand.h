#pragma once
#include <string>
#include <vector>

namespace tolvane::cli {

// tolvane-cli save (--session N | --descriptor TEXT) --out FILE [QUERY-FILE]
// Runs the one query and writes its result as a result window's text save
// does. Returns 0 on success, 1 when the query or the write fails (FILE is
// then left as it was), 2 for usage errors.
int SaveCommand(const std::vector<std::string>& args);

}  // namespace tolvane::cli

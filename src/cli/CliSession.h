#pragma once
// What the command-line commands that run SQL share: reading the query text
// and connecting the session they run it on.
#include <memory>
#include <string>

#include "data/cAdoSessions.h"

namespace tolvane::cli {

// Reads FILE, or standard input when file is empty, up to the first zero
// byte, and gives it in Shift-JIS (the code is guessed: Shift-JIS or
// EUC-JP). False, with the reason shown, when it cannot be read.
bool ReadSqlInput(const std::string& file, std::string& sjisText);

// Connects a saved session by its number (sessionText), or a session made
// from a descriptor (UTF-8 on the command line). nullptr, with the failure
// shown, when the session is not saved or cannot connect. A saved session's
// list is never written back.
std::unique_ptr<cAdoSessions> ConnectSession(bool saved, const std::string& sessionText,
                                             const std::string& descriptor);

}  // namespace tolvane::cli

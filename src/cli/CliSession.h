#pragma once
// What the command-line commands that work on a database share: reading the
// query text, choosing the session (--session N or --descriptor TEXT) and
// connecting it.
#include <memory>
#include <string>
#include <vector>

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

struct SessionChoice {
  bool haveSession = false;
  bool haveDescriptor = false;
  std::string sessionText;  // as given
  std::string descriptor;   // UTF-8, as given
};

// Takes "--session N" or "--descriptor TEXT" at args[i] (advancing i past
// the value). False when args[i] is neither; a missing value sets `problem`.
bool TakeSessionOption(const std::vector<std::string>& args, size_t& i, SessionChoice& choice,
                       std::string& problem);

// Empty when exactly one of the two was given with a usable value, else the
// usage problem.
std::string CheckSessionChoice(const SessionChoice& choice);

// A session list whose active session is the chosen one, not connected.
// A saved session's list leaves section "Connect" untouched. nullptr (the
// reason shown) when no saved session has the number.
std::unique_ptr<cAdoSessions> OpenSessions(const SessionChoice& choice);

}  // namespace tolvane::cli

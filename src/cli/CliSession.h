#pragma once
// The session a database command of tolvane-cli works on: a saved one
// (--session N) or one made from a connection descriptor (--descriptor TEXT).
#include <memory>
#include <string>

#include "data/cAdoSessions.h"

namespace tolvane::cli {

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

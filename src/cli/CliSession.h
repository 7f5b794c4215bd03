#pragma once
// What the command-line commands that work on a database share: reading the
// query text, and the options that choose a session (--session N or
// --descriptor TEXT, with --password-file FILE) and open it. run, save,
// tables and columns take them the same way.
#include <memory>
#include <string>

#include "data/cAdo.h"
#include "data/cAdoSessions.h"

namespace tolvane::cli {

// Reads FILE, or standard input when file is empty, up to the first zero
// byte, and gives it as UTF-8 (the code is guessed as the editor guesses).
// False, with the reason shown, when it cannot be read.
bool ReadSqlInput(const std::string& file, std::string& text);

// The usage lines of the session options, for a command's usage text.
inline constexpr const char* kSessionUsage =
    "(--session N | --descriptor TEXT) [--password-file FILE]";

class SessionOptions {
 public:
  // Takes args[i] and its value when args[i] is a session option, leaving i
  // on the value; false when it is none. A missing value is kept as the
  // usage problem.
  bool Take(int argc, char** args, int& i);
  // Once every argument is taken: the usage problem, empty when the options
  // name exactly one session.
  std::string UsageProblem() const;

  // Makes the descriptor's fields final, before anything is read or opened.
  // A password given in the descriptor is overwritten with "x" in the
  // process's arguments (args as given to Take), which ps shows, and a
  // warning says so; an empty one is taken from --password-file (its first
  // line) or else $TOLVANE_PASSWORD. A field holding "," is refused, and ";"
  // too when `recorded` (the descriptor goes into the history, whose records
  // end at ";"). False, the reason shown, when the file cannot be read or a
  // field is refused. Nothing to do for a saved session.
  bool Settle(char** args, bool recorded);

  // The session list whose active session is the chosen one: saved session
  // N alone (the list leaves section "Connect" untouched and reconnects no
  // other session), or one made from the descriptor. Connected when
  // `connect`, a missing SQLite database file handled as `missing`. nullptr,
  // the reason shown, when no saved session has the number or it cannot
  // connect.
  std::unique_ptr<cAdoSessions> Open(bool connect,
                                     MissingDatabase missing = MissingDatabase::Refuse) const;

 private:
  std::string problem_;
  bool haveSession_ = false;
  bool haveDescriptor_ = false;
  bool havePasswordFile_ = false;
  std::string sessionText_;
  int descriptorArg_ = -1;  // the descriptor's place in the arguments
  std::string descriptor_;  // as given, then settled
  std::string passwordFile_;
};

}  // namespace tolvane::cli

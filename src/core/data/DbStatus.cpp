/*
 * Maps a caught exception to a DbStatus by its dynamic type, testing for a cancel before testing
 * for a database error.
 */
#include "data/DbStatus.h"

namespace tolvane {

DbStatus DbStatus::Of(const std::exception& e) {
  if (dynamic_cast<const ECancelled*>(&e)) return Cancel(e.what());
  if (const auto* db = dynamic_cast<const EDbError*>(&e)) {
    const std::string& state = db->SqlState();
    if (state == "HYT00" || state == "HYT01") return Timeout(e.what(), state);
    return Failure(e.what(), state);
  }
  return Failure(e.what());
}

}  // namespace tolvane

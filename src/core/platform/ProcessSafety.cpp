#include "platform/ProcessSafety.h"

#include <sys/prctl.h>

namespace tolvane {

void KeepOutOfCoreDumps() {
  // The passwords come in with tolvane.ini, read at start, and stay until the
  // end: the whole life of the process is covered, never only parts of it.
  // Children (the office) get their own setting back when they exec.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace tolvane

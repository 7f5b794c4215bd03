#pragma once
// Keeping the passwords this process holds to itself.

namespace tolvane {

// Marks the process not dumpable for its whole life: a crash leaves no core
// file with the passwords of tolvane.ini, the history or the connections in
// it, and other processes of the same user can neither attach a debugger to
// it nor read its memory through /proc. The programs call it first thing.
void KeepOutOfCoreDumps();

}  // namespace tolvane

#include "CalcSpreadsheet.h"

// The entry the program finds when it loads this module at run time.
extern "C" __attribute__((visibility("default"))) tolvane::ISpreadsheet* tolvane_calc_create() {
  return new tolvane::CalcSpreadsheet();
}

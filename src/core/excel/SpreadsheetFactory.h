#pragma once
// Where the spreadsheet link gets its application from. The program loads
// the LibreOffice Calc connection at run time, so that it starts and works
// where LibreOffice is missing: only the link then reports what it needs.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "excel/ISpreadsheet.h"

namespace tolvane {

using SpreadsheetFactory = std::function<std::unique_ptr<ISpreadsheet>()>;

// Installs the factory the link uses and returns the one it replaces; an
// empty one restores the default, which loads the Calc connection module.
SpreadsheetFactory SetSpreadsheetFactory(SpreadsheetFactory factory);
std::unique_ptr<ISpreadsheet> CreateSpreadsheet();

// The Calc connection: the module "libtolvane_calc.so" named by
// TOLVANE_CALC_MODULE, or else the first of CalcModuleCandidates that
// exists. When it cannot be loaded (LibreOffice's libraries missing), an
// application whose Start reports the application missing.
std::unique_ptr<ISpreadsheet> LoadCalcSpreadsheet();

// Where the module is looked for: beside the program (the build tree), then
// in lib/tolvane beside the program's bin folder (an installed tree).
std::vector<std::string> CalcModuleCandidates(const std::string& programDir);

// The private settings folder of the office the link starts: "calc-profile"
// in the program's folder.
std::string SpreadsheetProfileDir();

// No display to show the office on, or TOLVANE_OFFICE_HEADLESS set: the
// office runs headless.
bool SpreadsheetHeadless();

}  // namespace tolvane

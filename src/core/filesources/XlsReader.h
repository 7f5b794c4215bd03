#pragma once
// Excel 97 to 2003 workbooks (.xls), read with libfreexl. Every sheet is a
// table named "<sheet name>$"; dates and times come as the workbook shows
// them ("YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS", "HH:MM:SS").
#include <string>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

std::vector<SourceTable> ReadXlsFile(const std::string& pathUtf8);

}  // namespace tolvane

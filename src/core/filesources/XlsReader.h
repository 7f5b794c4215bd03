#pragma once
// Excel 5.0/95 (BIFF5) and 97-2003 (BIFF8) workbooks (.xls). The compound
// document is opened with libgsf; the workbook stream's records are read in
// one pass. Every worksheet is a table named "<sheet name>$" (chart, macro
// and dialog sheets are not tables); a formula cell holds its cached result;
// dates and times come as the workbook shows them ("YYYY-MM-DD",
// "YYYY-MM-DD HH:MM:SS", "HH:MM:SS", elapsed times as "255:10:10").
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

// Each worksheet to `sink` as it is read, a large one in parts of 65,536
// rows (SheetGrid::Build).
void ReadXlsFile(const std::string& pathUtf8, LoadProgress* progress, const TableSink& sink);
// The tables (and parts) from the bytes of a file; `pathUtf8` names it in errors.
std::vector<SourceTable> ReadXls(std::string_view bytes, const std::string& pathUtf8);

}  // namespace tolvane

#pragma once
// Excel 2007 and later workbooks (.xlsx): the zip archive read with libzip,
// its XML parts streamed through libxml2's reader without holding a whole
// part in memory. Every sheet is a table named "<sheet name>$". Shared and
// inline strings, numbers, booleans, formula results and dates (numbers
// whose number format is a date or time format) are read; the used range of
// the sheet is the table, its first row the field names. A sheet goes on in
// parts of 65,536 rows, as SheetGrid::Build gives them.
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

// Each sheet's parts to `sink` as the sheet is read.
void ReadXlsxFile(const std::string& pathUtf8, LoadProgress* progress, const TableSink& sink);
// The parts of every sheet from the bytes of a file; `pathUtf8` names it in errors.
std::vector<SourceTable> ReadXlsx(std::string_view bytes, const std::string& pathUtf8);

}  // namespace tolvane

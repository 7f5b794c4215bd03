#pragma once
// Excel 2007 and later workbooks (.xlsx): the zip archive read with libzip,
// its XML parts streamed through libxml2's reader without holding a whole
// part in memory. Every sheet is a table named "<sheet name>$". Shared and
// inline strings, numbers, booleans, formula results and dates (numbers
// whose number format is a date or time format) are read; the used range of
// the sheet is the table, its first row the field names.
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

std::vector<SourceTable> ReadXlsx(std::string_view bytes, const std::string& pathUtf8);
std::vector<SourceTable> ReadXlsxFile(const std::string& pathUtf8, LoadProgress* progress = nullptr);

}  // namespace tolvane

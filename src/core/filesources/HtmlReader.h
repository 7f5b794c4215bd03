#pragma once
// The tables of an HTML page, read with libxml2's HTML parser (which copes
// with the broken markup of real pages). Every <table> is a table, in
// document order, named by its <caption> text or else "Table1", "Table2",
// ...; a table inside a cell is a table of its own and not part of the
// cell's text. The first row gives the field names; cell text is the
// visible text with white space collapsed; a cell spanning n columns gives
// its value to each of them. The parser builds no tree: each table's cells
// are held packed (SheetGrid) until the table ends, and then passed on.
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

std::vector<SourceTable> ReadHtml(std::string_view bytes, const std::string& pathUtf8);
// The file read a piece at a time; each table (in parts, as SheetGrid::Build
// gives them) to `sink` as the parse passes it.
void ReadHtmlFile(const std::string& pathUtf8, LoadProgress* progress, const TableSink& sink);

}  // namespace tolvane

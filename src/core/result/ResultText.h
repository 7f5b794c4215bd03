#pragma once
// The result window's texts: the copy with field names, the comma-separated
// save text and its file, and the statement as program-code lines.
#include <string>
#include <string_view>

#include "result/GridStore.h"

namespace tolvane {

class RecordSet;

// Puts the field names of the selected columns, one CR, and the selected
// block on the clipboard (cells joined by TAB, rows by CR, nothing after the
// last row). The selection looks unchanged afterwards.
void CopySelectionWithFieldNames(GridStore& grid);

// What a copy of the selected block puts on the clipboard, with the line of
// field names first when asked, made without touching the selection (so on
// another thread while the window only reads the store). `progress` counts
// the rows and stops with ECancelled once cancelled.
std::string SelectionCopyText(const GridStore& grid, bool withFieldNames,
                              TaskProgress* progress = nullptr);

// One field of the save text: as it is, or in double quotes with its inner
// quotes doubled when it holds a comma, a double quote, a CR, a LF or a TAB
// (which then stays a TAB inside the quotes). Values are UTF-8: no byte of
// a multi-byte character is one of these bytes.
std::string CsvField(std::string_view value);

// The header row and every data row without the row-number column: fields
// joined by ",", rows by CR alone, nothing after the last row. Selects that
// block, as reading it through the grid functions does.
std::string GetCsvText(GridStore& grid);
// The same text without touching the selection; `progress` counts the rows.
std::string CsvText(const GridStore& grid, TaskProgress* progress = nullptr);

// The save text of a query result as a result window shows it: field names
// in row 0, the values below, NULLs as nullText. The set is left empty.
// `misfits`, when given, receives MisfitCountForSave of the save type.
std::string GetCsvText(RecordSet& set, const std::string& nullText, int saveType = 1,
                       size_t* misfits = nullptr);

// What the result window's status line adds when values hold characters
// Shift-JIS cannot hold (n > 0): "（Shift-JIS で表せない文字を含む値 n 件）".
std::string MisfitStatusText(size_t n);
// The notice after a save text was written with the geta mark for n values.
std::string MisfitSaveNotice(size_t n, int saveType = 1);
// How many values of the save text (header row and data, without the
// row-number column) hold characters the save type's encoding cannot hold.
size_t MisfitCountForSave(const GridStore& grid, int saveType);

// Writes the save text atomically in the save type's encoding: Shift-JIS
// (1), EUC-JP (2) or UTF-8 (3), each character the encoding cannot hold as
// the geta mark. A failure is shown and gives false.
bool WriteResultText(const std::string& path, const std::string& text, int saveType);

// The save of a grid: its save text (as GetCsvText) in the save type's
// encoding, made in pieces and written at once, atomically. `progress`
// counts the rows; a cancel before the file is replaced throws ECancelled
// and leaves the old file as it was. Failures throw EError. Reads the store
// only.
void SaveCsvFile(const GridStore& grid, const std::string& path, int saveType,
                 TaskProgress* progress = nullptr);

// The statement as program-code lines joined by LF: each line (trimmed,
// blank lines dropped) becomes
//   [variable " = " variable] " " merge " " siege line [" "] siege period
// with the space before the closing siege only when siege is not empty and
// closeSpace is on.
std::string MakeSqlCode(std::string_view sql, const std::string& variable, const std::string& merge,
                        const std::string& period, const std::string& siege, bool closeSpace);

// Every byte of value 0 to 32 goes from both ends.
std::string_view TrimControl(std::string_view text);

}  // namespace tolvane

#pragma once
// CSV files: the first line gives the field names, fields are separated by
// commas and may be quoted with double quotes (a doubled quote inside stands
// for one; line breaks inside quotes belong to the field). A file that starts
// with the UTF-8 byte-order mark is UTF-8; any other is Shift-JIS or EUC-JP,
// guessed as the editor guesses. Empty fields are NULL.
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

// Reads the bytes of one file; `pathUtf8` names it in errors.
SourceTable ReadCsv(std::string_view bytes, const std::string& tableName,
                    const std::string& pathUtf8);

// The ".csv" and ".txt" files of a folder, in name order, each one table
// named "<name>#<ext>" (for example "sales#csv").
std::vector<SourceTable> ReadCsvFolder(const std::string& folderUtf8);

// The files ReadCsvFolder reads, full paths, in name order.
std::vector<std::string> CsvFolderFiles(const std::string& folderUtf8);

// Reads a whole file into `out`; EError naming the file on failure.
void ReadWholeFile(const std::string& pathUtf8, std::string& out);

}  // namespace tolvane

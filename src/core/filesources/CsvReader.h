#pragma once
// CSV files: the first line gives the field names, fields are separated by
// commas and may be quoted with double quotes (a doubled quote inside stands
// for one; line breaks inside quotes belong to the field). A file that starts
// with the UTF-8 byte-order mark is UTF-8; any other is Shift-JIS or EUC-JP,
// guessed as the editor guesses. Empty fields are NULL.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

// Reads the bytes of one file; `pathUtf8` names it in errors. A column of
// whole numbers that fit 64 bits is Integer; a column where any number would
// change as a double keeps every value as text; the header keeps its blanks.
SourceTable ReadCsv(std::string_view bytes, const std::string& tableName,
                    const std::string& pathUtf8, LoadProgress* progress = nullptr);

// ReadCsv for a large file: the table goes to `sink` in parts of at most
// `partRows` rows, so that only one part's cells are held. Every part has the
// field names and the kinds of each column over the whole file
// (SourceTable::columnKinds); each after the first is marked `continues`.
void ReadCsvParts(std::string_view bytes, const std::string& tableName, const std::string& pathUtf8,
                  LoadProgress* progress, const std::function<void(SourceTable&&)>& sink,
                  size_t partRows = 65536);

// ReadCsvParts for a file, read piece by piece in three passes (its code,
// its columns' kinds, its rows), so that neither the file nor the table is
// held whole: only a piece of text and one part's cells. A file with NUL
// bytes is refused as no text at the piece that holds it. `pieceBytes`: how
// much is read at a time.
void ReadCsvFileParts(const std::string& pathUtf8, const std::string& tableName, LoadProgress* progress,
                      const TableSink& sink, size_t partRows = 65536, size_t pieceBytes = size_t{1} << 20);

// The ".csv" and ".txt" files of a folder, in name order, each one table
// named "<name>#<ext>" (for example "sales#csv"), to `sink` in parts as
// ReadCsvFileParts reads it.
void ReadCsvFolder(const std::string& folderUtf8, LoadProgress* progress,
                   const std::function<void(SourceTable&&)>& sink);
std::vector<SourceTable> ReadCsvFolder(const std::string& folderUtf8);

// The files ReadCsvFolder reads, full paths, in name order.
std::vector<std::string> CsvFolderFiles(const std::string& folderUtf8);

// The code of a text file, found in one pass over its bytes piece by piece:
// a byte-order mark, pure ASCII or well-formed UTF-8 make it UTF-8 (used as
// it is); anything else is Shift-JIS or EUC-JP, guessed from its opening as
// the editor guesses. `textOnly`: a NUL byte refuses the file as no text at
// the piece that holds it. Progress: the first tenth of the file's bytes.
struct TextFileCode {
  enum Code { Utf8, ShiftJis, EucJp };
  bool bom = false;
  Code code = Utf8;
  std::string opening;  // the first 4 KiB of the file
};
TextFileCode GuessFileCode(const std::string& pathUtf8, LoadProgress* progress, bool textOnly,
                           size_t pieceBytes = size_t{1} << 20);

// Reads a whole file into `out`; EError naming the file on failure.
// `textOnly`: a NUL byte refuses the file at the piece that holds it.
void ReadWholeFile(const std::string& pathUtf8, std::string& out, LoadProgress* progress = nullptr,
                   bool textOnly = false);

}  // namespace tolvane

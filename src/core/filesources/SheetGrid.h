#pragma once
// Cells of a sheet as a reader meets them (in any order, sparse), turned into
// a table over the sheet's used range: the first used row gives the field
// names, empty cells are NULL.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

class SheetGrid {
 public:
  // `kind` names the table in errors: "シート" for a sheet, "表" for an HTML table.
  explicit SheetGrid(const char* kind = "シート") : kind_(kind) {}
  void Add(uint32_t row, uint32_t col, CellKind kind, std::string_view text);
  // Makes the used range reach `row` and `col` without a value there (an
  // HTML table's empty cells count toward its width and rows).
  void Reach(uint32_t row, uint32_t col);
  // The table to `sink` in parts of at most `partRows` rows, as the CSV
  // reader passes a large file on: every part has the field names and the
  // kinds of each column over the whole sheet, and each after the first is
  // marked `continues`. Cells given in row order are let go as their rows
  // are passed on, so the grid and the parts stored from it are not held in
  // full at once; the grid is empty afterwards. `pathUtf8` names the file in
  // the error raised for an absurd used range.
  void Build(const std::string& tableName, const std::string& pathUtf8,
             const std::function<void(SourceTable&&)>& sink, size_t partRows = 65536);
  // The whole table at once.
  SourceTable Build(const std::string& tableName, const std::string& pathUtf8);
  // The number of cells of the used range, and of cells with a value.
  uint64_t Area() const;
  uint64_t Cells() const { return cells_; }

 private:
  struct Cell {
    uint32_t row;
    uint32_t col;
    CellKind kind;
    std::string_view text;
  };
  class Reader;
  // Calls `visit` for every cell of the grid in row and column order, the
  // last one written where a position was written twice. `release` lets go
  // of each piece of the grid once it has been visited.
  template <typename Fn>
  void VisitCells(bool release, Fn&& visit);

  // Cells are packed one after another into pieces of about a megabyte: a
  // tag (kind, whether the row or the column jumps, whether the value is a
  // whole number), the row's step and the column where they jump, then the
  // value as a varint when it is a whole number written plainly ("120",
  // "-7"), else its length and its text. A sheet of numbers takes about five
  // bytes a cell.
  const char* kind_;
  std::vector<std::string> pieces_;
  uint64_t cells_ = 0;
  uint32_t lastRow_ = 0;
  int64_t lastCol_ = -1;
  bool ordered_ = true;  // every cell after the one before in row order
  bool reached_ = false;  // the used range set by a value or by Reach
  // The used range: first and last row and column with a value.
  uint32_t r0_ = UINT32_MAX, r1_ = 0, c0_ = UINT32_MAX, c1_ = 0;
};

// Bounds the empty cells the sheets of one workbook may add up to: at most
// a million, or else no more than 16 for each cell with a value, so that a
// small file with a few far-apart cells cannot make huge tables.
class EmptyCellBudget {
 public:
  // Raises EError naming the file and sheet when `grid` goes past the bound.
  void Check(const SheetGrid& grid, const std::string& tableName, const std::string& pathUtf8);

 private:
  uint64_t empty_ = 0, cells_ = 0;
};

// An Excel date serial number as "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or,
// below 1, "HH:MM:SS". `date1904` for workbooks counting from 1904.
std::string ExcelDateText(double serial, bool date1904);

// For an elapsed-time format ("[h]:mm:ss", "[mm]:ss", "[ss]"): its unit,
// 'h', 'm' or 's'; 0 for any other format.
char ElapsedUnit(int numFmtId, std::string_view formatCode);
// A serial number as an elapsed time in whole `unit`s: 10.632 in hours is
// "255:10:10", in minutes "15310:10", in seconds "918610".
std::string ElapsedText(double serial, char unit);

// True when an Excel number format shows a date or a time.
bool IsDateFormat(int numFmtId, std::string_view formatCode);

}  // namespace tolvane

#pragma once
// Cells of a sheet as a reader meets them (in any order, sparse), turned into
// a table over the sheet's used range: the first used row gives the field
// names, empty cells are NULL.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "filesources/SourceTable.h"

namespace tolvane {

class SheetGrid {
 public:
  void Add(uint32_t row, uint32_t col, CellKind kind, std::string_view text);
  // `pathUtf8` names the file in the error raised for an absurd used range.
  SourceTable Build(const std::string& tableName, const std::string& pathUtf8) const;
  // The number of cells of the used range, and of cells with a value.
  uint64_t Area() const;
  size_t Cells() const { return cells_.size(); }

 private:
  // The used range: first and last row and column with a value.
  void Range(uint32_t& r0, uint32_t& r1, uint32_t& c0, uint32_t& c1) const;
  // 16 bytes a cell: a cell's text ends where the next one's begins.
  struct Cell {
    uint32_t row;
    uint16_t col;  // a sheet has at most 16,384 columns
    CellKind kind;
    uint64_t begin;
  };
  std::vector<Cell> cells_;
  std::string text_;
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

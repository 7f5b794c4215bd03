#pragma once
// A table read from a data file (a sheet, a CSV file, an HTML table), before
// it goes into a database: field names and the cells row by row, all texts
// UTF-8 and kept end to end in one arena. Readers raise EError (CP932) that
// names the file and what is wrong with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

enum class CellKind : uint8_t { Null, Text, Number, Date };

class SourceTable {
 public:
  std::string name;                 // UTF-8, as the table is reached in SQL
  std::vector<std::string> fields;  // UTF-8 field names, unique, never empty

  size_t Columns() const { return fields.size(); }
  size_t Rows() const { return fields.empty() ? 0 : kinds_.size() / fields.size(); }
  CellKind Kind(size_t row, size_t col) const { return kinds_[row * Columns() + col]; }
  std::string_view Text(size_t row, size_t col) const {
    const size_t i = row * Columns() + col;
    const uint64_t b = i ? ends_[i - 1] : 0;
    return std::string_view(text_).substr(b, ends_[i] - b);
  }

  // Filling: cells row by row, Columns() cells per row.
  void Add(CellKind kind, std::string_view text) {
    if (kind != CellKind::Null) text_.append(text);
    ends_.push_back(text_.size());
    kinds_.push_back(kind);
  }
  void Reserve(size_t cells, size_t bytes) {
    ends_.reserve(cells);
    kinds_.reserve(cells);
    text_.reserve(bytes);
  }

 private:
  std::string text_;
  std::vector<uint64_t> ends_;
  std::vector<CellKind> kinds_;
};

// Makes header texts usable as field names: an empty one becomes "F" and its
// 1-based column number; a name met before gets "_" and its column number.
std::vector<std::string> FieldNames(std::vector<std::string> header);

// True for a decimal number as a data file writes one ("12", "-3.5",
// "1e3"); "0123" is not one (leading zeros mark a code, kept as text).
bool LooksLikeNumber(std::string_view text);

// Collapses runs of white space to one blank and trims both ends.
std::string CollapseSpace(std::string_view text);

// "ファイル <path> <what>" as an error (`what` starts with its particle:
// "は壊れています。", "を開けません。"), converted to CP932.
[[noreturn]] void FileError(const std::string& pathUtf8, const std::string& whatUtf8);

}  // namespace tolvane

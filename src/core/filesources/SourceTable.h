#pragma once
// A table read from a data file (a sheet, a CSV file, an HTML table), before
// it goes into a database: field names and the cells row by row, all texts
// UTF-8 and kept end to end in one arena. Readers raise EError that
// names the file and what is wrong with it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

// Integer: a whole number that fits 64 bits, exact.
enum class CellKind : uint8_t { Null, Text, Number, Date, Integer };

// What the cells of one column hold, which decides its declared type.
struct ColumnKinds {
  bool any = false;      // some cell is not NULL
  bool number = true;    // every cell is NULL or a number
  bool integer = true;   // no number has a fraction or exponent
  bool date = true;      // every cell is NULL or a date
  void Add(CellKind kind) {
    switch (kind) {
      case CellKind::Null: break;
      case CellKind::Integer: any = true; date = false; break;
      case CellKind::Number: any = true; date = integer = false; break;
      case CellKind::Date: any = true; number = false; break;
      case CellKind::Text: any = true; number = date = false; break;
    }
  }
};

class SourceTable {
 public:
  std::string name;                 // UTF-8, as the table is reached in SQL
  std::vector<std::string> fields;  // UTF-8 field names, unique, never empty
  // A reader that passes a large table on in parts sets these: the kinds of
  // each column over the whole table (empty: the cells held tell), and
  // whether this part continues rows passed before.
  std::vector<ColumnKinds> columnKinds;
  bool continues = false;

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
  void SetKind(size_t row, size_t col, CellKind kind) { kinds_[row * Columns() + col] = kind; }
  // Drops the cells after the first `rows` rows.
  void Truncate(size_t rows) {
    const size_t cells = rows * Columns();
    if (cells >= kinds_.size()) return;
    text_.resize(cells ? ends_[cells - 1] : 0);
    ends_.resize(cells);
    kinds_.resize(cells);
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

// Where a reader passes its tables (or the parts of a large one) as it reads.
using TableSink = std::function<void(SourceTable&&)>;

// How far a load has come, read by another thread (a status bar), and how it
// is told to stop. Readers call At with their position in the current file
// every few thousand records; At raises ECancelled once `cancel` is set.
struct LoadProgress {
  std::atomic<uint64_t> done{0};   // bytes read, of all files so far
  std::atomic<uint64_t> total{0};  // bytes of all files, 0 when unknown
  std::atomic<uint64_t> rows{0};   // records or rows read so far
  std::atomic<bool> cancel{false};
  uint64_t base = 0;  // bytes of the files read before the current one
  uint64_t rowBase = 0;

  void At(uint64_t bytesOfFile, uint64_t rowsOfFile);
  // Moves the bases past a file of `bytes` with `rows` rows.
  void FileDone(uint64_t bytes, uint64_t rows);
};

// Makes header texts usable as field names: an empty one becomes "F" and its
// 1-based column number; a name met before gets "_" and its column number.
// White space is collapsed unless `keepBlanks` (a CSV header keeps its own).
std::vector<std::string> FieldNames(std::vector<std::string> header, bool keepBlanks = false);

// True for a decimal number as a data file writes one ("12", "-3.5",
// "1e3"); "0123" is not one (leading zeros mark a code, kept as text).
bool LooksLikeNumber(std::string_view text);

// True for a number (as LooksLikeNumber) without fraction or exponent that
// fits a signed 64-bit integer.
bool FitsInt64(std::string_view number);

// True when a number (as LooksLikeNumber) keeps its value as a double: at
// most 15 significant digits and within the range of normal doubles.
bool ExactAsDouble(std::string_view number);


// Collapses runs of white space to one blank and trims both ends.
std::string CollapseSpace(std::string_view text);

// "ファイル <path> <what>" as an error (`what` starts with its particle:
// "は壊れています。", "を開けません。").
[[noreturn]] void FileError(const std::string& pathUtf8, const std::string& whatUtf8);

}  // namespace tolvane

#pragma once
// The result of a query, fetched whole on open (or passed on in batches to a
// RowSink): field names and every value, kept compactly (one byte arena per column with offsets and a null bitmap,
// no heap string per cell). Values and field names are UTF-8.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/TextColumn.h"

namespace tolvane {

// What a NULL reads as where DispNull asks that NULLs be shown.
inline constexpr std::string_view kNullText = "<NULL>";

class RecordSet;

// Takes the rows of a set as they are fetched, a batch at a time, for a
// front end that writes them out and keeps none (the command line): the set
// then holds one batch at most, whatever the size of the result.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The set holds the batch as rows 0 .. RowCount() - 1; they are dropped
  // when this returns.
  virtual void TakeRows(const RecordSet& batch) = 0;
};

class RecordSet {
 public:
  // --- filling (used by the data access layer) ---
  void Reset(std::vector<std::string> fieldNames);
  // The same from a driver's names (invalid UTF-8 bytes become U+FFFD).
  void ResetUtf8(const std::vector<std::string>& utf8Names);
  // Appends one value to column `col` of the row being built; every column
  // gets exactly one value per row, in order.
  void AppendValue(size_t col, std::string_view value) { columns_[col].Append(value); }
  void AppendNull(size_t col) { columns_[col].AppendNull(); }
  // Appends a value from a driver (invalid UTF-8 bytes become U+FFFD).
  void AppendUtf8Value(size_t col, std::string_view utf8) { columns_[col].AppendUtf8(utf8); }
  // Appends a binary value in the one form binary values take on every
  // route: "0x" and two upper-case hexadecimal digits a byte ("0x00FF10").
  void AppendBinaryValue(size_t col, std::string_view bytes);
  void EndRow() {
    if (++rows_ == batchRows_) PassBatch();
  }
  // Hands every `batchRows` rows to `sink` as they are fetched; the rows
  // still held when the fetch ends are the set's rows as usual.
  void StreamTo(RowSink* sink, size_t batchRows = 4096) {
    sink_ = sink;
    batchRows_ = sink ? batchRows : 0;
  }
  // For a statement that gave no result set (no fields): the rows it
  // affected as the driver counts them.
  void SetRowsAffected(long long rows) { rowsAffected_ = rows; }
  void SetActive(bool active) { active_ = active; }
  void Close();

  // --- reading ---
  bool Active() const { return active_; }
  // Every row fetched, those handed to a sink included.
  int RecordCount() const { return static_cast<int>(passed_ + rows_); }
  // The rows held.
  size_t RowCount() const { return rows_; }
  int FieldCount() const { return static_cast<int>(names_.size()); }
  long long RowsAffected() const { return rowsAffected_; }
  const std::string& FieldName(int field) const { return names_[static_cast<size_t>(field)]; }
  bool IsNull(size_t row, size_t field) const { return columns_[field].IsNull(row); }
  std::string_view Value(size_t row, size_t field) const { return columns_[field].Get(row); }
  // How many values hold characters Shift-JIS cannot hold.
  size_t MisfitCount() const;

  // A cursor over the rows, as a data set offers it.
  void First() { cursor_ = 0; }
  void Last() { cursor_ = rows_ ? rows_ - 1 : 0; }
  void Next() {
    if (cursor_ < rows_) ++cursor_;
  }
  bool Eof() const { return cursor_ >= rows_; }
  bool IsNull(int field) const { return IsNull(cursor_, static_cast<size_t>(field)); }
  std::string AsString(int field) const {
    return std::string(Value(cursor_, static_cast<size_t>(field)));
  }

  // Hands the columns over (the set is left empty): for a window that takes
  // the values without copying them.
  std::vector<TextColumn> TakeColumns();

  // Bytes held beyond the text itself (offsets, bitmaps, names).
  size_t OverheadBytes() const;
  size_t TextBytes() const;

 private:
  void PassBatch();

  std::vector<std::string> names_;
  std::vector<TextColumn> columns_;
  size_t rows_ = 0;
  RowSink* sink_ = nullptr;
  size_t batchRows_ = 0;  // 0: every row is kept
  size_t passed_ = 0;     // rows handed to the sink
  size_t cursor_ = 0;
  long long rowsAffected_ = -1;
  bool active_ = false;
};

}  // namespace tolvane

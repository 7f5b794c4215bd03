/*
 * Fills and drains the column store of a query result. Reset sets the field names and empties
 * everything, the Append calls and EndRow add rows, and PassBatch hands each full batch to the
 * sink and clears the columns while counting the rows passed on.
 */
#include "data/RecordSet.h"

#include "platform/Encoding.h"

namespace tolvane {

void RecordSet::ResetUtf8(const std::vector<std::string>& utf8Names) {
  std::vector<std::string> names;
  names.reserve(utf8Names.size());
  for (const auto& n : utf8Names) names.push_back(ValidUtf8(n));
  Reset(std::move(names));
}

void RecordSet::Reset(std::vector<std::string> fieldNames) {
  names_ = std::move(fieldNames);
  columns_.clear();
  // One empty column per name, so every column index below the name count is valid for appends.
  columns_.resize(names_.size());
  rows_ = 0;
  passed_ = 0;
  cursor_ = 0;
  rowsAffected_ = -1;
  active_ = false;
}

void RecordSet::Close() { Reset({}); }

void RecordSet::AppendBinaryValue(size_t col, std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 + bytes.size() * 2);
  text += "0x";
  for (unsigned char b : bytes) {
    // High nibble, then low: byte 0x1F appends "1F".
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  columns_[col].Append(text);
}

void RecordSet::PassBatch() {
  sink_->TakeRows(*this);
  // passed_ lets RecordCount keep counting rows already handed on.
  passed_ += rows_;
  rows_ = 0;
  for (auto& c : columns_) c.Clear();
}

std::vector<TextColumn> RecordSet::TakeColumns() {
  std::vector<TextColumn> out = std::move(columns_);
  columns_.clear();
  return out;
}

size_t RecordSet::OverheadBytes() const {
  size_t total = sizeof(*this) + columns_.capacity() * sizeof(TextColumn);
  for (const auto& n : names_) total += n.capacity();
  for (const auto& c : columns_) total += c.OverheadBytes();
  return total;
}

size_t RecordSet::MisfitCount() const {
  size_t n = 0;
  for (const auto& c : columns_) n += c.MisfitCount();
  return n;
}

size_t RecordSet::TextBytes() const {
  size_t total = 0;
  for (const auto& c : columns_) total += c.TextBytes();
  return total;
}

}  // namespace tolvane

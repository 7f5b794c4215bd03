#pragma once
// One column of UTF-8 texts kept end to end in a single byte arena, with the
// end offset of each value and a null bitmap: no heap object per value. The
// column counts the values that hold characters Shift-JIS cannot hold, which
// the Shift-JIS outputs report.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

class TextColumn {
 public:
  TextColumn() = default;
  TextColumn(TextColumn&&) noexcept = default;
  TextColumn& operator=(TextColumn&&) noexcept = default;

  void Append(std::string_view value) {
    text_.Append(value);
    NextRow(false);
  }
  void AppendNull() { NextRow(true); }
  // Appends a value from outside (a driver, a file): invalid UTF-8 bytes
  // become U+FFFD, and the value is counted when Shift-JIS cannot hold it.
  void AppendUtf8(std::string_view utf8);

  // Empties the column and keeps its room, for the next batch of rows.
  void Clear() {
    text_.Clear();
    ends_.Clear();
    nulls_.clear();
    misfits_ = 0;
  }

  size_t Size() const { return ends_.size() / sizeof(uint64_t); }
  bool IsNull(size_t row) const { return (nulls_[row >> 6] >> (row & 63)) & 1u; }
  std::string_view Get(size_t row) const {
    uint64_t b = row ? End(row - 1) : 0;
    return std::string_view(text_.data() + b, End(row) - b);
  }
  size_t Length(size_t row) const { return End(row) - (row ? End(row - 1) : 0); }

  // How many values hold characters Shift-JIS cannot hold (of those that
  // came through AppendUtf8).
  size_t MisfitCount() const { return misfits_; }

  size_t OverheadBytes() const {
    return ends_.capacity() + nulls_.capacity() * sizeof(uint64_t) + (text_.capacity() - text_.size());
  }
  size_t TextBytes() const { return text_.size(); }

 private:
  // Grown with realloc, which moves large blocks by remapping pages instead
  // of copying them.
  class Arena {
   public:
    Arena() = default;
    Arena(Arena&& o) noexcept : data_(o.data_), size_(o.size_), cap_(o.cap_), ready_(o.ready_) {
      o.data_ = nullptr;
      o.size_ = o.cap_ = o.ready_ = 0;
    }
    Arena& operator=(Arena&& o) noexcept;
    Arena(const Arena&) = delete;
    Arena& operator=(const Arena&) = delete;
    ~Arena();
    char* Reserve(size_t n) {
      if (ready_ - size_ < n) Prepare(n);
      return data_ + size_;
    }
    void Commit(size_t n) { size_ += n; }
    void Clear() { size_ = 0; }
    void Append(std::string_view v) {
      if (v.empty()) return;
      std::memcpy(Reserve(v.size()), v.data(), v.size());
      size_ += v.size();
    }
    const char* data() const { return data_; }
    size_t size() const { return size_; }
    size_t capacity() const { return cap_; }

   private:
    // Makes room for n more bytes: grows the block, and maps the pages of a
    // large one in ahead of the writes.
    void Prepare(size_t n);
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t cap_ = 0;
    size_t ready_ = 0;  // bytes from the start that may be written (<= cap_)
  };

  void NextRow(bool null) {
    size_t row = Size();
    if ((row & 63) == 0) nulls_.push_back(0);
    if (null) nulls_.back() |= uint64_t{1} << (row & 63);
    const uint64_t end = text_.size();
    std::memcpy(ends_.Reserve(sizeof end), &end, sizeof end);
    ends_.Commit(sizeof end);
  }
  uint64_t End(size_t row) const {
    uint64_t e;
    std::memcpy(&e, ends_.data() + row * sizeof e, sizeof e);
    return e;
  }

  Arena text_;
  // End offset of each row's value, as uint64_t; grown like the text (a
  // vector would copy it, and touch twice the memory, at every doubling).
  Arena ends_;
  std::vector<uint64_t> nulls_;  // one bit per row
  size_t misfits_ = 0;
};

}  // namespace tolvane

#pragma once
// One column of texts kept end to end in a single byte arena, with the end
// offset of each value and a null bitmap: no heap object per value.
//
// A value that came as UTF-8 and holds characters CP932 cannot hold is kept
// twice: its CP932 form (each such character as the geta mark) in the arena,
// and its original UTF-8 text in a side list of (row, text) in row order.
// Only such values are in the list; a column without them pays one empty
// vector.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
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
  // Converts a UTF-8 value to CP932 straight into the arena; keeps the
  // original when some character has no CP932 form.
  void AppendUtf8(std::string_view utf8);
  // A CP932 value with its original UTF-8 text (for a value copied from
  // another column).
  void AppendWithOriginal(std::string_view cp932, std::string_view utf8) {
    originals_.emplace_back(Size(), std::string(utf8));
    Append(cp932);
  }

  size_t Size() const { return ends_.size() / sizeof(uint64_t); }
  bool IsNull(size_t row) const { return (nulls_[row >> 6] >> (row & 63)) & 1u; }
  std::string_view Get(size_t row) const {
    uint64_t b = row ? End(row - 1) : 0;
    return std::string_view(text_.data() + b, End(row) - b);
  }
  size_t Length(size_t row) const { return End(row) - (row ? End(row - 1) : 0); }

  // The original UTF-8 text of a value whose CP932 form lost characters, or
  // nullptr for every other value.
  const std::string* Original(size_t row) const {
    return originals_.empty() ? nullptr : FindOriginal(row);
  }
  // How many values hold characters CP932 cannot hold.
  size_t OriginalCount() const { return originals_.size(); }
  // Those values: (row, original UTF-8 text), by row.
  const std::vector<std::pair<size_t, std::string>>& Originals() const { return originals_; }

  size_t OverheadBytes() const {
    size_t originals = originals_.capacity() * sizeof(originals_[0]);
    for (const auto& o : originals_) originals += o.second.capacity();
    return ends_.capacity() + nulls_.capacity() * sizeof(uint64_t) +
           (text_.capacity() - text_.size()) + originals;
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

  const std::string* FindOriginal(size_t row) const;

  Arena text_;
  // End offset of each row's value, as uint64_t; grown like the text (a
  // vector would copy it, and touch twice the memory, at every doubling).
  Arena ends_;
  std::vector<uint64_t> nulls_;  // one bit per row
  std::vector<std::pair<size_t, std::string>> originals_;  // (row, UTF-8), by row
};

}  // namespace tolvane

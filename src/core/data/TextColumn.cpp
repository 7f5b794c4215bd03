#include "data/TextColumn.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/Encoding.h"

namespace tolvane {

TextColumn::Arena& TextColumn::Arena::operator=(Arena&& o) noexcept {
  if (this != &o) {
    std::free(data_);
    data_ = o.data_;
    size_ = o.size_;
    cap_ = o.cap_;
    ready_ = o.ready_;
    o.data_ = nullptr;
    o.size_ = o.cap_ = o.ready_ = 0;
  }
  return *this;
}

TextColumn::Arena::~Arena() { std::free(data_); }

void TextColumn::Arena::Prepare(size_t n) {
  if (cap_ - size_ < n) {
    size_t cap = cap_ ? cap_ : 4096;
    while (cap - size_ < n) cap *= 2;
    char* p = static_cast<char*>(std::realloc(data_, cap));
    if (!p) throw std::bad_alloc();
    data_ = p;
    cap_ = cap;
  }
  // A large arena is filled front to back. Mapping its pages in 1 MiB at a
  // time, one call each, costs far less than a page fault for every 4 KiB
  // (under virtualisation a fault is expensive, and a big result takes tens
  // of thousands of them).
  constexpr size_t kAhead = size_t{1} << 20;
  if (cap_ < 2 * kAhead) {
    ready_ = cap_;
    return;
  }
  const size_t want = std::min(cap_, (size_ + n + kAhead - 1) / kAhead * kAhead);
  const long page = ::sysconf(_SC_PAGESIZE);
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data_) + std::max(ready_, size_) +
                          static_cast<uintptr_t>(page) - 1) & ~static_cast<uintptr_t>(page - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(data_) + want;
#ifdef MADV_POPULATE_WRITE
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
  ready_ = want;
}

void TextColumn::AppendUtf8(std::string_view utf8) {
  // CP932 is never longer than valid UTF-8 it comes from.
  size_t n = Utf8ToCp932Into(utf8, text_.Reserve(utf8.size()), utf8.size());
  if (n >= kLostBit) {
    // Characters CP932 cannot hold: keep the original too. Invalid bytes
    // (each grows into the two-byte mark) need more room.
    if (n == kNoRoom) n = Utf8ToCp932Into(utf8, text_.Reserve(2 * utf8.size()), 2 * utf8.size());
    n &= ~kLostBit;
    originals_.emplace_back(Size(), std::string(utf8));
  }
  text_.Commit(n);
  NextRow(false);
}

const std::string* TextColumn::FindOriginal(size_t row) const {
  auto it = std::lower_bound(originals_.begin(), originals_.end(), row,
                             [](const auto& o, size_t r) { return o.first < r; });
  return it != originals_.end() && it->first == row ? &it->second : nullptr;
}

}  // namespace tolvane

#include "platform/TextColumn.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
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
  // One pass: checked while copied straight into the arena.
  const unsigned flags = utf8.empty() ? 0 : CopyCheckedUtf8(utf8, text_.Reserve(utf8.size()));
  if (flags & kHasCp932Misfit) ++misfits_;
  if (flags & kHasInvalidUtf8) {
    Append(ValidUtf8(utf8));
    return;
  }
  text_.Commit(utf8.size());
  NextRow(false);
}

}  // namespace tolvane

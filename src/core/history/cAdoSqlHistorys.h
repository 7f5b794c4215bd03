#pragma once
// The history of executed statements: unbounded in memory, its newest part
// kept in SQLHistory.Dat between runs.
//
// File format: records oldest first, each the SQL text, "@", the connection
// descriptor (five fields joined by commas) and ";". An "@" character inside
// the SQL is written doubled ("@@") so that it is read back whole; the byte
// 0x40 that ends a double-byte character (as in "　" 81 40) is part of that
// character and never doubled nor taken for a separator. Files without "@"
// characters in their statements read exactly as the plain format says.
//
// The file is shared by every running copy of the program: loading and
// saving hold a lock on it, and saving reads it again and keeps what others
// have added since, then appends this process's own records and applies the
// limit. A file that exists but cannot be read, or that another user owns
// or others may write, is reported and never replaced.
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "data/DataSourceTypes.h"

namespace tolvane {

// One record, as read back from the list.
struct cAdoSqlHistory {
  int no = 0;
  std::string sql;
  Descriptor descriptor;
};

class cAdoSqlHistorys {
 public:
  // Reads the HistoryNum setting once, as the limit applied on save.
  cAdoSqlHistorys();
  explicit cAdoSqlHistorys(int limit) : limit_(limit) {}
  ~cAdoSqlHistorys() { Clear(); }

  void Add(const std::string& sql, const std::string& descriptor);
  void Clear();
  bool Prev();
  bool Next();
  std::string GetCurrentSql() const;

  // Adds the records of the file; a missing file adds none and is no
  // failure. False (shown) when the file is there and cannot be read.
  bool LoadFromFile(const std::string& path);
  bool SaveToFile(const std::string& path) const;

  int GetCount() const { return static_cast<int>(records_.size()); }
  // The record at a position (its number is the position).
  cAdoSqlHistory At(int i) const;
  int GetLimit() const { return limit_; }

  // The text SaveToFile writes when the file holds nothing of others.
  std::string FileText() const;

  // Bytes the list holds (records, texts, descriptors): for measurements.
  size_t MemoryBytes() const;

 private:
  // 16 bytes a record: the statement is a slice of one shared text, the
  // descriptor an index into the distinct descriptors.
  struct Rec {
    uint64_t offset;
    uint32_t length;
    uint32_t descriptor;  // high bit: added in this process
  };
  static constexpr uint32_t kOwn = 0x80000000u;

  void Append(std::string_view sql, std::string_view descriptor, bool own);
  uint32_t DescriptorIndex(std::string_view raw);
  // Adds the records of a file's text (already Shift-JIS).
  void ParseText(std::string_view all);
  std::string_view SqlOf(const Rec& r) const { return {text_.data() + r.offset, r.length}; }
  const std::string& DescriptorOf(const Rec& r) const {
    return joined_[r.descriptor & ~kOwn];
  }

  std::vector<Rec> records_;
  std::string text_;
  std::map<std::string, uint32_t, std::less<>> descriptorIndex_;  // raw text -> index
  std::deque<std::string> joined_;  // the distinct descriptors, joined as parsed
  std::string lastRaw_;
  uint32_t lastIndex_ = 0;
  long current_ = -1;
  int limit_;
};

// Path of SQLHistory.Dat beside the executable (or in $TOLVANE_HOME).
std::string HistoryFileName();

}  // namespace tolvane

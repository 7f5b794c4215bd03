#pragma once
// Fills an in-memory SQLite database from a data file: an Excel workbook
// (.xls or .xlsx, told apart by their first bytes), a folder of CSV files or
// an HTML page. Remembers what it read so that a change on disk is noticed.
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace tolvane {

enum class FileSourceKind { Excel, Csv, Html };

class FileSourceLoader {
 public:
  explicit FileSourceLoader(FileSourceKind kind) : kind_(kind) {}

  // Reads the file (or folder) and creates its tables in `db`; EError that
  // names the file on failure.
  void Load(sqlite3* db, const std::string& pathUtf8);
  // True when a file read by the last Load changed, went away or (for a
  // folder) a CSV file came or went.
  bool Changed(const std::string& pathUtf8) const;

  FileSourceKind Kind() const { return kind_; }

 private:
  struct Stamp {
    std::string path;
    int64_t mtimeNs = 0;
    int64_t size = 0;
    uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::vector<Stamp> Stamps(const std::string& pathUtf8) const;

  FileSourceKind kind_;
  std::vector<Stamp> stamps_;
};

}  // namespace tolvane

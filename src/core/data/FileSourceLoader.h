#pragma once
// Fills an in-memory SQLite database from a data file: an Excel workbook
// (.xls or .xlsx, told apart by their first bytes), a folder of CSV files or
// an HTML page. Remembers what it read so that a change on disk is noticed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace tolvane {

struct LoadProgress;

enum class FileSourceKind { Excel, Csv, Html };

class FileSourceLoader {
 public:
  explicit FileSourceLoader(FileSourceKind kind);
  ~FileSourceLoader();

  // Reads the file (or folder) and creates its tables in `db`; EError that
  // names the file on failure.
  void Load(sqlite3* db, const std::string& pathUtf8);
  // True when a file read by the last Load changed, went away or (for a
  // folder) a CSV file came or went.
  bool Changed(const std::string& pathUtf8) const;

  FileSourceKind Kind() const { return kind_; }
  // The progress of this loader's loads; setting its `cancel` stops a load
  // (with ECancelled) from any thread.
  LoadProgress& Progress() { return *progress_; }

  // The load running now in this process, for a status bar: nothing when
  // none runs.
  struct Status {
    bool active = false;
    double seconds = 0;   // since it started
    uint64_t rows = 0;    // rows (or records) read
    int percent = -1;     // of the input, -1 when unknown
  };
  static Status Current();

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
  // Held apart so that users of this header need not see the readers'.
  std::unique_ptr<LoadProgress> progress_;
};

}  // namespace tolvane

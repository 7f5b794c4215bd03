#pragma once
// Fills an in-memory SQLite database from a data file: an Excel workbook
// (.xls or .xlsx, told apart by their first bytes), a folder of CSV files or
// an HTML page. Remembers what it read so that a change on disk is noticed.
// The readers are in the module of the file data sources
// (data/RouteModules.h), loaded when the first loader is made.
#include <cstdint>
#include <memory>
#include <string>

struct sqlite3;

namespace tolvane {

enum class FileSourceKind { Excel, Csv, Html };

// The module's side of a loader.
class IFileSourceReader {
 public:
  virtual ~IFileSourceReader() = default;
  virtual void Load(sqlite3* db, const std::string& pathUtf8) = 0;
  virtual bool Changed(const std::string& pathUtf8) const = 0;
  // While set, a load stops with ECancelled; callable from any thread.
  virtual void SetCancel(bool cancel) = 0;
};

class FileSourceLoader {
 public:
  // EError when the module of the file data sources cannot be loaded.
  explicit FileSourceLoader(FileSourceKind kind);
  ~FileSourceLoader();
  FileSourceLoader(const FileSourceLoader&) = delete;
  FileSourceLoader& operator=(const FileSourceLoader&) = delete;

  // Reads the file (or folder) and creates its tables in `db`; EError that
  // names the file on failure.
  void Load(sqlite3* db, const std::string& pathUtf8) { reader_->Load(db, pathUtf8); }
  // True when a file read by the last Load changed, went away or (for a
  // folder) a CSV file came or went.
  bool Changed(const std::string& pathUtf8) const { return reader_->Changed(pathUtf8); }

  FileSourceKind Kind() const { return kind_; }
  // Stops this loader's loads (with ECancelled) from any thread while set.
  void SetCancel(bool cancel) { reader_->SetCancel(cancel); }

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
  FileSourceKind kind_;
  std::unique_ptr<IFileSourceReader> reader_;
};

}  // namespace tolvane

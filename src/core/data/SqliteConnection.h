#pragma once
// A connection through the SQLite library linked into the program: a
// database file, or an in-memory database filled from a data file (a
// workbook, a folder of CSV files, an HTML page) that is read-only and read
// again when the file changes. Values come back as the sqlite3 shell prints
// them.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "data/Connection.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tolvane {

class FileSourceLoader;

class SqliteConnection : public IConnection {
 public:
  // A database file. `createMissing`: a file that does not exist is created
  // (empty) on Open; otherwise Open fails saying that it does not exist.
  explicit SqliteConnection(bool createMissing = false);
  // A data file read into memory by `loader`; read-only.
  explicit SqliteConnection(std::unique_ptr<FileSourceLoader> loader);
  ~SqliteConnection() override;
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  bool Connected() const override { return db_ != nullptr; }
  // `target` is the path of the database or data file.
  void Open(const std::string& target) override;
  void Close() override;
  void Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows = nullptr) override;
  void OpenQuery(const std::string& sql, RecordSet& set) override;
  CatalogTables Tables() override;
  CatalogColumns Columns(const std::string& table) override;
  // sqlite3_interrupt on the statement running; see IConnection.
  void Cancel() override;
  void ResetCancel() override;

  // How long a statement waits for a lock held by another connection.
  static constexpr int kBusyTimeoutMs = 5000;

 private:
  class Running;
  // Runs every statement of `sql` and returns the rows they changed. With
  // `set`, the rows of the last statement that gives rows are fetched into
  // it; without, rows are stepped through and dropped. A cancelled run
  // raises ECancelled.
  long long Run(const std::string& sql, RecordSet* set);
  long long RunStatements(const std::string& sql, RecordSet* set);
  // Steps `stmt` to its end, its rows into `set`; the last step's code.
  int FetchRows(sqlite3_stmt* stmt, int cols, RecordSet& set);
  // Prepares the next statement of [tail, end) and moves tail past it;
  // nullptr for white space or a comment. A change to a data file's tables
  // is refused here.
  sqlite3_stmt* Prepare(const char*& tail, const char* end);
  // Reads the data file again when it changed since it was loaded.
  void Refresh();
  [[noreturn]] void Raise(int rc, const char* what) const;
  [[noreturn]] void RaiseCatalog(const char* call) const;

  bool createMissing_ = false;
  std::unique_ptr<FileSourceLoader> loader_;
  // The loader itself stays where it is while its pointer moves between
  // connections (Refresh), so Cancel reaches it from any thread.
  FileSourceLoader* cancelLoad_ = nullptr;
  std::string path_;  // as given
  sqlite3* db_ = nullptr;
  std::mutex runningMutex_;
  sqlite3* running_ = nullptr;  // the database a statement runs on, for Cancel
  std::atomic<bool> cancel_{false};
  bool refused_ = false;  // set by the authorizer of a data file's database
};

// The catalog type of a declared SQLite column type ("varchar(50)" gives
// VarChar with size 50); exposed for the field list and its tests.
CatalogColumn SqliteColumnType(const std::string& declaredType);

}  // namespace tolvane

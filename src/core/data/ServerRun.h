#pragma once
// What the connections through the servers' own client libraries share: a
// whole text runs at once through `run(RecordSet*)`, which returns the rows
// its commands changed and streams the rows of the last statement that gives
// rows into the set when it is given one; and the mark of a running
// statement that Cancel reads from another thread.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/DataSourceTypes.h"

#include "data/RecordSet.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {

// A client library's keywords and values, in order (a later one wins).
using ConnParams = std::vector<std::pair<std::string, std::string>>;

// host, port, the database (under `databaseKey`), user and password of a
// server descriptor, each only when given.
ConnParams ServerConnParams(const Descriptor& d, const char* databaseKey);

// The error of a connect that the login timeout ended, on either server.
std::string ConnectTimeoutText(int seconds);

// IConnection::Execute over `run`. A command that answered with rows
// (RETURNING, SHOW, CALL) is shown as a query with its rows counted.
template <typename Run>
void ExecuteText(Run run, long long& rowsAffected, RecordSet* rows) {
  if (!rows) {
    rowsAffected = run(nullptr);
    return;
  }
  try {
    rows->Reset({});
    rowsAffected = run(rows);
    if (rows->FieldCount() > 0) rowsAffected = static_cast<long long>(rows->RowCount());
    rows->SetActive(rows->FieldCount() > 0);
  } catch (...) {
    rows->Close();
    throw;
  }
}

// IConnection::OpenQuery over `run`. A text that gave no rows (SELECT ...
// INTO) leaves the set without fields and with the rows changed, for the
// caller to report a command.
template <typename Run>
void OpenQueryText(Run run, RecordSet& set) {
  try {
    set.Reset({});
    const long long rows = run(&set);
    if (set.FieldCount() == 0) set.SetRowsAffected(rows);
    set.SetActive(true);
  } catch (...) {
    set.Close();
    throw;
  }
}

// Calls `mark(true)` under the connection's cancel mutex for its lifetime
// and `mark(false)` at its end; a cancel that came before the statement
// starts stops it here.
template <typename Mark>
class RunningMark {
 public:
  RunningMark(std::mutex& mutex, const std::atomic<bool>& cancel, Mark mark)
      : mutex_(mutex), mark_(mark) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancel) throw ECancelled(std::string("実行を中止しました。"));
    mark_(true);
  }
  ~RunningMark() {
    std::lock_guard<std::mutex> lock(mutex_);
    mark_(false);
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  std::mutex& mutex_;
  Mark mark_;
};

}  // namespace tolvane

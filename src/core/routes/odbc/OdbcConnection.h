#pragma once
// One database connection over the ODBC driver manager. Statements and
// values cross the boundary as UTF-8 through the narrow API (the form that
// round-trips Japanese text and characters outside the BMP on the SQLite,
// PostgreSQL and MariaDB drivers), as the core holds them. Every failure is
// raised as EError carrying the driver manager's and the driver's text.
#include <atomic>
#include <mutex>
#include <string>

#include "data/Catalog.h"
#include "data/Connection.h"
#include "data/RecordSet.h"

namespace tolvane {

class OdbcConnection : public IConnection {
 public:
  OdbcConnection() = default;
  ~OdbcConnection() override;
  OdbcConnection(const OdbcConnection&) = delete;
  OdbcConnection& operator=(const OdbcConnection&) = delete;

  bool Connected() const override { return dbc_ != nullptr; }

  // Opens with an ODBC connection string. No prompt is shown. A
  // positive login timeout bounds the wait for the server, in seconds.
  void Open(const std::string& odbcConnectionString, int loginTimeoutSeconds);
  void Open(const std::string& odbcConnectionString) override { Open(odbcConnectionString, 0); }
  void Close() override;

  // Runs a statement that returns no rows; rowsAffected receives the
  // driver's count (-1 when it reports none). A statement that matches no
  // row is a success with 0 rows. When the statement does give a result set
  // and `rows` is given, the rows are fetched into it (and it is made
  // active); otherwise they are read and dropped.
  //
  // An error that means the connection is gone (SQLSTATE class 08, a server
  // shutdown, a MariaDB "gone away") closes it: Connected() turns false and
  // Open works again.
  void Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows = nullptr) override;

  // Runs a query and fetches its whole result into `set`. A statement that
  // gives no result set leaves `set` without fields and with the rows it
  // affected. Binary values come as "0x" and two upper-case hexadecimal
  // digits a byte, on every driver.
  void OpenQuery(const std::string& sql, RecordSet& set) override;

  // The name of the database the connection is in (for catalog calls), or
  // empty.
  std::string CurrentCatalog() const;

  // The catalog of the data source: its tables (SQLTables, every type, in
  // the driver's order) and the columns of one table (SQLColumns). A table
  // that the catalog does not list raises EError.
  CatalogTables Tables() override;
  CatalogColumns Columns(const std::string& table) override;

  void* Handle() const { return dbc_; }

  // Interrupts the statement running on this connection with SQLCancel;
  // callable from any thread. The statement ends with ECancelled, and so
  // does every statement started until ResetCancel.
  void Cancel() override;
  void ResetCancel() override { cancel_ = false; }

 private:
  friend class RunningStatement;
  void Fetch(const std::string& sql, RecordSet& set);
  void ExecuteImpl(const std::string& sql, long long& rowsAffected, RecordSet* rows);
  // Runs `body`, turning a failure after a cancel into ECancelled.
  template <typename Body>
  void Cancellable(Body body);

  // The text sent for a statement: on a driver that wraps SELECTs in a cursor,
  // everything but a plain query is sent so that it is not wrapped.
  std::string SentText(const std::string& sql, bool query) const;

  void* dbc_ = nullptr;  // SQLHDBC
  bool declareFetch_ = false;
  std::mutex runningMutex_;
  void* running_ = nullptr;  // the statement handle being run, for Cancel
  std::atomic<bool> cancel_{false};
};

// One value of the current row read whole as text (UTF-8, as the driver
// gives it); false for NULL.
bool OdbcGetText(void* stmt, unsigned short column, std::string& value);

// The diagnostic records of a handle, joined by line feeds, each ending in
// its SQLSTATE; `firstState` receives the state of the first record.
std::string OdbcDiagnostics(short handleType, void* handle, std::string* firstState = nullptr);

}  // namespace tolvane

#pragma once
// One database connection together with the descriptor it was made from:
// connect and disconnect, run a query into a caller's record set, run a
// command, remember the last statement and how long it took. Every outcome
// comes back as a value (DbStatus); nothing here shows a failure.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/Connection.h"
#include "data/DataSourceTypes.h"
#include "data/DbStatus.h"
#include "data/RecordSet.h"

namespace tolvane {

// What Connect does when the database file of a SQLite session does not
// exist: ask the installed question, refuse (the connection test), or create
// it (as the sqlite3 shell does).
enum class MissingDatabase { Ask, Refuse, Create };

// The question asked for MissingDatabase::Ask, given the file's path;
// true creates the file. Without one, Ask refuses. The window asks the user.
// Installing one returns the one it replaces.
using CreateDatabaseQuestion = std::function<bool(const std::string& path)>;
CreateDatabaseQuestion SetCreateDatabaseQuestion(CreateDatabaseQuestion question);

// Opens a connection of the kind a type is reached by: the SQLite library
// for SQLite, an in-memory SQLite database read from the file for the
// workbooks, CSV folders and HTML pages, libpq for PostgreSQL, MariaDB
// Connector/C for MySQL, the ODBC driver manager for the rest; all but the
// SQLite library through the route modules (data/RouteModules.h). nullptr
// when the user declined to create a missing database; a failure (a route
// module missing included) raises EError. With `stop`, another thread may
// stop the open: a connect that the program polls (PostgreSQL, MySQL) and
// the load of a data file end at once with ECancelled; the SQLite library
// and the ODBC driver manager run to their end (a login timeout bounds a
// server's).
class ConnectionStop;
std::unique_ptr<IConnection> OpenConnectionFor(SourceCode code, const std::string& typeName,
                                               const Descriptor& fields, MissingDatabase missing,
                                               ConnectionStop* stop = nullptr);

// What a connect opens, settled on the caller's thread (cAdo::PrepareConnect):
// `missing` is Create or Refuse, never Ask.
struct ConnectRequest {
  SourceCode code = SourceCode::None;
  std::string typeName;
  Descriptor fields;
  MissingDatabase missing = MissingDatabase::Refuse;
};
// Opens what a request says, on any thread; stoppable as OpenConnectionFor.
std::unique_ptr<IConnection> OpenRequested(const ConnectRequest& request, ConnectionStop* stop);

// The connection string shown for a descriptor: libpq's conninfo for
// PostgreSQL, the MySQL settings as "key=value;" pairs (both with the
// password as "****"), BuildConnectionString's for every other type.
std::string ShownConnectionString(SourceCode code, const Descriptor& fields);

// The call that opens a connection of the type, for messages: the ODBC
// driver manager's "SQLDriverConnect", the SQLite library's
// "sqlite3_open_v2", libpq's "PQconnectStartParams" or Connector/C's
// "mysql_real_connect"; empty for a file source, which no library opens
// (its reader's error names the file).
const char* OpenCallOf(SourceCode code);

class cAdo {
 public:
  explicit cAdo(const std::string& descriptor);
  virtual ~cAdo();
  cAdo(const cAdo&) = delete;
  cAdo& operator=(const cAdo&) = delete;

  // A user who declines to create a missing database file gives a cancel
  // without a message.
  DbStatus Connect(MissingDatabase missing = MissingDatabase::Ask);
  // Connect in three steps, for a window that opens on a thread of its own:
  // PrepareConnect on the window's thread (asks about a missing database
  // file now; nothing when the user declined), OpenRequested on any thread,
  // Adopt on the window's thread. Until Adopt nothing of this cAdo changes
  // but the shown connection string, so an open that is given up leaves it
  // as it was. Prepare raises EError as Connect reports it.
  std::optional<ConnectRequest> PrepareConnect(MissingDatabase missing);
  void Adopt(std::unique_ptr<IConnection> connection);
  DbStatus Disconnect();
  bool IsConnected() const { return connection_ && connection_->Connected(); }

  StatementRun OpenQuery(const std::string& sql, RecordSet& dataSet);
  // A command that answers with a result set fills `rows` when given (see
  // OdbcConnection::Execute). `rowsAffected` is written only on success.
  StatementRun ExecuteCommand(const std::string& sql, int& rowsAffected, RecordSet* rows = nullptr);

  // Interrupts the running statement from any thread (the one entry point
  // for every kind of connection); the statement comes back cancelled.
  // ResetCancel before the next statement that should run.
  void Cancel() {
    if (connection_) connection_->Cancel();
  }
  void ResetCancel() {
    if (connection_) connection_->ResetCancel();
  }

  const std::string& GetLastSql() const { return lastSql_; }
  double GetElapsed() const { return elapsed_; }

  std::string GetDescriptor() const { return fields_.Join(); }
  const Descriptor& GetFields() const { return fields_; }
  SourceCode GetTypeCode() const { return typeCode_; }
  const std::string& GetTypeName() const { return typeName_; }
  const std::string& GetDataSource() const { return fields_.dataSource; }
  const std::string& GetUserId() const { return fields_.userId; }
  const std::string& GetPassword() const { return fields_.password; }
  // The connection string of the latest connect, in its shown form.
  const std::string& GetConnectionString() const { return connectionString_; }
  // The open connection, for the catalog; nullptr before the first connect.
  IConnection* GetConnection() { return connection_.get(); }

 private:
  // Runs one statement, timing only the run itself.
  template <typename Run>
  StatementRun Timed(const std::string& sql, Run run);

  std::unique_ptr<IConnection> connection_;
  SourceCode typeCode_ = SourceCode::None;
  std::string typeName_;
  Descriptor fields_;
  std::string lastSql_;
  double elapsed_ = 0;
  std::string connectionString_;
};

}  // namespace tolvane

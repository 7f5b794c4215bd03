#pragma once
// A connection to a PostgreSQL server through libpq. Statements go as
// written (the simple query protocol: no parameter markers, several
// statements in one text); rows stream in single-row mode straight into the
// record set, each value the server's own text as psql prints it. Every
// failure is raised as EError with the server's message and its SQLSTATE.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/Connection.h"
#include "data/DataSourceTypes.h"
#include "data/ServerRun.h"

struct pg_conn;
struct pg_result;
struct pg_cancel;

namespace tolvane {

// libpq's keywords and values for a descriptor: host, port and dbname from
// the data source "host[:port]@database", user and password, client_encoding
// UTF8, and whatever conninfo pairs the extended properties hold (sslmode,
// sslrootcert, ...). A malformed extended properties text raises EError.
ConnParams PgConnectParams(const Descriptor& d);

// The conninfo text of the parameters ("host=db port=5432 ..."), values
// quoted where libpq needs it, the password shown as "****".
std::string PgShownConnectionString(const ConnParams& params);

class PgConnection : public IConnection {
 public:
  PgConnection() = default;
  ~PgConnection() override;
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  bool Connected() const override { return conn_ != nullptr; }
  // Connects; a positive timeout bounds the whole connect (every address,
  // the TLS and the authentication exchange), in seconds. Cancel from
  // another thread stops it within 50 ms with ECancelled.
  void Open(const ConnParams& params, int loginTimeoutSeconds);
  // `target` is a libpq conninfo text.
  void Open(const std::string& target) override;
  void Close() override;
  void Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows = nullptr) override;
  void OpenQuery(const std::string& sql, RecordSet& set) override;
  // From pg_catalog: the tables, views and the rest of the relations a user
  // reaches, and the columns of one by their type OID and modifier.
  CatalogTables Tables() override;
  CatalogColumns Columns(const std::string& table) override;
  // Asks the server to cancel the running statement (PQcancel on a
  // connection of its own); see IConnection.
  void Cancel() override;
  void ResetCancel() override { cancel_ = false; }

 private:
  // Sends `sql` and reads every result it gives. With `set`, the rows of
  // the last statement that gives rows stream into it. The rows the
  // commands changed.
  long long Run(const std::string& sql, RecordSet* set);
  // The next result, waiting for the server; a cancel that the server does
  // not answer drops the connection after a while.
  pg_result* NextResult();
  // Closes a connection found broken, so that it shows as closed.
  void DropIfBroken();
  [[noreturn]] void RaiseConnection(const std::string& fallback);
  // A catalog query with text parameters; the rows as texts.
  std::vector<std::vector<std::string>> CatalogQuery(const char* call, const char* sql,
                                                     const std::vector<std::string>& params);

  pg_conn* conn_ = nullptr;
  std::mutex cancelMutex_;
  pg_cancel* cancelHandle_ = nullptr;  // for Cancel, while a statement runs
  bool running_ = false;
  std::atomic<bool> cancel_{false};
  std::atomic<long long> cancelledAtMs_{0};  // steady clock, for NextResult
};

// The field list's type, size, digits and scale of a PostgreSQL column from
// its type OID and modifier (atttypmod, -1 for none).
CatalogColumn PgColumnType(unsigned typeOid, int typmod);

}  // namespace tolvane

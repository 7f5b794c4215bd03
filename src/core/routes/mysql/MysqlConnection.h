#pragma once
// A connection to a MySQL or MariaDB server through MariaDB Connector/C.
// Statements go as written (several in one text; no parameter markers);
// rows stream with mysql_use_result straight into the record set, each value
// the server's own text as the mariadb client prints it with --batch --raw.
// Every failure is raised as EError with the server's message and SQLSTATE.
#include <atomic>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/Connection.h"
#include "data/DataSourceTypes.h"
#include "data/ServerRun.h"

struct st_mysql;

namespace tolvane {

// The connection's settings for a descriptor: host, port, database, user,
// password from the fields, then the TLS options the extended properties
// give as "key=value" pairs separated by ";" (ssl, ssl-ca, ssl-capath,
// ssl-cert, ssl-key, ssl-cipher, ssl-crl, ssl-crlpath,
// ssl-verify-server-cert, tls-version; the library's own meanings: "ssl"
// asks for TLS where the server offers it, "ssl-verify-server-cert"
// requires it). An unknown key raises EError.
ConnParams MysqlConnectParams(const Descriptor& d);

// The settings as "key=value" pairs joined by ";", the password as "****".
std::string MysqlShownConnectionString(const ConnParams& params);

class MysqlConnection : public IConnection {
 public:
  MysqlConnection() = default;
  ~MysqlConnection() override;
  MysqlConnection(const MysqlConnection&) = delete;
  MysqlConnection& operator=(const MysqlConnection&) = delete;

  bool Connected() const override { return mysql_ != nullptr; }
  // Connects; a positive timeout bounds the whole connect (TCP, TLS and the
  // handshake), in seconds. Cancel from another thread stops it within
  // 50 ms with ECancelled.
  void Open(const ConnParams& params, int loginTimeoutSeconds);
  // `target` is the shown form: "key=value" pairs separated by ";".
  void Open(const std::string& target) override;
  void Close() override;
  void Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows = nullptr) override;
  void OpenQuery(const std::string& sql, RecordSet& set) override;
  // From information_schema: the tables and views of the current database;
  // the columns of one by the types the server describes them with.
  CatalogTables Tables() override;
  CatalogColumns Columns(const std::string& table) override;
  // KILL QUERY on a connection of its own; see IConnection.
  void Cancel() override;
  void ResetCancel() override { cancel_ = false; }

 private:
  // Runs every statement of `sql`; with `set`, the rows of the last one that
  // gives rows stream into it. The rows the commands changed.
  long long Run(const std::string& sql, RecordSet* set);
  // The current error as shown: the server's text and SQLSTATE. An error
  // that means the connection is gone closes it.
  std::string TakeError(std::string* state = nullptr);
  [[noreturn]] void RaiseCatalog(const char* call, const std::string& text);

  st_mysql* mysql_ = nullptr;
  ConnParams params_;  // for the cancel's own connection
  int loginTimeout_ = 0;
  std::mutex cancelMutex_;
  unsigned long runningThread_ = 0;  // the server's id of this session while a statement runs
  std::atomic<bool> cancel_{false};
};

// The field list's type, size, digits and scale of a column as the server
// describes it: its field type, length in bytes, decimals, flags, character
// set number and the bytes a character takes at most in that set.
CatalogColumn MysqlColumnType(int fieldType, unsigned long length, unsigned decimals,
                              unsigned flags, unsigned charsetNr, unsigned charMaxLen);

}  // namespace tolvane

#pragma once
// One open link to a database, whatever reaches it: the ODBC driver manager
// or the SQLite library in this process. cAdo and everything above it talk
// to this interface only. Every failure is raised as EError; texts are UTF-8.
#include <string>

#include "data/Catalog.h"
#include "data/RecordSet.h"

namespace tolvane {

class IConnection {
 public:
  virtual ~IConnection() = default;

  virtual bool Connected() const = 0;

  // Opens the connection. `target` is what the kind of connection needs: an
  // ODBC connection string, or the path of a database or data file.
  virtual void Open(const std::string& target) = 0;
  virtual void Close() = 0;

  // Runs a statement run as a command; rowsAffected receives the count (-1
  // when the source reports none). When the statement does give rows and
  // `rows` is given, they are fetched into it and it is made active (a
  // command that answers with rows is shown as a query); otherwise rows are
  // read and dropped.
  virtual void Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows = nullptr) = 0;

  // Runs a query and fetches its whole result into `set`; on failure the set
  // is left closed.
  virtual void OpenQuery(const std::string& sql, RecordSet& set) = 0;

  // The catalog: the tables (and views) of the source, and the columns of one
  // table. An unknown table raises EError.
  virtual CatalogTables Tables() = 0;
  virtual CatalogColumns Columns(const std::string& table) = 0;

  // Interrupts the statement running on this connection; callable from any
  // thread. The statement ends with ECancelled, and so does every statement
  // started until ResetCancel (so a cancel that comes just before a
  // statement starts is not lost).
  virtual void Cancel() = 0;
  virtual void ResetCancel() = 0;
};

}  // namespace tolvane

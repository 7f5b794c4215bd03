#pragma once
// Read access to the schema behind a session: its tables with their types,
// and the columns of one table. The catalog does not share the session's
// connection: it opens one of its own from the session's connection
// settings at its first read, and closes it when it is destroyed. One thread
// reads at a time (a window reads on a thread of its own). Every
// failing read raises EError naming the failed call, with the driver's text.
#include <memory>
#include <string>

#include "data/Catalog.h"
#include "data/DataSourceTypes.h"
#include "data/Connection.h"
#include "data/ConnectionStop.h"
#include "data/cAdo.h"

namespace tolvane {

class cAdox {
 public:
  // Takes the session's connection settings; connects nothing yet, so a
  // source that cannot be reached fails at the first read.
  explicit cAdox(const cAdo& session);
  ~cAdox();
  cAdox(const cAdox&) = delete;
  cAdox& operator=(const cAdox&) = delete;

  CatalogTables GetTables();
  CatalogColumns GetColumns(const CatalogTable& table);
  // Fails for a table name that the catalog does not know.
  CatalogColumns GetColumns(const std::string& tableName);

  // From any thread while another reads: the read (its connect too) stops
  // where the connection can stop (see OpenConnectionFor and
  // IConnection::Cancel) and fails; the catalog is then done with. It may
  // wait on the network, so a window calls it on a thread of its own.
  void Cancel() { stop_.Cancel(); }

  bool IsAttached() const { return connection_ && connection_->Connected(); }
  // Catalogs of this process holding a connection of their own now.
  static int AttachedCount();

 private:
  IConnection& Attach();

  SourceCode typeCode_;
  std::string typeName_;
  Descriptor fields_;
  ConnectionStop stop_;
  std::unique_ptr<IConnection> connection_;
  bool counted_ = false;
};

}  // namespace tolvane

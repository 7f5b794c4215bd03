#include "schema/cAdox.h"

#include "data/OdbcConnectionString.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "settings/Fpath.h"

namespace tolvane {
namespace {
int attached = 0;  // user-interface thread only
}  // namespace

cAdox::cAdox(const cAdo& session)
    : typeCode_(session.GetTypeCode()), typeName_(session.GetTypeName()), fields_(session.GetFields()) {}

cAdox::~cAdox() {
  if (counted_) --attached;
  // The connection closes with its member; a failing close loses nothing.
}

int cAdox::AttachedCount() { return attached; }

OdbcConnection& cAdox::Attach() {
  if (connection_.Connected()) return connection_;
  try {
    connection_.Open(OdbcConnectionStringFor(typeCode_, typeName_, fields_, GetExeDir()));
  } catch (const std::exception& e) {
    throw EError(J("カタログを読めません（SQLDriverConnect）。\n") + e.what());
  }
  if (!counted_) {
    counted_ = true;
    ++attached;
  }
  return connection_;
}

CatalogTables cAdox::GetTables() { return Attach().Tables(); }

CatalogColumns cAdox::GetColumns(const CatalogTable& table) { return Attach().Columns(table.name); }

CatalogColumns cAdox::GetColumns(const std::string& tableName) { return Attach().Columns(tableName); }

}  // namespace tolvane

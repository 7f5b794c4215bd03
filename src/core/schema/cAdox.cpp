#include "schema/cAdox.h"

#include "platform/Encoding.h"
#include "platform/Exceptions.h"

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

IConnection& cAdox::Attach() {
  if (IsAttached()) return *connection_;
  try {
    // The session is connected, so its database exists: a file that went
    // since is an error here, never a new empty database.
    connection_ = OpenConnectionFor(typeCode_, typeName_, fields_, MissingDatabase::Refuse);
  } catch (const std::exception& e) {
    connection_.reset();
    const std::string call = OpenCallOf(typeCode_);
    throw EError(std::string("カタログを読めません") + (call.empty() ? std::string() : "（" + call + "）") +
                 std::string("。\n") + e.what());
  }
  if (!counted_) {
    counted_ = true;
    ++attached;
  }
  return *connection_;
}

CatalogTables cAdox::GetTables() { return Attach().Tables(); }

CatalogColumns cAdox::GetColumns(const CatalogTable& table) { return Attach().Columns(table.name); }

CatalogColumns cAdox::GetColumns(const std::string& tableName) { return Attach().Columns(tableName); }

}  // namespace tolvane

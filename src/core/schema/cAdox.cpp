#include "schema/cAdox.h"

#include <atomic>

#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {
namespace {
std::atomic<int> attached{0};  // catalogs are read on threads of their own
}  // namespace

cAdox::cAdox(const cAdo& session)
    : typeCode_(session.GetTypeCode()), typeName_(session.GetTypeName()), fields_(session.GetFields()) {}

cAdox::~cAdox() {
  if (connection_) stop_.Detach(connection_.get());
  if (counted_) --attached;
  // The connection closes with its member; a failing close loses nothing.
}

int cAdox::AttachedCount() { return attached; }

IConnection& cAdox::Attach() {
  if (IsAttached()) return *connection_;
  if (connection_) {
    stop_.Detach(connection_.get());
    connection_.reset();
  }
  try {
    // The session is connected, so its database exists: a file that went
    // since is an error here, never a new empty database.
    connection_ = OpenConnectionFor(typeCode_, typeName_, fields_, MissingDatabase::Refuse, &stop_);
  } catch (const ECancelled&) {
    connection_.reset();
    throw;
  } catch (const std::exception& e) {
    connection_.reset();
    const std::string call = OpenCallOf(typeCode_);
    throw EError(std::string("カタログを読めません") + (call.empty() ? std::string() : "（" + call + "）") +
                 std::string("。\n") + e.what());
  }
  // A cancel now reaches the catalog's statements.
  stop_.Attach(connection_.get());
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

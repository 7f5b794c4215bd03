// The entry the program finds when it loads the MySQL/MariaDB route.
#include <memory>

#include "data/RouteModules.h"
#include "mysql/MysqlConnection.h"

namespace {

tolvane::IConnection* Open(const tolvane::RouteOpen& how) {
  auto my = std::make_unique<tolvane::MysqlConnection>();
  my->Open(tolvane::MysqlConnectParams(how.fields), how.loginTimeoutSeconds);
  return my.release();
}

std::string Shown(const tolvane::Descriptor& fields) {
  return tolvane::MysqlShownConnectionString(tolvane::MysqlConnectParams(fields));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const tolvane::RouteEntries* tolvane_route_entries() {
  static const tolvane::RouteEntries entries{tolvane::kRouteEntriesVersion, tolvane::RouteModule::Mysql,
                                             Open, Shown, nullptr, nullptr, nullptr};
  return &entries;
}

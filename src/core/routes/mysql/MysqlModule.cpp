// The entry the program finds when it loads the MySQL/MariaDB route.
#include "data/RouteModules.h"
#include "mysql/MysqlConnection.h"

extern "C" __attribute__((visibility("default"))) const tolvane::RouteEntries* tolvane_route_entries() {
  using namespace tolvane;
  return ServerRouteEntries<RouteModule::Mysql, MysqlConnection, MysqlConnectParams, MysqlShownConnectionString>();
}

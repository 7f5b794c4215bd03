// The entry the program finds when it loads the PostgreSQL route.
#include "data/RouteModules.h"
#include "pg/PgConnection.h"

extern "C" __attribute__((visibility("default"))) const tolvane::RouteEntries* tolvane_route_entries() {
  using namespace tolvane;
  return ServerRouteEntries<RouteModule::Postgres, PgConnection, PgConnectParams, PgShownConnectionString>();
}

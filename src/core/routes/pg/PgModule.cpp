// The entry the program finds when it loads the PostgreSQL route.
#include <memory>

#include "data/RouteModules.h"
#include "pg/PgConnection.h"

namespace {

tolvane::IConnection* Open(const tolvane::RouteOpen& how) {
  auto pg = std::make_unique<tolvane::PgConnection>();
  pg->Open(tolvane::PgConnectParams(how.fields), how.loginTimeoutSeconds);
  return pg.release();
}

std::string Shown(const tolvane::Descriptor& fields) {
  return tolvane::PgShownConnectionString(tolvane::PgConnectParams(fields));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const tolvane::RouteEntries* tolvane_route_entries() {
  static const tolvane::RouteEntries entries{tolvane::kRouteEntriesVersion, tolvane::RouteModule::Postgres,
                                             Open, Shown, nullptr, nullptr, nullptr};
  return &entries;
}

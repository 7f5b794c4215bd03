#pragma once
// The routes to PostgreSQL, MySQL/MariaDB, the ODBC driver manager and the
// data files are modules of their own, each loaded the first time a session
// of its kind opens: a program that runs SQLite alone maps none of their
// client libraries (libpq, MariaDB Connector/C, unixODBC, libzip, libxml2,
// libgsf). A module is "libtolvane_<name>.so" in the folder
// $TOLVANE_ROUTE_MODULES names, or else the first of ModuleCandidates that
// exists. Each exports the C function `tolvane_route_entries`, which gives
// its RouteEntries.
#include <memory>
#include <string>

#include "data/Connection.h"
#include "data/ConnectionStop.h"
#include "data/DataSourceTypes.h"
#include "data/FileSourceLoader.h"
#include "data/ServerRun.h"

namespace tolvane {

enum class RouteModule { Postgres, Mysql, Odbc, FileSources };

// What a module is opened for: the descriptor, and for ODBC the connection
// string the driver manager takes; the stop another thread may stop a
// polled connect by (none: nothing).
struct RouteOpen {
  const Descriptor& fields;
  std::string odbcConnectionString;
  int loginTimeoutSeconds = 0;
  ConnectionStop* stop = nullptr;
};

// What a module gives; the entries of other routes are null. Changing this
// structure changes kRouteEntriesVersion, so that a module of another build
// is refused rather than called.
inline constexpr unsigned kRouteEntriesVersion = 1;
struct RouteEntries {
  unsigned version = kRouteEntriesVersion;
  RouteModule route = RouteModule::Postgres;  // the route the module is
  // A connection opened for the descriptor; EError when it cannot be.
  IConnection* (*open)(const RouteOpen& how) = nullptr;
  // The connection string shown for a descriptor, in the client library's
  // own form with the password masked.
  std::string (*shownConnectionString)(const Descriptor& fields) = nullptr;
  // A reader of data files of a kind into an in-memory database, and the
  // load that runs now in this process.
  IFileSourceReader* (*fileSourceReader)(FileSourceKind kind) = nullptr;
  FileSourceLoader::Status (*currentLoad)() = nullptr;
  // The version of the ODBC driver manager, or empty when it does not say.
  std::string (*driverManagerVersion)() = nullptr;
};

// The entries of a route to a server, for its module: a `Connection` opened
// with `Params(fields)` and the login timeout, attached to the stop while it
// opens; the shown string `Shown(Params(fields))`.
template <RouteModule Route, typename Connection, ConnParams (*Params)(const Descriptor&),
          std::string (*Shown)(const ConnParams&)>
const RouteEntries* ServerRouteEntries() {
  static const RouteEntries entries{
      kRouteEntriesVersion, Route,
      [](const RouteOpen& how) -> IConnection* {
        auto connection = std::make_unique<Connection>();
        StopScope scope(how.stop, connection.get());
        connection->Open(Params(how.fields), how.loginTimeoutSeconds);
        return connection.release();
      },
      [](const Descriptor& fields) { return Shown(Params(fields)); }, nullptr, nullptr, nullptr};
  return &entries;
}

// The file name of a module: "libtolvane_pg.so", "libtolvane_mysql.so",
// "libtolvane_odbc.so", "libtolvane_files.so".
const char* RouteModuleFile(RouteModule module);

// The module's entries, loaded on the first call. A module missing or not
// loadable (a client library it needs missing) raises EError naming the
// route, the file and where it was looked for, or the loader's reason; the
// next call tries again.
const RouteEntries& LoadRoute(RouteModule module);

// The module's entries when it is loaded already, else nullptr; never loads.
const RouteEntries* LoadedRoute(RouteModule module);

// The version of the unixODBC driver manager, for the version box: empty
// when the ODBC module cannot be loaded or the driver manager does not say.
std::string OdbcDriverManagerVersion();

}  // namespace tolvane

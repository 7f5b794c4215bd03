// The entry the program finds when it loads the ODBC route.
#include <sql.h>
#include <sqlext.h>

#include <memory>

#include "data/RouteModules.h"
#include "odbc/OdbcConnection.h"

namespace {

tolvane::IConnection* Open(const tolvane::RouteOpen& how) {
  // A server that does not answer is waited for no longer than the login
  // timeout of the settings.
  auto odbc = std::make_unique<tolvane::OdbcConnection>();
  odbc->Open(how.odbcConnectionString, how.loginTimeoutSeconds);
  return odbc.release();
}

std::string DriverManagerVersion() {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  std::string version;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return version;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    SQLCHAR buf[64] = {0};
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DM_VER, buf, sizeof buf, &len)))
      version = reinterpret_cast<const char*>(buf);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return version;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const tolvane::RouteEntries* tolvane_route_entries() {
  static const tolvane::RouteEntries entries{tolvane::kRouteEntriesVersion, tolvane::RouteModule::Odbc,
                                             Open, nullptr, nullptr, nullptr,
                                             DriverManagerVersion};
  return &entries;
}

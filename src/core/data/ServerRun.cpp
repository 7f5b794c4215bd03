/*
 * Builds a server descriptor's client-library connection keywords, adding host, port, database,
 * user and password each only when non-empty, and writes the error text for a connect the login
 * timeout ended.
 */
#include "data/ServerRun.h"

#include "data/OdbcConnectionString.h"

namespace tolvane {

ConnParams ServerConnParams(const Descriptor& d, const char* databaseKey) {
  const ServerAddress a = ServerAddressOf(d, "");
  ConnParams p;
  if (!a.host.empty()) p.emplace_back("host", a.host);
  if (!a.port.empty()) p.emplace_back("port", a.port);
  // The database goes under the caller's keyword, since client libraries name it differently.
  if (!a.database.empty()) p.emplace_back(databaseKey, a.database);
  if (!d.userId.empty()) p.emplace_back("user", d.userId);
  if (!d.password.empty()) p.emplace_back("password", d.password);
  return p;
}

std::string ConnectTimeoutText(int seconds) {
  // The text ends with SQLSTATE HYT00, the ODBC code for an expired timeout.
  return "timeout expired: " + std::string("サーバーが ") + std::to_string(seconds) +
         std::string(" 秒以内に応答しませんでした。") + " (SQLSTATE HYT00)";
}

}  // namespace tolvane

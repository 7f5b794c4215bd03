/*
 * Builds the string handed to the ODBC driver manager from a descriptor and its type code. Driver
 * names come from OdbcDriverName, which checks an environment variable, then the ini file, then a
 * built-in table. Server types cut their data source with SplitServerSource and then SplitHostPort
 * into Server, Port and Database attributes. Attribute values set with Attr pass through
 * OdbcValue, so a semicolon or edge spaces cannot break the attribute list.
 */
#include "data/OdbcConnectionString.h"

#include <cstdlib>

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cSQL.h"

namespace tolvane {
namespace {

struct DriverDefault {
  const char* key;
  const char* name;
};

// Fallback driver names, used only when neither the environment nor the ini section names one; a
// key absent here falls through to the key itself.
constexpr DriverDefault kDefaults[] = {
    {"SQLite", "SQLite3"},         {"PostgreSQL", "PostgreSQL Unicode"},
    {"MySQL", "MariaDB Unicode"},  {"SQLServer", "FreeTDS"},
    {"Access", "MDBTools"},        {"Oracle", "Oracle"},
};

// One attribute, e.g. Attr("UID", "sa") gives "UID=sa;" and a value "a;b" gives "UID={a;b};".
std::string Attr(const char* key, const std::string& value) {
  return std::string(key) + "=" + OdbcValue(value) + ";";
}

std::string Credentials(const Descriptor& d) {
  return Attr("UID", d.userId) + Attr("PWD", d.password);
}

}  // namespace

// Examples: "db:5432" gives db and 5432; "[::1]:5432" gives ::1 and 5432; "::1" has two colons and
// stays whole as the host with the default port; "db:" has nothing after its colon and keeps "db:"
// as the host.
void SplitHostPort(const std::string& text, std::string& host, std::string& port,
                   const char* defaultPort) {
  host = text;
  port.clear();
  if (!text.empty() && text.front() == '[') {
    size_t close = text.find(']');
    if (close != std::string::npos) {
      host = text.substr(1, close - 1);
      if (close + 1 < text.size() && text[close + 1] == ':') port = text.substr(close + 2);
    }
  } else if (size_t colon = text.find(':');
             colon != std::string::npos && text.find(':', colon + 1) == std::string::npos &&
             colon + 1 < text.size()) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  // An empty defaultPort leaves the port empty, which the server lambda below reads as no Port
  // attribute.
  if (port.empty()) port = defaultPort;
}

ServerAddress ServerAddressOf(const Descriptor& d, const char* defaultPort) {
  ServerAddress a;
  std::string server = d.dataSource, left, right;
  // E.g. "srv:1500@sales" gives server "srv:1500" and database "sales"; when nothing splits, the
  // whole text is the server and the database stays empty.
  if (SplitServerSource(d.dataSource, left, right)) {
    server = left;
    a.database = right;
  }
  // A SQL Server instance name ("host\\INSTANCE") finds its own port.
  const bool instance = server.find('\\') != std::string::npos;
  // An instance name gets no default port, so "srv\SQL1" yields no Port attribute rather than
  // 1433.
  SplitHostPort(server, a.host, a.port, instance ? "" : defaultPort);
  return a;
}

// A closing brace inside the braces is doubled: "a;b}" becomes "{a;b}}}".
std::string OdbcValue(const std::string& value) {
  // Only what would end the value or open a braced one needs the braces,
  // which several drivers would otherwise keep literally.
  const bool needs = Trim(value) != value || (!value.empty() && value[0] == '{') ||
                     value.find(';') != std::string::npos;
  if (!needs) return value;
  std::string out = "{";
  for (char c : value) {
    out += c;
    if (c == '}') out += '}';
  }
  return out + "}";
}

std::string OdbcDriverName(const std::string& key) {
  std::string env = "TOLVANE_ODBC_DRIVER_";
  // Upper-cases ASCII letters only, so key "SQLServer" reads TOLVANE_ODBC_DRIVER_SQLSERVER; a
  // variable set to empty counts as unset.
  for (char c : key) env += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  if (const char* v = std::getenv(env.c_str()); v && *v) return std::string(v);
  std::string configured = ReadIniString("Drivers", key);
  if (!configured.empty()) return configured;
  for (const auto& d : kDefaults)
    if (key == d.key) return d.name;
  // An unknown key is used as the driver name as it stands.
  return key;
}

std::string OdbcConnectionStringFor(SourceCode code, const std::string& typeName,
                                    const Descriptor& d, const std::string& exeDir) {
  (void)exeDir;
  // The driver name goes inside fixed braces as given, without OdbcValue.
  auto driver = [](const char* key) { return "DRIVER={" + OdbcDriverName(key) + "};"; };
  // A server data source: "host[:port]@database" (or "host.database").
  auto server = [&](const char* key, const char* defaultPort) {
    const ServerAddress a = ServerAddressOf(d, defaultPort);
    std::string s = driver(key) + Attr("Server", a.host);
    if (!a.port.empty()) s += Attr("Port", a.port);
    if (!a.database.empty()) s += Attr("Database", a.database);
    return s + Credentials(d);
  };

  switch (code) {
    case SourceCode::SQLite:
      return driver("SQLite") + Attr("Database", d.dataSource);
    case SourceCode::PostgreSql:
      // psqlODBC keeps a whole result in memory unless it reads it through a
      // cursor: fetch 10,000 rows at a time.
      return server("PostgreSQL", "") + "UseDeclareFetch=1;Fetch=10000;";
    case SourceCode::MySql:
      return server("MySQL", "") + "CharSet=utf8mb4;";
    case SourceCode::SqlServer:
      // Only SQL Server has a default port (1433); PostgreSQL and MySQL pass an empty default and
      // leave Port out unless the text names one.
      return server("SQLServer", "1433") + "ClientCharset=UTF-8;";
    case SourceCode::Odbc:
      // A DSN type names the data source and credentials only; the driver comes from the DSN's
      // configuration.
      return Attr("DSN", d.dataSource) + Credentials(d);
    case SourceCode::Access97:
    case SourceCode::Access2000:
    case SourceCode::Access2007:
      return driver("Access") + Attr("DBQ", d.dataSource);
    case SourceCode::OracleMicrosoft:
    case SourceCode::OracleOracle:
      return driver("Oracle") + Attr("DBQ", d.dataSource) + Credentials(d);
    case SourceCode::None: {
      // A provider outside the table is taken as the name of an ODBC driver.
      std::string provider = d.provider;
      // A provider written as "{Name}" loses its braces, since the driver attribute adds them
      // back.
      if (provider.size() >= 2 && provider.front() == '{' && provider.back() == '}')
        provider = provider.substr(1, provider.size() - 2);
      std::string s =
          "DRIVER={" + provider + "};" + Attr("Data Source", d.dataSource) + Credentials(d);
      // Blank extended properties are dropped; others are appended as written, with a closing
      // semicolon ensured.
      if (!Trim(d.extendedProperties).empty()) {
        s += d.extendedProperties;
        if (s.back() != ';') s += ';';
      }
      return s;
    }
    // The file types and Outlook have no ODBC form here and fall through to the throw.
    case SourceCode::Excel97:
    case SourceCode::Excel2000:
    case SourceCode::Excel2007:
    case SourceCode::TextCsv:
    case SourceCode::Html:
    case SourceCode::Outlook:
      break;
  }
  // Reached only for the cases that break above; the message names the type by typeName.
  throw EError(std::string("データソースの種類「") + typeName +
               std::string("」への接続には、この環境ではまだ対応していません。"));
}

}  // namespace tolvane

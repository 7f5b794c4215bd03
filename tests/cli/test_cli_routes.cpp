// The routes other than SQLite are modules loaded when a session of their
// kind opens: the built program, with its module folder replaced by one the
// test fills (TOLVANE_ROUTE_MODULES), and the dynamic loader's own account
// of what it mapped (LD_DEBUG).
#include <filesystem>
#include <set>

#include "support/TestSupport.h"

using namespace tolvane;
using test::RunProgram;

namespace {

const std::string kCli = TOLVANE_CLI_PATH;
const std::string kBin = std::filesystem::path(kCli).parent_path().string();

struct Route {
  const char* name;    // as the message names the route
  const char* module;  // its file
  std::string descriptor;
};

class CliRoutes : public test::HomeTest {
 protected:
  // One session of each route; none reaches a server (port 1 refuses).
  std::vector<Route> Routes() const {
    return {{"PostgreSQL", "libtolvane_pg.so", "PostgreSQL OLE DB Provider,127.0.0.1:1@db,u,p,"},
            {"MySQL/MariaDB", "libtolvane_mysql.so", "{MySQL ODBC 5.1 Driver},127.0.0.1:1@db,u,p,"},
            {"ODBC", "libtolvane_odbc.so", "MSDASQL,tolvane-no-such-dsn,,,"},
            {"ファイルのデータソース (Excel, CSV, HTML)", "libtolvane_files.so",
             "Microsoft.Jet.OLEDB.4.0," + home.path() + ",,,Text"}};
  }
  // tolvane-cli run with the modules looked for in `modules` only.
  test::RunResult Run(const std::string& modules, const std::string& descriptor, const std::string& sql) {
    return RunProgram("env", {"TOLVANE_ROUTE_MODULES=" + modules, kCli, "run", "--utf8", "--descriptor",
                              descriptor},
                      sql);
  }
};

TEST_F(CliRoutes, SqliteRunsWithoutAnyModule) {
  test::TempDir empty;
  auto r = Run(empty.path(), "{SQLite3 ODBC Driver}," + home.File("a.db") + ",,,",
               "CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('山田'); SELECT a FROM t;");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("a\n山田\nSELECT a FROM t\n"), std::string::npos) << r.out;
}

// A module missing, not loadable, or one of another route under the
// route's name: the run stops with a message that says which and where.
TEST_F(CliRoutes, AModuleThatCannotServeIsNamedNeverCalled) {
  for (const Route& route : Routes()) {
    SCOPED_TRACE(route.module);
    test::TempDir modules;
    const std::string file = modules.File(route.module);
    const std::string prefix = std::string("tolvane-cli: ") + route.name + " の接続モジュール";

    auto missing = Run(modules.path(), route.descriptor, "SELECT 1;");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find(prefix + " " + route.module + " が見つかりません (探した場所: " + file + ")。"),
              std::string::npos)
        << missing.err;

    test::WriteFile(file, "not a shared object\n");
    auto broken = Run(modules.path(), route.descriptor, "SELECT 1;");
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_NE(broken.err.find(prefix + " " + file + " を読み込めません: "), std::string::npos) << broken.err;

    // Another route's module in its place answers for that route, not this one.
    const bool files = std::string(route.module) == "libtolvane_files.so";
    std::filesystem::copy_file(kBin + (files ? "/libtolvane_odbc.so" : "/libtolvane_files.so"), file,
                               std::filesystem::copy_options::overwrite_existing);
    auto other = Run(modules.path(), route.descriptor, "SELECT 1;");
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find(prefix + " " + file + " は、このプログラムのこの接続のモジュールではありません。"),
              std::string::npos)
        << other.err;
  }
}

// What the dynamic loader maps: a SQLite run none of the modules nor their
// client libraries; a run of another route its own module alone, which
// then answers (the server refuses, the DSN is unknown, the folder is read).
TEST_F(CliRoutes, EachRunMapsTheModuleOfItsOwnRouteAlone) {
  // The file names of the objects the loader mapped ("file=PATH [0]; ..."),
  // those of the list, joined by blanks.
  auto mapped = [&](const std::string& descriptor) {
    auto r = RunProgram("env", {"LD_DEBUG=files", kCli, "run", "--utf8", "--descriptor", descriptor}, "SELECT 1;");
    std::set<std::string> files;
    for (size_t at = 0; (at = r.err.find("file=", at)) != std::string::npos;) {
      at += 5;
      const std::string path = r.err.substr(at, r.err.find(' ', at) - at);
      files.insert(path.substr(path.rfind('/') + 1));
    }
    std::string names;
    for (const char* lib : {"libtolvane_pg.so", "libtolvane_mysql.so", "libtolvane_odbc.so", "libtolvane_files.so",
                            "libpq.so", "libmariadb.so", "libodbc.so", "libzip.so", "libxml2.so", "libgsf-1.so"}) {
      const auto it = files.lower_bound(lib);
      if (it != files.end() && it->rfind(lib, 0) == 0) names += std::string(names.empty() ? "" : " ") + lib;
    }
    return std::make_pair(names, r);
  };
  auto [sqlite, sqliteRun] = mapped("{SQLite3 ODBC Driver}," + home.File("b.db") + ",,,");
  EXPECT_EQ(sqliteRun.exitCode, 0);
  EXPECT_EQ(sqlite, "");

  const char* clients[] = {"libpq.so", "libmariadb.so", "libodbc.so", "libxml2.so"};
  const char* answers[] = {"Connection refused", "Can't connect", "IM002", "1\n"};
  const std::vector<Route> routes = Routes();
  for (size_t i = 0; i < routes.size(); ++i) {
    SCOPED_TRACE(routes[i].module);
    auto [names, r] = mapped(routes[i].descriptor);
    EXPECT_NE(names.find(routes[i].module), std::string::npos) << names;
    EXPECT_NE(names.find(clients[i]), std::string::npos) << names;
    for (const Route& other : routes) {
      if (other.module != routes[i].module) {
        EXPECT_EQ(names.find(other.module), std::string::npos) << names;
      }
    }
    EXPECT_NE((r.err + r.out).find(answers[i]), std::string::npos) << r.err << r.out;
  }
}

}  // namespace

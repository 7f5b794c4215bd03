/*
 * Loads each route's shared module on demand and caches its RouteEntries in one atomic slot per
 * route. LoadRoute reads the slot without the lock first and takes the mutex only to load,
 * checking the slot again so that two racing first calls load the module once. A failed load
 * stores nothing and throws, so the next call tries again; loaded modules are never unloaded.
 */
#include "data/RouteModules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/Exceptions.h"
#include "settings/Fpath.h"

namespace tolvane {
namespace {

constexpr size_t kRoutes = 4;

// Slot of each route in the entries array, whose size is kRoutes.
size_t IndexOf(RouteModule module) {
  switch (module) {
    case RouteModule::Postgres: return 0;
    case RouteModule::Mysql: return 1;
    case RouteModule::Odbc: return 2;
    case RouteModule::FileSources: return 3;
  }
  return 0;
}

// The route as the messages name it.
const char* RouteName(RouteModule module) {
  switch (module) {
    case RouteModule::Postgres: return "PostgreSQL";
    case RouteModule::Mysql: return "MySQL/MariaDB";
    case RouteModule::Odbc: return "ODBC";
    case RouteModule::FileSources: return "ファイルのデータソース (Excel, CSV, HTML)";
  }
  return "";
}

struct Loaded {
  std::mutex mutex;
  // Set once, when the module has loaded; read without the lock after.
  std::array<std::atomic<const RouteEntries*>, kRoutes> entries{};
};

// A function-local static, so the state is built on first use whatever the order of static
// initialization.
Loaded& State() {
  static Loaded state;
  return state;
}

std::vector<std::string> Candidates(RouteModule module) {
  const std::string file = RouteModuleFile(module);
  // The environment folder replaces the search list: only that one path is tried.
  if (const char* dir = std::getenv("TOLVANE_ROUTE_MODULES"); dir && *dir)
    return {std::string(dir) + "/" + file};
  return ModuleCandidates(GetProgramDir(), file);
}

[[noreturn]] void Fail(RouteModule module, const std::string& what) {
  throw EError(std::string(RouteName(module)) + std::string(" の接続モジュール") + what);
}

// Loaded modules stay for the program's lifetime: their connections and
// client libraries keep state (and threads) of their own.
const RouteEntries* Load(RouteModule module) {
  const std::vector<std::string> candidates = Candidates(module);
  for (const std::string& path : candidates) {
    // A module that is there but cannot load (a client library missing) is
    // reported as it is: no other copy is tried.
    if (::access(path.c_str(), F_OK) != 0) continue;
    // RTLD_NOW resolves every symbol at once, so a missing client library fails here rather than
    // at a later call; RTLD_LOCAL keeps the module's symbols out of the global namespace.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* reason = ::dlerror();
      Fail(module, std::string(" ") + path + std::string(" を読み込めません: ") + (reason ? reason : "?"));
    }
    using EntriesFn = const RouteEntries* (*)();
    auto entriesOf = reinterpret_cast<EntriesFn>(::dlsym(handle, "tolvane_route_entries"));
    const RouteEntries* entries = entriesOf ? entriesOf() : nullptr;
    // The version and route checks refuse a module of another build, or one under the wrong file
    // name, before any of its entry pointers is called.
    if (!entries || entries->version != kRouteEntriesVersion || entries->route != module)
      Fail(module, std::string(" ") + path + std::string(" は、このプログラムのこの接続のモジュールではありません。"));
    return entries;
  }
  // Reached when no candidate exists; the message lists every path tried, comma separated.
  std::string where;
  for (const std::string& path : candidates) where += (where.empty() ? "" : ", ") + path;
  Fail(module, std::string(" ") + RouteModuleFile(module) + std::string(" が見つかりません (探した場所: ") + where +
                   ")。");
}

}  // namespace

const char* RouteModuleFile(RouteModule module) {
  switch (module) {
    case RouteModule::Postgres: return "libtolvane_pg.so";
    case RouteModule::Mysql: return "libtolvane_mysql.so";
    case RouteModule::Odbc: return "libtolvane_odbc.so";
    case RouteModule::FileSources: return "libtolvane_files.so";
  }
  return "";
}

const RouteEntries* LoadedRoute(RouteModule module) {
  return State().entries[IndexOf(module)].load(std::memory_order_acquire);
}

const RouteEntries& LoadRoute(RouteModule module) {
  // Fast path without the lock; this acquire load pairs with the release store below.
  if (const RouteEntries* entries = LoadedRoute(module)) return *entries;
  Loaded& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto& slot = state.entries[IndexOf(module)];
  if (const RouteEntries* entries = slot.load(std::memory_order_acquire)) return *entries;
  const RouteEntries* entries = Load(module);
  // Stored only after Load returned checked entries, so readers never see a half-loaded module.
  slot.store(entries, std::memory_order_release);
  return *entries;
}

std::string OdbcDriverManagerVersion() {
  try {
    // Loads the ODBC module if needed; a load failure yields an empty version.
    return LoadRoute(RouteModule::Odbc).driverManagerVersion();
  } catch (const EError&) {
    return {};
  }
}

}  // namespace tolvane

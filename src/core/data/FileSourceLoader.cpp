/*
 * Binds each loader to its kind's reader from the file-sources module, which construction loads if
 * needed; Current never loads the module.
 */
#include "data/FileSourceLoader.h"

#include "data/RouteModules.h"

namespace tolvane {

FileSourceLoader::FileSourceLoader(FileSourceKind kind)
    : kind_(kind), reader_(LoadRoute(RouteModule::FileSources).fileSourceReader(kind)) {}

FileSourceLoader::~FileSourceLoader() = default;

FileSourceLoader::Status FileSourceLoader::Current() {
  // No module loaded, no load running.
  const RouteEntries* files = LoadedRoute(RouteModule::FileSources);
  return files ? files->currentLoad() : Status{};
}

}  // namespace tolvane

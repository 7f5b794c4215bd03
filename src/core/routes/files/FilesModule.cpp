// The entry the program finds when it loads the route of the file data
// sources (workbooks, CSV folders, HTML pages).
#include "data/RouteModules.h"
#include "files/SourceFileLoader.h"

namespace {

tolvane::IFileSourceReader* Reader(tolvane::FileSourceKind kind) { return new tolvane::SourceFileLoader(kind); }

}  // namespace

extern "C" __attribute__((visibility("default"))) const tolvane::RouteEntries* tolvane_route_entries() {
  static const tolvane::RouteEntries entries{tolvane::kRouteEntriesVersion, tolvane::RouteModule::FileSources,
                                             nullptr, nullptr, Reader,
                                             tolvane::SourceFileLoader::Current, nullptr};
  return &entries;
}

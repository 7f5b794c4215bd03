#pragma once
// The module of the file data sources: reads a data file with the readers
// of filesources and stores its tables in an in-memory SQLite database (see
// data/FileSourceLoader.h, the program's side).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/FileSourceLoader.h"

namespace tolvane {

struct LoadProgress;

class SourceFileLoader : public IFileSourceReader {
 public:
  explicit SourceFileLoader(FileSourceKind kind);
  ~SourceFileLoader() override;

  void Load(sqlite3* db, const std::string& pathUtf8) override;
  bool Changed(const std::string& pathUtf8) const override;
  void SetCancel(bool cancel) override;

  // The load running now in this process (one at a time is shown).
  static FileSourceLoader::Status Current();

 private:
  struct Stamp {
    std::string path;
    int64_t mtimeNs = 0;
    int64_t size = 0;
    uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  std::vector<Stamp> Stamps(const std::string& pathUtf8) const;

  FileSourceKind kind_;
  std::vector<Stamp> stamps_;
  // Held apart so that users of this header need not see the readers'.
  std::unique_ptr<LoadProgress> progress_;
};

}  // namespace tolvane

#include "excel/SpreadsheetFactory.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "settings/Fpath.h"

namespace tolvane {
namespace {

// Stands in for the application when its connection cannot be loaded.
class MissingSpreadsheet : public ISpreadsheet {
 public:
  // Every call except Quit and Release throws kMissing with an empty detail, which the link turns
  // into its LibreOffice-required message; Quit and Release do nothing, so closing the link still
  // works.
  void Start(const SpreadsheetStart&) override { Fail(); }
  void SetVisible(bool) override { Fail(); }
  void SetDisplayAlerts(bool) override { Fail(); }
  void AddWorkbook() override { Fail(); }
  void OpenWorkbook(const std::string&) override { Fail(); }
  void SaveCopyAs(const std::string&) override { Fail(); }
  void CloseWorkbook() override { Fail(); }
  void ReleaseWorkbook() override { Fail(); }
  std::vector<std::string> SheetNames() override { Fail(); }
  std::string ActiveSheetName() override { Fail(); }
  std::string AddSheet() override { Fail(); }
  void DeleteSheet(const std::string&) override { Fail(); }
  void RenameSheet(const std::string&, const std::string&) override { Fail(); }
  void ActivateSheet(const std::string&) override { Fail(); }
  void ClearSheet(const std::string&) override { Fail(); }
  void PutValues(const std::string&, const std::string&, const SheetTable&) override { Fail(); }
  void SelectRange(const std::string&, const std::string&) override { Fail(); }
  void Quit() override {}
  void Release() override {}

 private:
  [[noreturn]] static void Fail() { throw ESpreadsheetError(ESpreadsheetError::kMissing, ""); }
};

// Empty until SetSpreadsheetFactory installs one, so CreateSpreadsheet falls back to the module.
SpreadsheetFactory& Factory() {
  static SpreadsheetFactory factory;
  return factory;
}

using CreateFn = ISpreadsheet* (*)();

CreateFn LoadModule() {
  // Loaded once and kept for the program's lifetime: the office connection
  // keeps threads of its own.
  static CreateFn create = []() -> CreateFn {
    // When the variable is set, only that module is tried, and a failed load gives no creator.
    const char* env = std::getenv("TOLVANE_CALC_MODULE");
    if (env && *env) {
      void* handle = ::dlopen(env, RTLD_NOW | RTLD_LOCAL);
      return handle ? reinterpret_cast<CreateFn>(::dlsym(handle, "tolvane_calc_create")) : nullptr;
    }
    for (const std::string& path : CalcModuleCandidates(GetProgramDir())) {
      // A module that is there but cannot load (LibreOffice's libraries
      // missing) means the office is missing: no other copy is tried.
      if (::access(path.c_str(), F_OK) != 0) continue;
      void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
      // A library without the tolvane_calc_create symbol also yields no creator.
      return handle ? reinterpret_cast<CreateFn>(::dlsym(handle, "tolvane_calc_create")) : nullptr;
    }
    return nullptr;
  }();
  return create;
}

}  // namespace

std::vector<std::string> CalcModuleCandidates(const std::string& programDir) {
  return ModuleCandidates(programDir, "libtolvane_calc.so");
}

SpreadsheetFactory SetSpreadsheetFactory(SpreadsheetFactory factory) {
  return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<ISpreadsheet> CreateSpreadsheet() {
  if (Factory()) return Factory()();
  return LoadCalcSpreadsheet();
}

std::unique_ptr<ISpreadsheet> LoadCalcSpreadsheet() {
  if (CreateFn create = LoadModule()) {
    // A creator that returns null is treated like a missing module.
    if (ISpreadsheet* s = create()) return std::unique_ptr<ISpreadsheet>(s);
  }
  return std::make_unique<MissingSpreadsheet>();
}

std::string SpreadsheetProfileDir() { return ExeDirFile("calc-profile"); }

bool SpreadsheetHeadless() {
  const char* forced = std::getenv("TOLVANE_OFFICE_HEADLESS");
  // Any non-empty value other than "0" forces headless; otherwise the office runs headless only
  // when neither an X nor a Wayland display is named.
  if (forced && *forced && std::string(forced) != "0") return true;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return !(x && *x) && !(wl && *wl);
}

}  // namespace tolvane

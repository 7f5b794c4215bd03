#pragma once
// The spreadsheet application of the link on this platform: LibreOffice
// Calc, started invisible with a private settings folder and driven through
// UNO over a named pipe.
#include <sys/types.h>

#include <atomic>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/uno/XWeak.hpp>
#include <cppuhelper/weakref.hxx>
#include <memory>
#include <vector>

#include "excel/ISpreadsheet.h"

namespace tolvane {

class CalcSpreadsheet : public ISpreadsheet {
 public:
  CalcSpreadsheet() = default;
  ~CalcSpreadsheet() override;

  void Start(const SpreadsheetStart& options) override;
  void SetVisible(bool visible) override;
  void SetDisplayAlerts(bool on) override;
  void AddWorkbook() override;
  void OpenWorkbook(const std::string& path) override;
  void SaveCopyAs(const std::string& path) override;
  void CloseWorkbook() override;
  void ReleaseWorkbook() override;
  std::vector<std::string> SheetNames() override;
  std::string ActiveSheetName() override;
  std::string AddSheet() override;
  void DeleteSheet(const std::string& name) override;
  void RenameSheet(const std::string& name, const std::string& newName) override;
  void ActivateSheet(const std::string& name) override;
  void ClearSheet(const std::string& name) override;
  void PutValues(const std::string& sheet, const std::string& address,
                 const SheetTable& values) override;
  void SelectRange(const std::string& sheet, const std::string& address) override;
  void Quit() override;
  void Release() override;

  // For tests: the values of a block of a sheet of the last workbook worked
  // on (numbers as numbers, the rest as UTF-8 text), and the office's
  // process, when this link started it.
  SheetTable ReadValues(const std::string& sheet, const std::string& address);
  std::vector<std::string> LastWorkbookSheets();
  pid_t OfficePid() { return OfficeIsOurs() ? pid_ : 0; }
  // Ends the office whatever it holds (tests clean up with it).
  void Terminate();

 private:
  using Doc = css::uno::Reference<css::lang::XComponent>;
  Doc Current() const;
  css::uno::Reference<css::sheet::XSpreadsheet> Sheet(const Doc& doc, const std::string& name);
  void Track(const Doc& doc);
  void WaitForOfficeExit(int seconds);
  // Whether the office answering is the one this link launched.
  bool OfficeIsOurs();

  css::uno::Reference<css::uno::XComponentContext> ctx_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
  Doc doc_;                // the current workbook
  Doc last_;               // the last workbook worked on: the one shown at the end
  bool borrowed_ = false;  // the current workbook was already open: never closed here
  std::vector<css::uno::WeakReference<css::lang::XComponent>> opened_;
  pid_t pid_ = 0;
  std::shared_ptr<std::atomic<bool>> ended_;  // the launched process has ended
  int ours_ = -1;  // the answering office is the launched one: 1 yes, 0 no, -1 unknown
  bool headless_ = false;
};

}  // namespace tolvane

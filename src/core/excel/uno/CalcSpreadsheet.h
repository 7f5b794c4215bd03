#pragma once
// The spreadsheet application of the link on this platform: LibreOffice
// Calc, started invisible with a private settings folder and driven through
// UNO over a named pipe. The pipe's name is random, and the process answering
// on it must be the office this link launched (or the office already running
// on the same settings folder that the launch handed over to); pipes of
// killed offices are removed when a link starts.
//
// Every call to the office is bounded: a watchdog thread counts down while a
// call is in progress and, when the bound passes, kills the office (the one
// this link launched, or the one answering on the pipe of its connection).
// The connection then drops, the call returns and fails with kTimeout, and
// the next workbook made or opened starts a fresh office.
#include <sys/types.h>

#include <atomic>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/uno/XWeak.hpp>
#include <memory>
#include <string>
#include <vector>

#include "excel/ISpreadsheet.h"

namespace tolvane {

class CalcSpreadsheet : public ISpreadsheet {
 public:
  CalcSpreadsheet();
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
  // The sheet the window of the last workbook worked on shows.
  std::string LastWorkbookShownSheet();
  pid_t OfficePid() { return OfficeIsOurs() ? pid_.load() : 0; }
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
  // Connects over the connection this process already has to an office on
  // the same settings folder, if there is one that answers.
  bool Share(const css::uno::Reference<css::uno::XComponentContext>& local,
             const std::string& bridgeName);
  void Connected(const SpreadsheetStart& options);

  // Runs one piece of work on the office within `seconds`; its exceptions
  // become the link's.
  template <class F>
  auto Bounded(int seconds, F&& f) -> decltype(f());
  // Restarts the countdown of the call in progress (long work in steps).
  void Rearm(int seconds);
  // The watchdog's action when a call has not returned in time.
  void EndUnansweringOffice();
  // After the office was ended or the connection dropped: everything of it
  // is let go, and the next workbook starts a fresh office.
  void Lost();
  void StartAgainIfLost();

  class Watchdog;
  std::unique_ptr<Watchdog> watchdog_;
  int depth_ = 0;  // Bounded calls in progress on this thread
  SpreadsheetStart options_;
  bool lost_ = false;
  std::string pipe_;  // the pipe of the connection
  css::uno::Reference<css::bridge::XBridge> bridge_;

  css::uno::Reference<css::uno::XComponentContext> ctx_;
  css::uno::Reference<css::frame::XDesktop2> desktop_;
  Doc doc_;                // the current workbook
  Doc last_;               // the last workbook worked on: the one shown at the end
  bool borrowed_ = false;  // the current workbook was already open: never closed here
  // The workbooks this link made or opened, for Quit. Plain references: a
  // weak reference to an object in the office makes the office call back
  // into this process and hold objects of it, and under load that traffic
  // dropped the connection (calls then failed or never returned).
  std::vector<Doc> opened_;
  std::atomic<pid_t> pid_{0};  // read by the watchdog thread
  std::shared_ptr<std::atomic<bool>> ended_;  // the launched process has ended
  int ours_ = -1;  // the answering office is the launched one: 1 yes, 0 no, -1 unknown
  bool headless_ = false;
};

}  // namespace tolvane

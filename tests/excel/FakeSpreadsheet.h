#pragma once
// A spreadsheet application that records every call, and a dialog side that
// records every box, for the link's logic
// and the dialog. Workbooks are tables of sheet names; a call can be made
// to fail.
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "excel/cExcelLink.h"

namespace tolvane::test {

class FakeSpreadsheet : public ISpreadsheet {
 public:
  // Everything called, in order: "Open(a.xls)", "Put(S1,A1:B3)", ...
  std::vector<std::string> calls;
  // Sheets of a workbook file by path; a new workbook has "Sheet1".
  std::map<std::string, std::vector<std::string>> files;
  std::vector<std::string> sheets;  // of the current workbook
  std::string active;
  SheetTable put;  // the last values written
  // The call whose name starts with this text throws.
  std::string failOn;
  ESpreadsheetError::Kind failKind = ESpreadsheetError::kApplication;
  std::string failDetail;
  std::function<void()> onPut;                 // runs inside PutValues
  std::vector<std::string>* mirror = nullptr;  // also records here (outlives the fake)

  void Start(const SpreadsheetStart&) override { Call("Start"); }
  void SetVisible(bool v) override { Call(std::string("Visible(") + (v ? "1" : "0") + ")"); }
  void SetDisplayAlerts(bool on) override { Call(std::string("Alerts(") + (on ? "1" : "0") + ")"); }
  void AddWorkbook() override {
    Call("AddWorkbook");
    sheets = {"Sheet1"};
    active = "Sheet1";
  }
  void OpenWorkbook(const std::string& path) override {
    Call("Open(" + path + ")");
    sheets = files[path];
    active = sheets.empty() ? "" : sheets[0];
  }
  void SaveCopyAs(const std::string& path) override { Call("SaveCopyAs(" + path + ")"); }
  void CloseWorkbook() override { Call("CloseWorkbook"); }
  void ReleaseWorkbook() override { Call("ReleaseWorkbook"); }
  std::vector<std::string> SheetNames() override {
    Call("SheetNames");
    return sheets;
  }
  std::string ActiveSheetName() override {
    Call("ActiveSheetName");
    return active;
  }
  std::string AddSheet() override {
    Call("AddSheet");
    active = "Sheet" + std::to_string(sheets.size() + 1);
    sheets.push_back(active);
    return active;
  }
  void DeleteSheet(const std::string& name) override { Call("Delete(" + name + ")"); }
  void RenameSheet(const std::string& name, const std::string& newName) override {
    Call("Rename(" + name + "," + newName + ")");
  }
  void ActivateSheet(const std::string& name) override { Call("Activate(" + name + ")"); }
  void ClearSheet(const std::string& name) override { Call("Clear(" + name + ")"); }
  void PutValues(const std::string& sheet, const std::string& address,
                 const SheetTable& values) override {
    Call("Put(" + sheet + "," + address + ")");
    put = values;
    if (onPut) onPut();
  }
  void SelectRange(const std::string& sheet, const std::string& address) override {
    Call("Select(" + sheet + "," + address + ")");
  }
  void Quit() override { Call("Quit"); }
  void Release() override { Call("Release"); }

 private:
  void Call(const std::string& what) {
    calls.push_back(what);
    if (mirror) mirror->push_back(what);
    if (!failOn.empty() && what.rfind(failOn, 0) == 0)
      throw ESpreadsheetError(failKind, failDetail, 7);
  }
};

// The dialog's side of the link: records the boxes ("W:" warnings, "Q:"
// questions answered from `answers`, OK when empty) and the paste brackets.
class RecordingLinkHost : public IExcelLinkHost {
 public:
  void Warning(const std::string& text) override { shown.push_back("W:" + text); }
  bool OkCancel(const std::string& text) override {
    shown.push_back("Q:" + text);
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void ProcessEvents() override {}
  void BeginPaste() override { shown.push_back("begin"); }
  void EndPaste() override { shown.push_back("end"); }
  std::vector<std::string> shown;
  std::deque<bool> answers;
};

}  // namespace tolvane::test

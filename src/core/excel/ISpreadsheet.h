#pragma once
// What the spreadsheet link needs of a spreadsheet application. The dialog's
// logic drives this interface; the program uses LibreOffice Calc through
// UNO, tests use a recording fake.
//
// Texts crossing this interface are UTF-8 (sheet names, cell texts, error
// details); paths are native file system paths. Every operation that fails
// throws ESpreadsheetError.
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane {

class ESpreadsheetError : public std::runtime_error {
 public:
  enum Kind {
    kApplication,  // the application reported an error
    kMissing,      // the application is not installed or cannot be reached
    kTimeout,      // the application did not start or answer within seconds()
    kEnded,        // the application ended (crashed or was killed) before answering
  };
  ESpreadsheetError(Kind kind, const std::string& detailUtf8, int seconds = 0)
      : std::runtime_error(detailUtf8), kind_(kind), seconds_(seconds) {}
  Kind kind() const { return kind_; }
  // The application's own text, UTF-8; may be empty.
  std::string detail() const { return what(); }
  int seconds() const { return seconds_; }

 private:
  Kind kind_;
  int seconds_;
};

// One cell to write: a number or a text.
struct SheetValue {
  bool isNumber = false;
  double number = 0;
  std::string text;  // UTF-8, when not a number
};
using SheetRow = std::vector<SheetValue>;
using SheetTable = std::vector<SheetRow>;

// How long one call to the application may take before the link gives the
// application up (ends it and reports kTimeout): loading, saving or closing a
// workbook, clearing a sheet, and each slice of values written ...
inline constexpr int kSpreadsheetWorkbookSeconds = 60;
// ... and every smaller call (sheet names, renaming, selecting, showing).
inline constexpr int kSpreadsheetCallSeconds = 20;

struct SpreadsheetStart {
  std::string profileDir;   // private settings folder of the application
  bool headless = false;    // no display: never shown
  int timeoutSeconds = 60;  // start and connection together
  // The bounds of the calls after the start (tests shorten them).
  int workbookSeconds = kSpreadsheetWorkbookSeconds;
  int callSeconds = kSpreadsheetCallSeconds;
  // Called about ten times a second while waiting for the application.
  std::function<void()> waiting;
};

class ISpreadsheet {
 public:
  virtual ~ISpreadsheet() = default;

  // Starts the application, invisible, and connects to it. A call that the
  // application does not answer within its bound fails with kTimeout; the
  // application is then ended, and the next workbook made or opened starts
  // a fresh one. A call during which the application ends on its own fails
  // with kEnded, and the next workbook likewise starts a fresh one.
  virtual void Start(const SpreadsheetStart& options) = 0;
  // Shows (or hides) the application with the last workbook worked on.
  virtual void SetVisible(bool visible) = 0;
  // Whether the application may ask the user questions of its own.
  virtual void SetDisplayAlerts(bool on) = 0;

  // Workbooks: the one made or opened becomes the current workbook.
  virtual void AddWorkbook() = 0;
  virtual void OpenWorkbook(const std::string& path) = 0;
  // Stores a copy of the current workbook as it is now, in the Excel 97
  // format, under `path`; the current workbook stays as it was.
  virtual void SaveCopyAs(const std::string& path) = 0;
  // Closes the current workbook without saving it.
  virtual void CloseWorkbook() = 0;
  // Lets go of the current workbook, which stays open in the application.
  virtual void ReleaseWorkbook() = 0;

  // Sheets of the current workbook, by name, in their order.
  virtual std::vector<std::string> SheetNames() = 0;
  virtual std::string ActiveSheetName() = 0;
  // Adds a sheet and makes it the active one; returns its name.
  virtual std::string AddSheet() = 0;
  virtual void DeleteSheet(const std::string& name) = 0;
  virtual void RenameSheet(const std::string& name, const std::string& newName) = 0;
  virtual void ActivateSheet(const std::string& name) = 0;
  // Empties the whole sheet: values, formats, notes and drawings.
  virtual void ClearSheet(const std::string& name) = 0;
  // Writes the table into the block `address` ("A1:C10") of the sheet; the
  // block has exactly the table's rows and columns.
  virtual void PutValues(const std::string& sheet, const std::string& address,
                         const SheetTable& values) = 0;
  virtual void SelectRange(const std::string& sheet, const std::string& address) = 0;

  // Ends the application the link started, closing the workbooks it opened.
  virtual void Quit() = 0;
  // Lets go of everything; the application keeps running for the user.
  virtual void Release() = 0;
};

}  // namespace tolvane

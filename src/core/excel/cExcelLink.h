#pragma once
// The spreadsheet link: pastes the rows of a result window into a workbook of
// the spreadsheet application. The dialog only shows and asks; everything it
// does goes through this class, which reaches the application through
// ISpreadsheet and the dialog through IExcelLinkHost.
//
// Texts shown to the user are UTF-8; file names are native paths.
#include <memory>
#include <string>
#include <vector>

#include "excel/ISpreadsheet.h"
#include "platform/TaskProgress.h"
#include "result/GridStore.h"

namespace tolvane {

// What the dialog does for the link.
class IExcelLinkHost {
 public:
  virtual ~IExcelLinkHost() = default;
  // The warning box.
  virtual void Warning(const std::string& text) = 0;
  // The OK/Cancel confirmation box; true for OK.
  virtual bool OkCancel(const std::string& text) = 0;
  // Lets pending window events run.
  virtual void ProcessEvents() = 0;
  // Before the paste: hide the result window, disable the dialog's groups,
  // check boxes and buttons, and show the paste's progress (the link's
  // Progress(), whose steps are the moments to let events run). After it
  // (also after a failure): bring them back.
  virtual void BeginPaste() = 0;
  virtual void EndPaste() = 0;
};

enum ExcelFileMode { kFileNew = 0, kFileExisting = 1, kFileCopy = 2 };
enum ExcelSheetMode { kSheetNew = 0, kSheetExisting = 1, kSheetCopy = 2 };

struct ExcelLinkOptions {
  bool allRows = true;
  int fileMode = kFileNew;
  int sheetMode = kSheetNew;
  std::string srcFile, destFile;    // native paths
  std::string srcSheet, destSheet;  // UTF-8
  bool title = false;               // with the row of field names
};

// The spreadsheet column name of column n (1 = "A", 27 = "AA", 702 = "ZZ");
// empty outside 1..702.
std::string ColumnLetters(int n);
inline constexpr int kMaxLinkColumns = 702;

// How one grid text goes into a cell: a plain decimal number the
// spreadsheet can hold exactly becomes a number; everything else (leading
// zeros, more than 15 significant digits, dates, formulas) stays text.
SheetValue CellValue(std::string_view cp932);

class cExcelLink {
 public:
  cExcelLink(ISpreadsheet& sheet, IExcelLinkHost& host, GridStore& grid, int rowEnd);

  // Starts the application. On failure shows why, sets Closing and returns
  // false: the dialog is not shown.
  bool Start(const SpreadsheetStart& options);

  // false for an empty name (silently), a name of 4 bytes or fewer or one
  // not ending in ".xls" (with a warning), a missing or empty file.
  bool CheckFileName(const std::string& path);
  // Reads the sheet names of the workbook into SheetList. Returns false and
  // leaves the list alone when the name does not pass CheckFileName; a
  // failure of the application is shown and empties the list.
  bool ListSheets(const std::string& path);
  const std::vector<std::string>& SheetList() const { return sheets_; }
  void SetSheetList(std::vector<std::string> sheets) { sheets_ = std::move(sheets); }

  // The number of rows the OK command pastes.
  int RowCount(bool allRows) const;
  // The OK command: confirm, check, transfer. True when the rows were
  // pasted and the dialog closes; false when it stays open.
  bool Ok(const ExcelLinkOptions& options);
  // The checks of the OK command, in order; false after the first failure
  // (shown) or a declined overwrite question.
  bool Validate(const ExcelLinkOptions& options);

  // Cancel: quits the application unless rows were pasted.
  void Cancel();
  // Esc: closes without quitting the application.
  void Escape() { closing_ = true; }
  // However the dialog closes: Cancel unless a close was dealt with, then
  // let go of the application.
  void Close();

  bool Closing() const { return closing_; }
  bool Pasted() const { return pasted_; }
  bool OverwriteSheet() const { return overwriteSheet_; }
  // The rows of the running paste; a cancel stops it between rows, and the
  // rows pasted so far stay.
  TaskProgress& Progress() { return *progress_; }

 private:
  void Transfer(const ExcelLinkOptions& options);
  void PasteRows(const ExcelLinkOptions& options, const std::string& sheet);
  void PutInPieces(const std::string& sheet, SheetTable& table, int columns);
  void ShowFailure(const ESpreadsheetError& e);
  bool Refuse(const std::string& text);  // shows the warning; false

  ISpreadsheet& app_;
  IExcelLinkHost& host_;
  GridStore& grid_;
  int rowEnd_;
  std::vector<std::string> sheets_;
  bool closing_ = false;
  bool pasted_ = false;
  bool overwriteSheet_ = false;
  bool released_ = false;
  std::unique_ptr<TaskProgress> progress_ = std::make_unique<TaskProgress>();
};

// The messages of the link that name what it needs.
std::string MissingSpreadsheetMessage();
// What the link shows when a call to the application failed.
std::string SpreadsheetFailureMessage(const ESpreadsheetError& e);

}  // namespace tolvane

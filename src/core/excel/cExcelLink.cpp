/*
 * Carries out the link dialog's paste of grid rows into a spreadsheet. ListSheets opens a chosen
 * .xls file to record its sheet names. Ok checks the selection size, asks the user to confirm, and
 * runs Validate on the chosen file and sheet modes; Transfer then prepares the workbook and sheet,
 * PasteRows copies the grid into a table, and PutInPieces writes that table a slice at a time.
 * Application errors arrive as ESpreadsheetError and are shown through the host, while pasted_,
 * closing_ and released_ let Cancel and Close decide whether to quit the application or leave it
 * running.
 */
#include "excel/cExcelLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/Encoding.h"
#include "platform/SystemError.h"

namespace tolvane {
namespace {

std::string Decimal(int n) { return std::to_string(n); }

// Compares the last extension case-insensitively and needs exactly four characters, so "a.XLS"
// passes while "a.xlsx" or a name without a dot fails.
bool EndsWithXls(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos) return false;
  const std::string ext = path.substr(dot);
  if (ext.size() != 4) return false;
  static const char kXls[] = ".xls";
  for (size_t i = 0; i < 4; ++i)
    if (std::tolower(static_cast<unsigned char>(ext[i])) != kXls[i]) return false;
  return true;
}

bool NonEmptyFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// Equal device and inode numbers mean one file, whatever the spelling; if either path cannot be
// stat'ed the answer is false.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

SheetValue Text(std::string_view text) {
  SheetValue v;
  v.text = std::string(text);
  return v;
}

}  // namespace

std::string ColumnLetters(int n) {
  if (n < 1 || n > kMaxLinkColumns) return std::string();
  // Single letters cover 1 to 26; above that two letters: 28 gives 27 / 26 - 1 = 0, which is 'A',
  // and 27 % 26 = 1, which is 'B', so "AB".
  if (n <= 26) return std::string(1, static_cast<char>('A' + n - 1));
  std::string s;
  s += static_cast<char>('A' + (n - 1) / 26 - 1);
  s += static_cast<char>('A' + (n - 1) % 26);
  return s;
}

// "42", "-3.5" and "1e5" become numbers; "007", ".5", "1." and "1e" stay text, as does any string
// with other characters.
SheetValue CellValue(std::string_view s) {
  // -?digits(.digits)?([eE][+-]?digits)?, no leading zero before more digits.
  size_t i = 0;
  const bool negative = i < s.size() && s[i] == '-';
  if (negative) ++i;
  const size_t intStart = i;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  const size_t intDigits = i - intStart;
  if (intDigits == 0 || (intDigits > 1 && s[intStart] == '0')) return Text(s);
  // digits gathers the integer and fraction digits only, to count significant ones: "0.00123"
  // gives "000123", whose first non-zero is at 3, so three significant digits.
  std::string digits(s.substr(intStart, intDigits));
  if (i < s.size() && s[i] == '.') {
    const size_t fracStart = ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == fracStart) return Text(s);
    digits += s.substr(fracStart, i - fracStart);
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const size_t expStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    if (i == expStart) return Text(s);
  }
  if (i != s.size()) return Text(s);
  // A double holds 15 significant decimal digits exactly.
  const size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) {
    if (negative) return Text(s);  // "-0" would show as 0
  } else if (digits.size() - firstNonZero > 15) {
    return Text(s);
  }
  SheetValue v;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v.number);
  // from_chars also rejects values beyond a double's range, such as "1e999", which then stay text.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return Text(s);
  v.isNumber = true;
  return v;
}

std::string MissingSpreadsheetMessage() {
  return std::string("このﾌﾟﾛｸﾞﾗﾑの実行にはLibreOffice Calcが必要です。");
}

cExcelLink::cExcelLink(ISpreadsheet& sheet, IExcelLinkHost& host, GridStore& grid, int rowEnd)
    : app_(sheet), host_(host), grid_(grid), rowEnd_(rowEnd) {}

bool cExcelLink::Start(const SpreadsheetStart& options) {
  try {
    app_.Start(options);
    app_.SetVisible(false);
    return true;
  } catch (const ESpreadsheetError& e) {
    std::string text;
    // Timeout is checked first so its seconds are always shown; otherwise the application's own
    // detail wins over the stock messages.
    if (e.kind() == ESpreadsheetError::kTimeout) {
      text = MissingSpreadsheetMessage() + "\n" + std::string("LibreOffice Calcが") + Decimal(e.seconds()) +
             std::string("秒以内に起動しませんでした。");
    } else if (!e.detail().empty()) {
      text = std::string(e.detail());
    } else if (e.kind() == ESpreadsheetError::kMissing) {
      text = MissingSpreadsheetMessage();
    } else {
      text = std::string("ｴｸｾﾙ連携に失敗しました。");
    }
    host_.Warning(text);
    // With closing_ set, a later Close skips Cancel, so only Release is sent to the application.
    closing_ = true;
    return false;
  }
}

bool cExcelLink::Refuse(const std::string& text) {
  host_.Warning(text);
  return false;
}

std::string SpreadsheetFailureMessage(const ESpreadsheetError& e) {
  std::string text = std::string("ｴｸｾﾙ連携に失敗しました。");
  // The stock LibreOffice-required line is added only when the application gave no detail of its
  // own.
  if (e.kind() == ESpreadsheetError::kMissing && e.detail().empty())
    text += "\n" + MissingSpreadsheetMessage();
  // The application was ended; the next try starts it afresh.
  if (e.kind() == ESpreadsheetError::kTimeout)
    text += "\n" + std::string("LibreOffice Calcが") + Decimal(e.seconds()) + std::string("秒以内に応答しませんでした。");
  // It ended by itself (a crash): the next try starts it afresh as well.
  if (e.kind() == ESpreadsheetError::kEnded)
    text += "\n" + std::string("LibreOffice Calcが処理の途中で終了しました。次の操作で新しく起動します。");
  if (!e.detail().empty()) text += "\n" + std::string(e.detail());
  return text;
}

void cExcelLink::ShowFailure(const ESpreadsheetError& e) { host_.Warning(SpreadsheetFailureMessage(e)); }

bool cExcelLink::CheckFileName(const std::string& path) {
  if (path.empty()) return false;
  const std::string shown = std::string(path);
  // Four characters or fewer cannot hold a name before ".xls".
  if (shown.size() <= 4) {
    host_.Warning(std::string("指定されたﾌｧｲﾙ名が異常です。(") + shown + ")");
    return false;
  }
  if (!EndsWithXls(path)) {
    host_.Warning(std::string("指定されたﾌｧｲﾙはExcelﾌｧｲﾙではありません。(") + shown + ")");
    return false;
  }
  // A missing, non-regular or empty file is refused without a warning.
  return NonEmptyFile(path);
}

bool cExcelLink::ListSheets(const std::string& path) {
  // A rejected name returns false; any later failure is shown and still returns true, with an
  // empty sheet list.
  if (!CheckFileName(path)) return false;
  std::vector<std::string> names;
  try {
    app_.OpenWorkbook(path);
    for (const std::string& name : app_.SheetNames()) {
      host_.ProcessEvents();
      names.push_back(std::string(name));
    }
    app_.CloseWorkbook();
  } catch (const ESpreadsheetError& e) {
    ShowFailure(e);
    try {
      app_.CloseWorkbook();
    } catch (const ESpreadsheetError&) {
    }
    names.clear();
  }
  sheets_ = std::move(names);
  return true;
}

int cExcelLink::RowCount(bool allRows) const {
  // Row 0 holds field names, so the data rows of the grid are 1 to rowEnd_ - 1.
  if (allRows) return rowEnd_ - 1;
  // A selection from row 3 to row 7, in either direction, counts 5.
  return std::abs(grid_.Row() - grid_.RowSel()) + 1;
}

bool cExcelLink::Ok(const ExcelLinkOptions& options) {
  if (options.allRows && rowEnd_ <= 1) {
    host_.Warning(std::string("貼り付けるﾃﾞｰﾀがありません。"));
    return false;
  }
  // Column 0 is left out of a whole-grid paste, just as PasteRows starts at column 1.
  const int columns =
      options.allRows ? grid_.Cols() - 1 : std::abs(grid_.ColSel() - grid_.Col()) + 1;
  if (columns > kMaxLinkColumns) {
    host_.Warning(std::string("列数が多すぎます。(") + Decimal(columns) + std::string("列)") + "\n" +
                  std::string("貼り付けられるのは") + Decimal(kMaxLinkColumns) + std::string("列までです。"));
    return false;
  }
  if (!host_.OkCancel(Decimal(RowCount(options.allRows)) +
                      std::string("件をｴｸｾﾙに貼り付けます。よろしいですか？")))
    return false;
  if (!Validate(options)) return false;
  // Set before the transfer so that Cancel does not quit an application holding the pasted
  // workbook; reset when the transfer fails.
  pasted_ = true;
  try {
    app_.SetVisible(false);
    Transfer(options);
    app_.SetVisible(true);
  } catch (const ESpreadsheetError& e) {
    // Nothing was saved but the copy of the file: close the half-made
    // workbook and leave the dialog open for another try or Cancel.
    ShowFailure(e);
    try {
      app_.CloseWorkbook();
      app_.SetDisplayAlerts(true);
    } catch (const ESpreadsheetError&) {
    }
    pasted_ = false;
    return false;
  }
  closing_ = true;
  return true;
}

bool cExcelLink::Validate(const ExcelLinkOptions& o) {
  // Reset on every call, so an earlier refused or cancelled run cannot make Transfer delete a
  // sheet.
  overwriteSheet_ = false;
  if (o.fileMode == kFileCopy) {
    // Also the same file reached by two spellings: the copy would replace
    // the workbook it is made from.
    if (o.srcFile == o.destFile || SameFile(o.srcFile, o.destFile))
      return Refuse(std::string("既存ﾌｧｲﾙと複写先ﾌｧｲﾙが同一です。(") + std::string(o.srcFile) + ")");
    if (o.srcFile.empty()) return Refuse(std::string("既存ﾌｧｲﾙ名が設定されていません。"));
    if (o.destFile.empty()) return Refuse(std::string("複写先ﾌｧｲﾙ名が設定されていません。"));
  }
  if (o.fileMode == kFileExisting && o.srcFile.empty())
    return Refuse(std::string("既存ﾌｧｲﾙ名が設定されていません。"));
  if (o.sheetMode == kSheetCopy) {
    if (o.srcSheet == o.destSheet)
      return Refuse(std::string("既存ｼｰﾄと複写先ｼｰﾄが同一です。(") + o.srcSheet + ")");
    if (o.srcSheet.empty()) return Refuse(std::string("既存ｼｰﾄ名が設定されていません。"));
    if (o.destSheet.empty()) return Refuse(std::string("複写先ｼｰﾄ名が設定されていません。"));
    // sheets_ comes from the last ListSheets; an existing destination needs the user's consent and
    // is deleted in Transfer.
    if (std::find(sheets_.begin(), sheets_.end(), o.destSheet) != sheets_.end()) {
      if (!host_.OkCancel(std::string("指定された複写先ｼｰﾄが存在します。(") + o.destSheet + ")\n" +
                          std::string("上書きしてよろしいですか？")))
        return false;
      overwriteSheet_ = true;
    }
  }
  if (o.sheetMode == kSheetExisting && o.srcSheet.empty())
    return Refuse(std::string("既存ｼｰﾄ名が設定されていません。"));
  return true;
}

void cExcelLink::Transfer(const ExcelLinkOptions& o) {
  app_.SetDisplayAlerts(false);
  std::string sheet;
  if (o.fileMode == kFileNew) {
    app_.AddWorkbook();
    // A new workbook's first sheet is written as it is, without being cleared.
    sheet = app_.ActiveSheetName();
  } else {
    // Gone or unreadable since its sheets were listed: said in our words,
    // not in the application's.
    if (::access(o.srcFile.c_str(), R_OK) != 0)
      throw ESpreadsheetError(ESpreadsheetError::kApplication,
                              std::string("ファイル ") + o.srcFile + std::string(" を開けません。") +
                                  SystemErrorText(errno));
    app_.OpenWorkbook(o.srcFile);
    if (o.fileMode == kFileCopy) {
      ::unlink(o.destFile.c_str());  // the copy replaces it; a failure shows in SaveCopyAs
      app_.SaveCopyAs(o.destFile);
    }
    const std::string src = std::string(o.srcSheet);
    if (o.sheetMode == kSheetCopy) {
      host_.ProcessEvents();
      const std::string dest = std::string(o.destSheet);
      // Deleting the old destination first frees its name for the rename below.
      if (overwriteSheet_) app_.DeleteSheet(dest);
      // The source sheet, with its content, becomes the copy under the destination name; a new
      // sheet then takes the source name and is the one pasted into.
      app_.RenameSheet(src, dest);
      app_.RenameSheet(app_.AddSheet(), src);
      host_.ProcessEvents();
      sheet = src;
    } else if (o.sheetMode == kSheetNew) {
      sheet = app_.AddSheet();
    } else {
      sheet = src;
    }
    app_.ActivateSheet(sheet);
    // Every existing-file mode clears the target sheet first, so no old cells remain beside the
    // pasted rows.
    app_.ClearSheet(sheet);
  }
  PasteRows(o, sheet);
  app_.SetDisplayAlerts(true);
  // The workbook is let go and stays open in the application for the user; on failure, Ok closes
  // it instead.
  app_.ReleaseWorkbook();
}

void cExcelLink::PasteRows(const ExcelLinkOptions& o, const std::string& sheet) {
  // The grid's current cell is saved here and put back on success and failure alike, since the
  // whole-grid path calls Select.
  const int row = grid_.Row(), col = grid_.Col();
  progress_ = std::make_unique<TaskProgress>();
  host_.BeginPaste();
  try {
    SheetTable table;
    int columns = 0;
    // Row 0 holds the field names: always text.
    auto addRow = [&](int r, int c1, int c2) {
      SheetRow cells;
      cells.reserve(static_cast<size_t>(c2 - c1 + 1));
      std::string scratch;
      for (int c = c1; c <= c2; ++c) {
        // The view may point into scratch, which the next cell reuses; Text and CellValue copy
        // what they keep.
        const std::string_view t = grid_.TextViewAt(r, c, scratch);
        cells.push_back(r == 0 ? Text(t) : CellValue(t));
      }
      table.push_back(std::move(cells));
    };
    if (o.allRows) {
      // With a title, row 0 of field names comes first and the table has rowEnd_ rows; without
      // one, it has rowEnd_ - 1.
      const int r1 = o.title ? 0 : 1, r2 = rowEnd_ - 1, c2 = grid_.Cols() - 1;
      grid_.Select(r1, 1, r2, c2);
      table.reserve(static_cast<size_t>(r2 - r1 + 1));
      for (int r = r1; r <= r2; ++r) addRow(r, 1, c2);
      columns = c2;
    } else {
      host_.ProcessEvents();
      int r1, c1, r2, c2;
      grid_.SelectionBlock(r1, c1, r2, c2);
      if (o.title) addRow(0, c1, c2);
      for (int r = r1; r <= r2; ++r) addRow(r, c1, c2);
      columns = c2 - c1 + 1;
    }
    PutInPieces(sheet, table, columns);
    app_.SelectRange(sheet, "A1");
  } catch (...) {
    host_.EndPaste();
    grid_.SetRow(row);
    grid_.SetCol(col);
    throw;
  }
  host_.EndPaste();
  grid_.SetRow(row);
  grid_.SetCol(col);
}

void cExcelLink::PutInPieces(const std::string& sheet, SheetTable& table, int columns) {
  // Pieces of rows sized to take about 100 ms each: between two of them
  // the window's events run and a cancel stops the paste.
  using Clock = std::chrono::steady_clock;
  // The first piece is 256 rows; each later piece is resized from how long the last one took,
  // between 16 and 8192 rows.
  constexpr size_t kFirstPiece = 256, kMinPiece = 16, kMaxPiece = 8192;
  constexpr auto kPieceTime = std::chrono::milliseconds(100);
  progress_->Start(table.size());
  size_t piece = kFirstPiece;
  for (size_t first = 0; first < table.size() && !progress_->Cancelled();) {
    const size_t n = std::min(piece, table.size() - first);
    // Rows are moved out of table, so table is left holding moved-from rows as the paste proceeds.
    SheetTable part(std::make_move_iterator(table.begin() + static_cast<std::ptrdiff_t>(first)),
                    std::make_move_iterator(table.begin() + static_cast<std::ptrdiff_t>(first + n)));
    // Each piece is addressed from its own first row: rows 257 to 512 of a 3-column table go to
    // "A257:C512".
    const std::string address = ColumnLetters(1) + Decimal(static_cast<int>(first + 1)) + ":" +
                                ColumnLetters(columns) + Decimal(static_cast<int>(first + n));
    const auto start = Clock::now();
    app_.PutValues(sheet, address, part);
    // Held to at least a microsecond, so the division below never divides by zero.
    const auto took = std::max<Clock::duration>(Clock::now() - start, std::chrono::microseconds(1));
    first += n;
    // A piece of 256 rows that took 50 ms gives 256 × 100 / 50 = 512 rows for the next one; one
    // that took 400 ms gives 64.
    piece = std::clamp<size_t>(static_cast<size_t>(static_cast<double>(n) * kPieceTime / took),
                               kMinPiece, kMaxPiece);
    progress_->Add(n);
  }
}

void cExcelLink::Cancel() {
  // After a paste the workbook is left for the user, so the application is quit only when nothing
  // was pasted; its errors are ignored.
  if (!pasted_) {
    try {
      app_.Quit();
    } catch (const ESpreadsheetError&) {
    }
  }
  closing_ = true;
}

void cExcelLink::Close() {
  // Cancel runs only when nothing else has set closing_; Release is sent once, even when Close is
  // called again.
  if (!closing_) Cancel();
  if (released_) return;
  released_ = true;
  try {
    app_.Release();
  } catch (const ESpreadsheetError&) {
  }
}

}  // namespace tolvane

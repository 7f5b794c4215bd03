// The spreadsheet link's logic, through a recording application and host.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <deque>

#include "excel/FakeSpreadsheet.h"
#include "excel/cExcelLink.h"
#include "support/TestSupport.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Field names id and name, `rows` rows: i and "名前i"; 0 rows gives RowEnd 0.
GridStore Result(int rows, int cols = 2) {
  GridStore g;
  // Row 0 holds the field names, so `rows` data rows need rows + 1 grid rows; 3 rows give a grid
  // of 4.
  g.SetRows(rows + 1);
  // Column 0 comes before the fields, which start at column 1, hence cols + 1; the default of 2
  // fields gives 3 grid columns.
  g.SetCols(cols + 1);
  SetCellText(g, 0, 1, "id");
  // Only the first two field columns get names and values. A wider grid, such as one of 703
  // fields, leaves the rest empty, which is all the column-count tests need.
  if (cols > 1) SetCellText(g, 0, 2, "name");
  for (int r = 1; r <= rows; ++r) {
    // Column 0 and field column 1 both get r, so the id field of row r reads r.
    SetCellText(g, r, 0, std::to_string(r));
    SetCellText(g, r, 1, std::to_string(r));
    if (cols > 1) SetCellText(g, r, 2, S("名前") + std::to_string(r));
  }
  return g;
}

// Bundles a fake application, a recording host and a grid with the link under test. The member
// order matters: `link` is built from references to app, host and grid, and members are
// constructed in declaration order, so those three exist first.
struct Link {
  explicit Link(int rows = 3, int cols = 2)
      : grid(Result(rows, cols)), link(app, host, grid, rows ? rows + 1 : 0) {}
  FakeSpreadsheet app;
  RecordingLinkHost host;
  GridStore grid;
  cExcelLink link;
};

// Joins the fake's recorded calls with a space after each one, so every expected call string in
// these tests ends in a space, as in "Start Release ".
std::string Calls(const FakeSpreadsheet& app) {
  std::string s;
  for (const auto& c : app.calls) s += c + " ";
  return s;
}

}  // namespace

TEST(ExcelLink, ColumnLetters) {
  // The cases cover single letters, the first two-letter name after Z, the roll-over from AZ to
  // BA, and the last name ZZ at 702 (26 + 26*26). The out-of-range values 0 and 703 both give
  // empty text.
  const std::pair<int, const char*> cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"}, {52, "AZ"},
                                               {53, "BA"}, {702, "ZZ"}, {0, ""},    {703, ""}};
  for (const auto& [n, letters] : cases) EXPECT_EQ(ColumnLetters(n), letters) << n;
}

TEST(ExcelLink, CellValuesNumbersOnlyWhenTheSpreadsheetHoldsThemExactly) {
  // Each text here must come back as a number equal to the expected double, including the exponent
  // form and a 15-digit integer.
  const std::pair<const char*, double> numbers[] = {{"0", 0},
                                                    {"42", 42},
                                                    {"-7", -7},
                                                    {"3.25", 3.25},
                                                    {"0.5", 0.5},
                                                    {"1.5E+10", 1.5e10},
                                                    {"123456789012345", 123456789012345.0}};
  for (const auto& [text, value] : numbers) {
    const SheetValue v = CellValue(text);
    EXPECT_TRUE(v.isNumber) << text;
    EXPECT_EQ(v.number, value) << text;
  }
  // These must stay text: a leading zero, 16 digits (one more than the accepted 15), negative
  // zero, a dangling or bare point, a plus sign, a cut-off exponent, a date, a formula, the empty
  // text, a leading space, a thousands separator and NaN.
  const char* texts[] = {"007", "1234567890123456", "-0",   "1.", ".5", "+1",    "1e",
                         "12a", "2024-01-02",       "=1+1", "",   " 1", "1,000", "NaN"};
  for (const char* text : texts) {
    const SheetValue v = CellValue(text);
    EXPECT_FALSE(v.isNumber) << text;
    // A text cell carries its input unchanged.
    EXPECT_EQ(v.text, text);
  }
  EXPECT_EQ(CellValue(S("名前")).text, "名前");  // CP932 in, UTF-8 out
}

TEST(ExcelLink, CheckFileName) {
  TempDir dir;
  WriteFile(dir.File("book.XLS"), "data");
  WriteFile(dir.File("empty.xls"), "");
  WriteFile(dir.File("book.xlsx"), "data");
  // Both warnings are prefixes; each case appends the name and a closing parenthesis.
  const std::string abnormal = S("指定されたﾌｧｲﾙ名が異常です。(");
  const std::string notExcel = S("指定されたﾌｧｲﾙはExcelﾌｧｲﾙではありません。(");
  // Each case gives the name, whether it is accepted and the single warning expected. An empty
  // warning means the check ends without any message, as for an empty file, a missing file or a
  // bare a.xls that does not exist.
  struct {
    std::string name;
    bool ok;
    std::string warning;
  } cases[] = {
      {"", false, ""},
      {"a.xl", false, abnormal + "a.xl)"},
      {".xls", false, abnormal + ".xls)"},
      {dir.File("book.XLS"), true, ""},  // the extension ignores case
      {dir.File("book.xlsx"), false, notExcel + dir.File("book.xlsx") + ")"},
      {dir.File("book"), false, notExcel + dir.File("book") + ")"},
      {dir.File("empty.xls"), false, ""},
      {dir.File("missing.xls"), false, ""},
      {"a.xls", false, ""},
  };
  for (const auto& c : cases) {
    // A fresh link for each case keeps the host's messages from one case out of the next.
    Link l;
    EXPECT_EQ(l.link.CheckFileName(c.name), c.ok) << c.name;
    if (c.warning.empty())
      EXPECT_TRUE(l.host.shown.empty()) << c.name;
    else
      EXPECT_EQ(l.host.shown, std::vector<std::string>{"W:" + c.warning}) << c.name;
    // No case may reach the application: the name is judged from its text and the file alone.
    EXPECT_TRUE(l.app.calls.empty());
  }
}

TEST(ExcelLink, ListSheetsReadsTheNamesAndClosesTheWorkbook) {
  TempDir dir;
  const std::string book = dir.File("book.xls");
  WriteFile(book, "data");
  Link l;
  // Gives the fake the sheet names it reports for this book.
  l.app.files[book] = {"Sheet1", "売上"};
  EXPECT_TRUE(l.link.ListSheets(book));
  EXPECT_EQ(l.link.SheetList(), (std::vector<std::string>{"Sheet1", S("売上")}));
  // The workbook is opened, read and closed in that order, and the names stay in the link for
  // later validation.
  EXPECT_EQ(Calls(l.app), "Open(" + book + ") SheetNames CloseWorkbook ");

  // A name of a missing file: nothing asked of the application, the list stays.
  l.app.calls.clear();
  EXPECT_FALSE(l.link.ListSheets(dir.File("a.xls")));
  EXPECT_TRUE(l.app.calls.empty());
  EXPECT_EQ(l.link.SheetList().size(), 2u);

  // An error of the application: one message, the workbook closed, the list emptied.
  l.app.failOn = "SheetNames";
  l.app.failDetail = "damaged";
  // The listing still returns true when the application fails. Only the single warning and the
  // emptied list show the failure.
  EXPECT_TRUE(l.link.ListSheets(book));
  EXPECT_EQ(l.host.shown,
            std::vector<std::string>{"W:" + S("ｴｸｾﾙ連携に失敗しました。") + "\ndamaged"});
  EXPECT_TRUE(l.link.SheetList().empty());
  EXPECT_EQ(l.app.calls.back(), "CloseWorkbook");
}

TEST(ExcelLink, ValidateMessagesInTheirOrder) {
  const std::string sameFile = S("既存ﾌｧｲﾙと複写先ﾌｧｲﾙが同一です。(");
  const std::string noSrcFile = S("既存ﾌｧｲﾙ名が設定されていません。");
  const std::string noDestFile = S("複写先ﾌｧｲﾙ名が設定されていません。");
  const std::string sameSheet = S("既存ｼｰﾄと複写先ｼｰﾄが同一です。(");
  const std::string noSrcSheet = S("既存ｼｰﾄ名が設定されていません。");
  const std::string noDestSheet = S("複写先ｼｰﾄ名が設定されていません。");
  // The cases run in the order the checks run, and the first failing check gives the only message.
  // The first case, with both names empty, gets the same-file message rather than a missing-name
  // one, so sameness is checked before missing names, for files and for sheets alike.
  struct {
    int file, sheet;
    const char *src, *dest, *srcSheet, *destSheet;
    std::string message;
  } cases[] = {
      {kFileCopy, kSheetCopy, "", "", "", "", sameFile + ")"},  // both empty: "the same"
      {kFileCopy, kSheetNew, "a.xls", "a.xls", "", "", sameFile + "a.xls)"},
      {kFileCopy, kSheetNew, "", "b.xls", "", "", noSrcFile},
      {kFileCopy, kSheetNew, "a.xls", "", "", "", noDestFile},
      {kFileExisting, kSheetNew, "", "", "", "", noSrcFile},
      {kFileExisting, kSheetCopy, "a.xls", "", "", "", sameSheet + ")"},
      {kFileExisting, kSheetCopy, "a.xls", "", "S1", "S1", sameSheet + "S1)"},
      {kFileExisting, kSheetCopy, "a.xls", "", "", "S2", noSrcSheet},
      {kFileExisting, kSheetCopy, "a.xls", "", "S1", "", noDestSheet},
      {kFileExisting, kSheetExisting, "a.xls", "", "", "", noSrcSheet},
      {kFileExisting, kSheetExisting, "a.xls", "", "S1", "", ""},
      {kFileCopy, kSheetCopy, "a.xls", "b.xls", "S1", "S2", ""},
      {kFileNew, kSheetNew, "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    Link l;
    ExcelLinkOptions o;
    o.fileMode = c.file;
    o.sheetMode = c.sheet;
    o.srcFile = c.src;
    o.destFile = c.dest;
    o.srcSheet = c.srcSheet;
    o.destSheet = c.destSheet;
    // Validate returns true exactly when no message is expected, and shows at most that one
    // warning.
    EXPECT_EQ(l.link.Validate(o), c.message.empty()) << c.message;
    if (c.message.empty())
      EXPECT_TRUE(l.host.shown.empty());
    else
      EXPECT_EQ(l.host.shown, std::vector<std::string>{"W:" + c.message});
  }
}

TEST(ExcelLink, ValidateRefusesTwoSpellingsOfOneFile) {
  TempDir dir;
  WriteFile(dir.File("a.xls"), "data");
  Link l;
  ExcelLinkOptions o;
  o.fileMode = kFileCopy;
  o.srcFile = dir.File("a.xls");
  // The same file spelled with /./ must count as the same, so the comparison is not of the raw
  // text. The message quotes the source spelling.
  o.destFile = dir.path() + "/./a.xls";
  EXPECT_FALSE(l.link.Validate(o));
  EXPECT_EQ(l.host.shown, std::vector<std::string>{"W:" + S("既存ﾌｧｲﾙと複写先ﾌｧｲﾙが同一です。(") +
                                                   o.srcFile + ")"});
}

TEST(ExcelLink, AnExistingDestinationSheetIsOverwrittenOnlyAfterOk) {
  const std::string question =
      "Q:" + S("指定された複写先ｼｰﾄが存在します。(S2)") + "\n" + S("上書きしてよろしいですか？");
  ExcelLinkOptions o;
  o.fileMode = kFileExisting;
  o.sheetMode = kSheetCopy;
  o.srcFile = "a.xls";
  o.srcSheet = "S1";
  o.destSheet = "S2";
  for (bool answer : {false, true}) {
    Link l;
    l.link.SetSheetList({"S1", "S2"});
    // The host answers the overwrite question with `answer`; both Validate and OverwriteSheet must
    // follow that answer.
    l.host.answers = {answer};
    EXPECT_EQ(l.link.Validate(o), answer);
    EXPECT_EQ(l.link.OverwriteSheet(), answer);
    EXPECT_EQ(l.host.shown, std::vector<std::string>{question});
  }
  Link fresh;  // a destination not in the list: no question
  fresh.link.SetSheetList({"S1"});
  EXPECT_TRUE(fresh.link.Validate(o));
  EXPECT_FALSE(fresh.link.OverwriteSheet());
  EXPECT_TRUE(fresh.host.shown.empty());
}

TEST(ExcelLink, WholeResultCountAndAddressWithAndWithoutTheTitleRow) {
  for (bool title : {false, true}) {
    Link l;
    // A one-cell selection, which the default whole-result option ignores: the question still
    // counts all 3 rows.
    l.grid.Select(2, 1, 2, 1);
    ExcelLinkOptions o;
    o.title = title;
    ASSERT_TRUE(l.link.Ok(o));
    EXPECT_EQ(l.host.shown.front(), "Q:3" + S("件をｴｸｾﾙに貼り付けます。よろしいですか？"));
    // The title adds one row to the range. 3 rows give A1:B3, or A1:B4 with the title; the two
    // fields take columns A and B.
    EXPECT_EQ(Calls(l.app), std::string("Visible(0) Alerts(0) AddWorkbook ActiveSheetName ") +
                                (title ? "Put(Sheet1,A1:B4)" : "Put(Sheet1,A1:B3)") +
                                " Select(Sheet1,A1) Alerts(1) ReleaseWorkbook Visible(1) ");
    ASSERT_EQ(l.app.put.size(), title ? 4u : 3u);
    const SheetRow& first = l.app.put[0];
    if (title) {
      EXPECT_EQ(first[0].text, "id");
      EXPECT_FALSE(first[0].isNumber);
    } else {
      // Without the title the first put row is data: id 1 becomes a number, while the name stays
      // text.
      EXPECT_TRUE(first[0].isNumber);
      EXPECT_EQ(first[0].number, 1);
      EXPECT_EQ(first[1].text, "名前1");
    }
    EXPECT_EQ(l.host.shown.back(), "end");
    EXPECT_TRUE(l.link.Pasted());
    EXPECT_TRUE(l.link.Closing());
    EXPECT_EQ(l.grid.Row(), 2);  // the current cell comes back
    EXPECT_EQ(l.grid.Col(), 1);
  }
}

// Values holding characters Shift-JIS cannot hold reach the spreadsheet
// whole, as text; the others as before.
TEST(ExcelLink, ValuesOutsideShiftJisArePastedWhole) {
  Link l(3);
  // Row 0 is the title row, so these replace the name field's title, the names of rows 1 and 2,
  // and the id of row 3.
  l.grid.SetTextAt(0, 2, std::string("café"));
  l.grid.SetTextAt(1, 2, std::string("Genève"));
  l.grid.SetTextAt(2, 2, std::string("𠮷野家"));
  l.grid.SetTextAt(3, 1, std::string("1½"));
  ExcelLinkOptions o;
  o.title = true;
  ASSERT_TRUE(l.link.Ok(o));
  // Three rows plus the title give 4 put rows, and the untouched name of row 3 still arrives as
  // 名前3.
  ASSERT_EQ(l.app.put.size(), 4u);
  EXPECT_EQ(l.app.put[0][1].text, "café");
  EXPECT_EQ(l.app.put[1][1].text, "Genève");
  EXPECT_EQ(l.app.put[2][1].text, "𠮷野家");
  EXPECT_EQ(l.app.put[3][1].text, "名前3");
  EXPECT_FALSE(l.app.put[3][0].isNumber);
  EXPECT_EQ(l.app.put[3][0].text, "1½");
  // The id of row 2 is still a number, so only the changed cell turned into text.
  EXPECT_TRUE(l.app.put[2][0].isNumber);
}

TEST(ExcelLink, SelectionDraggedUpwardIsCountedAndPastedLikeDownward) {
  Link l(5);
  l.grid.Select(4, 2, 2, 1);  // from row 4 column 2 up to row 2 column 1
  ExcelLinkOptions o;
  o.allRows = false;
  o.title = true;
  // Rows 2 to 4, counted inclusively, give 3 whichever end the drag started from.
  EXPECT_EQ(l.link.RowCount(false), 3);
  ASSERT_TRUE(l.link.Ok(o));
  EXPECT_EQ(l.host.shown.front(), "Q:3" + S("件をｴｸｾﾙに貼り付けます。よろしいですか？"));
  // Field columns 1 and 2 map to A and B; 3 rows plus the title give rows 1 to 4.
  EXPECT_NE(Calls(l.app).find("Put(Sheet1,A1:B4)"), std::string::npos);
  ASSERT_EQ(l.app.put.size(), 4u);
  EXPECT_EQ(l.app.put[0][1].text, "name");
  // The first data row is grid row 2, the top of the selection, so its id is 2; the last row is
  // grid row 4.
  EXPECT_EQ(l.app.put[1][0].number, 2);
  EXPECT_EQ(l.app.put[3][1].text, "名前4");
}

TEST(ExcelLink, DeclinedConfirmationOrFailedCheckLeavesEverythingAlone) {
  Link l;
  l.host.answers = {false};
  // Answering no to the confirmation, and then failing validation, must each stop before any call
  // to the application.
  EXPECT_FALSE(l.link.Ok(ExcelLinkOptions{}));
  ExcelLinkOptions o;
  o.fileMode = kFileExisting;
  EXPECT_FALSE(l.link.Ok(o));  // no source file
  EXPECT_TRUE(l.app.calls.empty());
  EXPECT_FALSE(l.link.Pasted());
  EXPECT_FALSE(l.link.Closing());
}

TEST(ExcelLink, NothingToPasteAndTooManyColumnsAreRefusedBeforeTheQuestion) {
  Link empty(0);
  // With zero rows the link warns and never asks the question.
  EXPECT_FALSE(empty.link.Ok(ExcelLinkOptions{}));
  EXPECT_EQ(empty.host.shown, std::vector<std::string>{"W:" + S("貼り付けるﾃﾞｰﾀがありません。")});

  // 703 fields is one past ZZ, the last column name. The 702-field case below is accepted and ends
  // at ZZ.
  Link wide(1, 703);
  EXPECT_FALSE(wide.link.Ok(ExcelLinkOptions{}));
  EXPECT_EQ(wide.host.shown, std::vector<std::string>{"W:" + S("列数が多すぎます。(703列)") + "\n" +
                                                      S("貼り付けられるのは702列までです。")});
  EXPECT_TRUE(wide.app.calls.empty());

  Link widest(1, 702);
  EXPECT_TRUE(widest.link.Ok(ExcelLinkOptions{}));
  EXPECT_NE(Calls(widest.app).find("Put(Sheet1,A1:ZZ1)"), std::string::npos);
}

TEST(ExcelLink, TransferForEachFileAndSheetMode) {
  TempDir dir;
  const std::string src = dir.File("src.xls"), dest = dir.File("dest.xls");
  // Each case lists the calls expected between the fixed opening and closing calls, for one file
  // mode and sheet mode.
  struct {
    int file, sheet;
    std::string calls;
  } cases[] = {
      {kFileExisting, kSheetNew,
       "Open(" + src +
           ") AddSheet Activate(Sheet3) Clear(Sheet3) Put(Sheet3,A1:B3) "
           "Select(Sheet3,A1) "},
      {kFileExisting, kSheetExisting,
       "Open(" + src + ") Activate(S1) Clear(S1) Put(S1,A1:B3) Select(S1,A1) "},
      // The old destination goes, the source takes its name, a fresh sheet
      // takes the source's name and gets the rows.
      {kFileExisting, kSheetCopy,
       "Open(" + src +
           ") Delete(S2) Rename(S1,S2) AddSheet Rename(Sheet3,S1) Activate(S1) "
           "Clear(S1) Put(S1,A1:B3) Select(S1,A1) "},
      // The copy is saved before anything changes.
      {kFileCopy, kSheetExisting,
       "Open(" + src + ") SaveCopyAs(" + dest +
           ") Activate(S1) Clear(S1) Put(S1,A1:B3) "
           "Select(S1,A1) "},
  };
  WriteFile(src, "a workbook");
  for (const auto& c : cases) {
    // The destination is rewritten for every case, so the copy mode always finds an existing file
    // that it must delete before saving.
    WriteFile(dest, "an older file");
    Link l;
    l.app.files[src] = {"S1", "S2"};
    l.link.SetSheetList({"S1", "S2"});
    ExcelLinkOptions o;
    o.fileMode = c.file;
    o.sheetMode = c.sheet;
    o.srcFile = src;
    o.destFile = dest;
    o.srcSheet = "S1";
    o.destSheet = "S2";
    ASSERT_TRUE(l.link.Ok(o)) << c.calls;
    // Every mode is wrapped the same way: the application is hidden and silenced before, and
    // afterwards its alerts come back, the workbook is released and the application is shown
    // again.
    EXPECT_EQ(Calls(l.app),
              "Visible(0) Alerts(0) " + c.calls + "Alerts(1) ReleaseWorkbook Visible(1) ");
    // The copy mode deletes an existing destination before saving the copy.
    EXPECT_EQ(::access(dest.c_str(), F_OK) == 0, c.file != kFileCopy);
  }
}

TEST(ExcelLink, StartFailuresSayWhatIsNeededAndTheDialogIsNotShown) {
  const std::string need = S("このﾌﾟﾛｸﾞﾗﾑの実行にはLibreOffice Calcが必要です。");
  struct {
    ESpreadsheetError::Kind kind;
    std::string detail, message;
  } cases[] = {
      {ESpreadsheetError::kMissing, "", need},
      {ESpreadsheetError::kTimeout, "",
       need + "\n" + S("LibreOffice Calcが7秒以内に起動しませんでした。")},
      {ESpreadsheetError::kApplication, "", S("ｴｸｾﾙ連携に失敗しました。")},
      {ESpreadsheetError::kApplication, "no profile", "no profile"},
  };
  // Each kind of start failure gives its own warning. An application error shows its detail when
  // it has one, and the general failure line otherwise.
  for (const auto& c : cases) {
    Link l;
    l.app.failOn = "Start";
    l.app.failKind = c.kind;
    l.app.failDetail = c.detail;
    EXPECT_FALSE(l.link.Start(SpreadsheetStart{}));
    EXPECT_EQ(l.host.shown, std::vector<std::string>{"W:" + c.message});
    // A failed start leaves the link closing, so the dialog is never shown.
    EXPECT_TRUE(l.link.Closing());
    l.link.Close();
    EXPECT_EQ(Calls(l.app), "Start Release ");  // no Quit: nothing was started
  }
  Link ok;
  EXPECT_TRUE(ok.link.Start(SpreadsheetStart{}));
  // A successful start hides the application at once.
  EXPECT_EQ(Calls(ok.app), "Start Visible(0) ");
  EXPECT_FALSE(ok.link.Closing());
}

TEST(ExcelLink, AnErrorDuringTheTransferIsShownOnceAndEverythingComesBack) {
  TempDir dir;
  const std::string src = dir.File("src.xls");
  WriteFile(src, "a workbook");
  // One failure comes during the paste itself, the other during the sheet renaming before it; each
  // must be shown exactly once.
  for (const char* failing : {"Put", "Rename"}) {
    Link l;
    l.app.files[src] = {"S1"};
    l.app.failOn = failing;
    l.app.failDetail = "refused";
    // A one-cell selection at row 3, column 2; the current cell must come back to row 3
    // afterwards.
    l.grid.Select(3, 2, 3, 2);
    ExcelLinkOptions o;
    o.fileMode = kFileExisting;
    o.sheetMode = kSheetCopy;
    o.srcFile = src;
    o.srcSheet = "S1";
    o.destSheet = "S2";
    EXPECT_FALSE(l.link.Ok(o));
    const std::string failure = "W:" + S("ｴｸｾﾙ連携に失敗しました。") + "\nrefused";
    EXPECT_EQ(std::count(l.host.shown.begin(), l.host.shown.end(), failure), 1) << failing;
    if (std::string(failing) == "Put") {
      // The controls and the result window came back after the failed paste.
      EXPECT_EQ(l.host.shown[1], "begin");
      EXPECT_EQ(l.host.shown[2], "end");
    }
    // The half-made workbook is closed as the call just before the last one.
    EXPECT_EQ(l.app.calls[l.app.calls.size() - 2], "CloseWorkbook");  // the half-made workbook
    EXPECT_FALSE(l.link.Pasted());
    EXPECT_FALSE(l.link.Closing());  // the dialog stays open
    EXPECT_EQ(l.grid.Row(), 3);
    l.link.Cancel();
    // Cancel after a failed paste quits the application, because no paste succeeded.
    EXPECT_EQ(l.app.calls.back(), "Quit");
  }
}

TEST(ExcelLink, ASourceWorkbookGoneSinceItsSheetsWereListedIsNamedInJapanese) {
  TempDir dir;
  const std::string book = dir.File("gone.xls");
  WriteFile(book, "a workbook");
  for (int mode : {kFileExisting, kFileCopy}) {
    Link l;
    l.app.files[book] = {"S1"};
    ASSERT_TRUE(l.link.ListSheets(book));
    // The file is removed after its sheets were listed, so Ok finds it gone.
    ASSERT_EQ(::unlink(book.c_str()), 0);
    ExcelLinkOptions o;
    o.fileMode = mode;
    o.sheetMode = kSheetExisting;
    o.srcFile = book;
    o.destFile = dir.File("copy.xls");
    o.srcSheet = "S1";
    l.app.calls.clear();
    EXPECT_FALSE(l.link.Ok(o));
    ASSERT_EQ(l.host.shown.size(), 2u);  // the question, then the failure
    EXPECT_EQ(l.host.shown[1], "W:" + S("ｴｸｾﾙ連携に失敗しました。") + "\n" + S("ファイル ") + book +
                                   S(" を開けません。そのようなファイルやディレクトリはありません。"));
    EXPECT_EQ(Calls(l.app).find("Open("), std::string::npos) << "the application is not asked";
    EXPECT_FALSE(l.link.Pasted());
    EXPECT_FALSE(l.link.Closing());  // the dialog stays open for another try
    // The file is restored so the next mode starts from the same state.
    WriteFile(book, "a workbook");
  }
}

TEST(ExcelLink, AnApplicationThatDidNotAnswerIsNamedWithTheBound) {
  Link l;
  l.app.failOn = "AddWorkbook";
  l.app.failKind = ESpreadsheetError::kTimeout;  // the fake's bound is 7 seconds
  EXPECT_FALSE(l.link.Ok(ExcelLinkOptions{}));
  EXPECT_EQ(l.host.shown.back(), "W:" + S("ｴｸｾﾙ連携に失敗しました。") + "\n" +
                                     S("LibreOffice Calcが7秒以内に応答しませんでした。"));
  EXPECT_FALSE(l.link.Closing());  // the dialog stays for another try
  // With the failure cleared, the same link pastes, so the timeout did not end it.
  l.app.failOn.clear();
  EXPECT_TRUE(l.link.Ok(ExcelLinkOptions{}));
}

TEST(ExcelLink, CancelEscAndClosing) {
  {
    Link l;  // Cancel before a paste quits the application
    l.link.Cancel();
    l.link.Close();
    EXPECT_EQ(Calls(l.app), "Quit Release ");
  }
  {
    Link l;  // Esc closes without quitting
    l.link.Escape();
    l.link.Close();
    EXPECT_EQ(Calls(l.app), "Release ");
  }
  {
    Link l;  // closed by the title bar: as Cancel
    l.link.Close();
    // A second Close adds no call: the expected calls hold Quit and Release once each.
    l.link.Close();
    EXPECT_EQ(Calls(l.app), "Quit Release ");
  }
  {
    Link l;  // after a paste the application stays for the user
    ASSERT_TRUE(l.link.Ok(ExcelLinkOptions{}));
    l.app.calls.clear();
    l.link.Cancel();
    l.link.Close();
    EXPECT_EQ(Calls(l.app), "Release ");
  }
}

// A long paste goes in pieces of rows, one after another, counted by the
// link's progress; a cancel between two pieces stops it there, keeps the rows
// pasted so far and finishes as a paste does.
TEST(ExcelLink, ALongPasteGoesInPiecesAndACancelKeepsTheRowsPastedSoFar) {
  for (bool cancel : {false, true}) {
    Link l(3000);
    std::vector<std::string> addresses;
    size_t rows = 0;
    // Runs after each piece is put. It checks that the piece follows on from the last one, counts
    // its rows and, when cancelling, cancels the progress during the first piece.
    l.app.onPut = [&] {
      addresses.push_back(l.app.calls.back());
      // The pieces must be contiguous: a piece's first id equals the rows counted so far plus one,
      // so 257 after a first piece of 256 rows.
      ASSERT_EQ(l.app.put.front().front().number, static_cast<double>(rows + 1)) << addresses.back();
      rows += l.app.put.size();
      if (cancel) l.link.Progress().Cancel();
    };
    ASSERT_TRUE(l.link.Ok(ExcelLinkOptions{}));
    ASSERT_GE(addresses.size(), 1u);
    // With no title, the first piece covers rows 1 to 256 of the sheet.
    EXPECT_EQ(addresses.front(), "Put(Sheet1,A1:B256)");
    EXPECT_EQ(l.link.Progress().Total(), 3000u);
    EXPECT_EQ(l.link.Progress().Done(), rows);
    if (cancel) {
      // A cancel during the first piece stops before a second piece is put, so exactly 256 rows
      // are pasted.
      EXPECT_EQ(addresses.size(), 1u);
      EXPECT_EQ(rows, 256u);
    } else {
      EXPECT_GE(addresses.size(), 2u);
      // Without a cancel, the last piece ends at row 3000.
      EXPECT_EQ(addresses.back().substr(addresses.back().find(':')), ":B3000)");
      EXPECT_EQ(rows, 3000u);
    }
    // Either way the workbook is left to the user with the rows it got.
    const std::string calls = Calls(l.app);
    // After the pieces, the workbook is finished exactly as after a whole paste.
    EXPECT_EQ(calls.substr(calls.find("Select")), "Select(Sheet1,A1) Alerts(1) ReleaseWorkbook Visible(1) ");
    EXPECT_TRUE(l.link.Pasted());
    EXPECT_EQ(l.host.shown.back(), "end");
  }
}

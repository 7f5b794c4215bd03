// The result window's texts and cell work, without a window: the save text
// and its quoting, the copy with field names, the program-code lines,
// masking and difference marks.
#include <array>
#include <random>

#include "platform/Clipboard.h"
#include "result/GridMasking.h"
#include "result/GridStore.h"
#include "run/QueryResult.h"
#include "result/ResultText.h"
#include "sqltext/cText.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

// A grid as a result window fills it: headers in row 0, adopted columns of
// values below (NULLs read as nullText), row numbers in column 0.
GridStore ResultGrid(const std::vector<std::string>& names,
                     const std::vector<std::vector<const char*>>& rows,
                     const std::string& nullText = "") {
  GridStore g;
  g.SetRows(static_cast<int>(rows.size()) + 1);
  g.SetCols(static_cast<int>(names.size()) + 1);
  for (size_t c = 0; c < names.size(); ++c) SetCellText(g, 0, static_cast<int>(c) + 1, names[c]);
  std::vector<TextColumn> cols(names.size());
  for (const auto& row : rows)
    for (size_t c = 0; c < names.size(); ++c)
      row[c] ? cols[c].Append(row[c]) : cols[c].AppendNull();
  if (!rows.empty()) g.AdoptColumns(std::move(cols), nullText);
  return g;
}

std::array<int, 4> Corners(const GridStore& g) { return {g.Row(), g.Col(), g.RowSel(), g.ColSel()}; }

TEST(CsvWriter, QuotesOnlyFieldsThatWouldBreakTheRow) {
  struct {
    const char* value;
    const char* field;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"  spaced  ", "  spaced  "},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\rbreak", "\"line\rbreak\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"tab\there", "\"tab\there\""},
      {"<NULL>", "<NULL>"},
  };
  for (const auto& c : cases) EXPECT_EQ(CsvField(c.value), c.field) << test::Hex(c.value);
  // Double-byte characters whose second byte is 0x5C or 0x7C stay as they are.
  const std::string kanji = S("表ソ能|");
  EXPECT_EQ(CsvField(kanji), kanji);
  EXPECT_EQ(CsvField(S("表,ソ")), "\"" + S("表,ソ") + "\"");
}

TEST(CsvWriter, CleanResultKeepsTheCommaCrFormat) {
  GridStore g = ResultGrid({"id", S("名前")}, {{"1", "abc"}, {"2", nullptr}, {"3", S("ｶﾅ漢字").c_str()}});
  EXPECT_EQ(GetCsvText(g), "id," + S("名前") + "\r1,abc\r2,\r3," + S("ｶﾅ漢字"));
  // Reading the block selects it, as the grid functions leave it.
  EXPECT_EQ(g.Row(), 0);
  EXPECT_EQ(g.Col(), 1);
  EXPECT_EQ(g.RowSel(), 3);
  EXPECT_EQ(g.ColSel(), 2);
}

TEST(CsvWriter, ResultWithoutRowsGivesTheFieldNamesOnly) {
  GridStore g = ResultGrid({"a", "b", "c"}, {});
  EXPECT_EQ(GetCsvText(g), "a,b,c");
}

TEST(CsvWriter, EditedAndMaskedCellsAreSavedAsTheyNowRead) {
  GridStore g = ResultGrid({"a", "b"}, {{"1", "x"}, {"2", "y"}}, "<NULL>");
  SetCellText(g, 2, 2, "now, edited");
  g.Select(1, 1, 1, 1);
  MaskSelection(g, "*", S("※"));
  EXPECT_EQ(GetCsvText(g), "a,b\r*,x\r2,\"now, edited\"");
}

TEST(ResultText, WriterReplacesTheFileInTheChosenCode) {
  test::TempDir dir;
  const std::string text = "id,名前\r1,ｱ";
  const std::string sjis = test::Sjis(text);
  ASSERT_TRUE(WriteResultText(dir.File("s.csv"), text, kCodeSjis));
  EXPECT_EQ(test::ReadFile(dir.File("s.csv")), sjis);
  ASSERT_TRUE(WriteResultText(dir.File("e.csv"), text, kCodeEuc));
  EXPECT_EQ(test::ReadFile(dir.File("e.csv")), cText::SjisToEuc(sjis));
  ASSERT_TRUE(WriteResultText(dir.File("u.csv"), text, kCodeUtf8));
  EXPECT_EQ(test::ReadFile(dir.File("u.csv")), text);
  // Any other save type means EUC-JP as well.
  ASSERT_TRUE(WriteResultText(dir.File("e.csv"), "x", 7));
  test::RecordingDisplay shown;
  EXPECT_FALSE(WriteResultText(dir.File("no/such/dir.csv"), text, kCodeSjis));
  EXPECT_EQ(shown.messages.size(), 1u);
}

TEST(ResultText, CopyWithFieldNamesPutsTheHeaderLineFirstAndKeepsTheSelection) {
  GridStore g = ResultGrid({"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}});
  struct {
    int row, col, rowSel, colSel;
    const char* clip;
  } cases[] = {
      {1, 2, 2, 3, "b\tc\r2\t3\r5\t6"},
      {3, 3, 2, 2, "b\tc\r5\t6\r8\t9"},  // dragged up and to the left
      {2, 1, 2, 1, "a\r4"},
      {1, 0, 1, 1, "\ta\r1\t1"},         // the row-number column has no name
  };
  for (const auto& c : cases) {
    g.Select(c.row, c.col, c.rowSel, c.colSel);
    CopySelectionWithFieldNames(g);
    EXPECT_EQ(Clipboard().GetText(), c.clip);
    EXPECT_EQ(Corners(g), (std::array<int, 4>{c.row, c.col, c.rowSel, c.colSel}));
  }
}

TEST(ResultText, SqlCodeLines) {
  struct {
    const char* sql;
    const char* v;
    const char* m;
    const char* p;
    const char* s;
    bool closeSpace;
    const char* code;
  } cases[] = {
      {"SELECT *", "sql", "&", "", "\"", true, "sql = sql & \"SELECT * \""},
      {"SELECT *", "sql", "&", "", "\"", false, "sql = sql & \"SELECT *\""},
      {"SELECT *", "", "+", ";", "'", false, " + 'SELECT *';"},
      {"SELECT *", "", "", "", "", true, "  SELECT *"},
      {"  SELECT a,\r\n\r\n   b\r\n\t\r\nFROM t  \r\n", "s", ".", ";", "\"", true,
       "s = s . \"SELECT a, \";\ns = s . \"b \";\ns = s . \"FROM t \";"},
      {"", "v", "&", "", "\"", false, "v = v & \"\""},
      // A lone LF is no line break here.
      {"SELECT\na", "v", "&", "", "", false, "v = v & SELECT\na"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeSqlCode(c.sql, c.v, c.m, c.p, c.s, c.closeSpace), c.code) << c.sql;
}

TEST(ResultText, MemoIsTheStatementOnOneLineCutTo64Bytes) {
  const std::string x60(60, 'x');
  const struct {
    std::string sql, memo;
  } cases[] = {
      {"SELECT *\r\nFROM t\r\nWHERE a = 1", "SELECT * FROM t WHERE a = 1"},
      {"SELECT *\nFROM t\rWHERE\ta = 1", "SELECT * FROM t WHEREa = 1"},
      {"SELECT\r\n\r\n1", "SELECT  1"},
      {"SELECT '" + x60 + "'", ("SELECT '" + x60).substr(0, 64)},
      // A three-byte character across the cut is left out whole.
      {x60 + "ab" + S("日本"), x60 + "ab"},
      {x60 + "a" + S("日本"), x60 + "a" + S("日")},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultMemoText(c.sql), c.memo) << c.sql;
  QueryResult r;
  r.sessionName = S("本番");
  r.dataSource = "/data/x.db";
  EXPECT_EQ(ResultCaption(r), S("tolvane [本番] - [/data/x.db] "));
}

TEST(Masking, MixedTextsKeepTheirByteLength) {
  const std::string kata2 = S("ｱｲ"), kanji2 = S("漢字"), mixed = S("Aあｱ1");
  GridStore g = ResultGrid({"a", "b"}, {{"abc", kanji2.c_str()}, {kata2.c_str(), mixed.c_str()},
                                        {nullptr, ""}}, "<NULL>");
  g.Select(3, 2, 1, 1);  // dragged from the bottom right
  MaskSelection(g, "*", S("※"));
  EXPECT_EQ(g.TextAt(1, 1), "***");
  EXPECT_EQ(g.TextAt(1, 2), S("※※"));
  EXPECT_EQ(g.TextAt(2, 1), S("※"));
  // A, then あ, then ｱ with the 1 after it.
  EXPECT_EQ(g.TextAt(2, 2), "*" + S("※※"));
  EXPECT_EQ(g.TextAt(3, 1), "******");  // the shown "<NULL>"
  EXPECT_EQ(g.TextAt(3, 2), "");
  // The current cell is back where the drag started; the selection is that cell.
  EXPECT_EQ(Corners(g), (std::array<int, 4>{3, 2, 3, 2}));
  // Headers and row numbers are untouched when outside the block.
  EXPECT_EQ(g.TextAt(0, 1), "a");
  EXPECT_EQ(g.TextAt(1, 0), "1");
}

TEST(Masking, BlockDraggedEitherWayAndOverHeadersAndRowNumbers) {
  const std::vector<std::vector<const char*>> rows = {{"ab", "cd"}, {"ef", "gh"}, {"ij", "kl"}};
  GridStore down = ResultGrid({"x", "y"}, rows), up = ResultGrid({"x", "y"}, rows);
  down.Select(0, 0, 2, 1);
  up.Select(2, 1, 0, 0);
  MaskSelection(down, "#", "");
  MaskSelection(up, "#", "");
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(down.TextAt(r, c), up.TextAt(r, c)) << r << "," << c;
  EXPECT_EQ(down.TextAt(0, 1), "#");
  EXPECT_EQ(down.TextAt(2, 0), "#");
  EXPECT_EQ(down.TextAt(2, 1), "##");
  EXPECT_EQ(down.TextAt(3, 1), "ij");  // below the block
  EXPECT_EQ(down.TextAt(1, 2), "cd");  // right of it
  EXPECT_EQ(down.TextAt(3, 0), "3");
}

TEST(Masking, EditedCellsAndMaskSettingsOfOtherLengths) {
  GridStore g = ResultGrid({"a"}, {{"xy"}, {"zz"}});
  SetCellText(g, 2, 1, S("編集"));
  g.Select(1, 1, 2, 1);
  // A one-byte full mask is that byte and a space; only the first byte of a
  // longer half mask is used.
  MaskSelection(g, "+-", "#");
  EXPECT_EQ(g.TextAt(1, 1), "++");
  EXPECT_EQ(g.TextAt(2, 1), "# # ");
  // An empty half mask ends the masked text at the first single-byte character.
  SetCellText(g, 1, 1, S("漢") + "a" + S("字"));
  g.Select(1, 1, 1, 1);
  MaskSelection(g, "", S("※"));
  EXPECT_EQ(g.TextAt(1, 1), S("※"));
}

TEST(Difference, MarksDifferingCellsAndTheirRowNumbersInBoth) {
  GridStore a = ResultGrid({"id", "name"}, {{"1", "x"}, {"2", "y"}, {"3", "z"}, {"4", "w"}});
  GridStore b = ResultGrid({"id", "label"}, {{"1", "x"}, {"2", "Y"}});
  MarkDifferences(a, b);
  for (GridStore* g : {&a, &b}) {
    EXPECT_TRUE(g->IsMarked(0, 2));   // renamed column
    EXPECT_TRUE(g->IsMarked(0, 0));
    EXPECT_FALSE(g->IsMarked(0, 1));
    EXPECT_FALSE(g->IsMarked(1, 0));
    EXPECT_FALSE(g->IsMarked(1, 2));
    EXPECT_TRUE(g->IsMarked(2, 0));
    EXPECT_TRUE(g->IsMarked(2, 2));
    EXPECT_FALSE(g->IsMarked(2, 1));
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->Col(), 2);
    EXPECT_EQ(g->FormatAt(2, 2).backColor, 0xFF0000u);
    EXPECT_TRUE(g->FormatAt(2, 2).hasBackColor);
  }
  // Rows only the larger grid has are not examined.
  EXPECT_FALSE(a.IsMarked(3, 0));
  EXPECT_FALSE(a.IsMarked(4, 2));
  // Marks stay: an edit that makes the cells equal again changes nothing,
  // and a second comparison only adds.
  SetCellText(b, 2, 2, "y");
  SetCellText(b, 1, 1, "9");
  MarkDifferences(a, b);
  EXPECT_TRUE(a.IsMarked(2, 2));
  EXPECT_TRUE(a.IsMarked(1, 1));
  EXPECT_TRUE(b.IsMarked(1, 0));
}

TEST(Difference, AGridComparedWithItselfGetsNoMarks) {
  GridStore a = ResultGrid({"id"}, {{"1"}, {"2"}});
  MarkDifferences(a, a);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 2; ++c) EXPECT_FALSE(a.IsMarked(r, c));
  EXPECT_FALSE(a.FormatAt(1, 1).hasBackColor);
}

TEST(Difference, MarksFollowTheShapeOfTheGrid) {
  GridStore g;
  g.SetRows(3);
  g.SetCols(70);
  g.MarkCell(2, 65);
  g.MarkCell(1, 3);
  EXPECT_TRUE(g.IsMarked(2, 65));
  g.SetCols(130);  // wider: marks stay where they were
  EXPECT_TRUE(g.IsMarked(2, 65));
  EXPECT_TRUE(g.IsMarked(1, 3));
  EXPECT_FALSE(g.IsMarked(2, 64));
  g.SetCols(10);   // the dropped columns lose their marks
  g.SetCols(130);
  EXPECT_FALSE(g.IsMarked(2, 65));
  EXPECT_TRUE(g.IsMarked(1, 3));
  g.SetRows(1);
  g.SetRows(3);
  EXPECT_FALSE(g.IsMarked(1, 3));
}

// Reads a save text back with the usual CSV rules (quotes, doubled quotes,
// CR between rows): what a spreadsheet would see.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1);
  std::string field;
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (quoted) {
      if (ch == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
      else if (ch == '"') quoted = false;
      else field += ch;
    } else if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      rows.back().push_back(field), field.clear();
    } else if (ch == '\r') {
      rows.back().push_back(field), field.clear();
      rows.emplace_back();
    } else {
      field += ch;
    }
  }
  rows.back().push_back(field);
  return rows;
}

// Random grids with adopted columns, NULLs, cells written over them, rows
// added after adoption and texts full of separators and characters of every
// width:
// masking a random block gives what masking each cell alone gives, and the
// save text reads back cell for cell.
TEST(ResultGrid, RandomGridsMaskAndSaveLikeCellByCell) {
  std::mt19937 rnd(12);
  const std::vector<std::string> alphabet = {"a", "b", ",", "\"", "\r", "\n", "\t", " ",
                                             "漢", "ｱ", "表", "é", "😀"};
  auto text = [&] {
    std::string t;
    for (int n = static_cast<int>(rnd() % 6); n > 0; --n) t += alphabet[rnd() % alphabet.size()];
    return t;
  };
  for (int round = 0; round < 300; ++round) {
    const int rows = 1 + static_cast<int>(rnd() % 6), cols = 1 + static_cast<int>(rnd() % 5);
    GridStore g;
    g.SetRows(rows);
    g.SetCols(cols);
    for (int c = 1; c < cols; ++c)
      if (rnd() % 4) g.SetTextAt(0, c, text());
    std::vector<TextColumn> adopted(static_cast<size_t>(rnd() % cols));
    const int adoptedRows = rows > 1 ? static_cast<int>(rnd() % rows) : 0;
    for (auto& column : adopted)
      for (int r = 0; r < adoptedRows; ++r) rnd() % 5 ? column.Append(text()) : column.AppendNull();
    if (!adopted.empty()) g.AdoptColumns(std::move(adopted), rnd() % 2 ? "<NULL>" : "");
    for (int k = static_cast<int>(rnd() % 4); k > 0; --k)
      g.SetTextAt(static_cast<int>(rnd() % rows), static_cast<int>(rnd() % cols), text());
    g.SetRows(rows + static_cast<int>(rnd() % 2));  // sometimes a row no column has

    std::vector<std::vector<std::string>> before(static_cast<size_t>(g.Rows()));
    for (int r = 0; r < g.Rows(); ++r)
      for (int c = 0; c < g.Cols(); ++c) before[static_cast<size_t>(r)].push_back(g.TextAt(r, c));

    const auto csv = ReadCsv(GetCsvText(g));
    ASSERT_EQ(csv.size(), static_cast<size_t>(g.Rows())) << round;
    for (int r = 0; r < g.Rows(); ++r)
      for (int c = 1; c < g.Cols(); ++c)
        EXPECT_EQ(csv[static_cast<size_t>(r)].at(static_cast<size_t>(c - 1)),
                  before[static_cast<size_t>(r)][static_cast<size_t>(c)]) << round;

    const int r1 = static_cast<int>(rnd() % g.Rows()), r2 = static_cast<int>(rnd() % g.Rows());
    const int c1 = static_cast<int>(rnd() % cols), c2 = static_cast<int>(rnd() % cols);
    g.Select(r1, c1, r2, c2);
    MaskSelection(g, "*", S("※"));
    for (int r = 0; r < g.Rows(); ++r)
      for (int c = 0; c < g.Cols(); ++c) {
        const std::string& was = before[static_cast<size_t>(r)][static_cast<size_t>(c)];
        const bool inside = r >= std::min(r1, r2) && r <= std::max(r1, r2) && c >= std::min(c1, c2) &&
                            c <= std::max(c1, c2);
        EXPECT_EQ(g.TextAt(r, c), inside ? cText::MaskText(was, "*", S("※")) : was)
            << round << ": " << r << "," << c;
      }
  }
}

}  // namespace

namespace {

// Every way a cell gets its text: adopted values, NULLs, columns shorter than
// the grid, cells written one by one over adopted ones and past them, row
// numbers, an empty column.
GridStore MixedGrid() {
  GridStore g = ResultGrid({"a", "b,c", "d"}, {{"1", "x", nullptr},
                                               {"2", nullptr, "say \"hi\""},
                                               {"3", "line\rbreak", S("東京").c_str()},
                                               {"4", "tab\there", "z"}},
                           "<NULL>");
  g.SetRows(7);
  g.SetCols(5);
  SetCellText(g, 2, 2, "written");
  SetCellText(g, 6, 1, "below");
  SetCellText(g, 3, 4, "far");
  return g;
}

// The text of a block read cell by cell, the way the store was read before
// block reading.
std::string CellByCell(const GridStore& g, int r1, int c1, int r2, int c2, char cellSep) {
  std::string out;
  for (int r = r1; r <= r2 && r < g.Rows(); ++r) {
    if (r > r1) out += '\r';
    for (int c = c1; c <= c2 && c < g.Cols(); ++c) {
      if (c > c1) out += cellSep;
      out += cellSep == ',' ? CsvField(g.TextAt(r, c)) : g.TextAt(r, c);
    }
  }
  return out;
}

}  // namespace

TEST(BlockText, EveryBlockReadsAsCellByCell) {
  const GridStore g = MixedGrid();
  const std::array<int, 4> blocks[] = {{0, 0, 6, 4}, {1, 1, 4, 3}, {2, 2, 2, 2}, {0, 1, 0, 3},
                                       {5, 0, 6, 4}, {3, 3, 6, 4}, {1, 0, 1, 0}, {0, 0, 9, 9}};
  for (const auto& b : blocks)
    EXPECT_EQ(g.BlockText(b[0], b[1], b[2], b[3]), CellByCell(g, b[0], b[1], b[2], b[3], '\t'))
        << b[0] << "," << b[1] << " - " << b[2] << "," << b[3];
  EXPECT_EQ(CsvText(g), CellByCell(g, 0, 1, 6, 4, ','));
}

TEST(BlockText, TheCopiesLeaveTheSelectionAndMatchTheClip) {
  GridStore g = MixedGrid();
  g.Select(4, 3, 1, 2);  // dragged upwards
  const auto before = Corners(g);
  EXPECT_EQ(SelectionCopyText(g, false), g.Clip());
  EXPECT_EQ(SelectionCopyText(g, true), "b,c\td\r" + g.Clip());
  CopySelectionWithFieldNames(g);
  EXPECT_EQ(Clipboard().GetText(), "b,c\td\r" + g.Clip());
  EXPECT_EQ(Corners(g), before);
}

// The rows are counted in pieces as they are read; a cancel stops the read
// at the next piece.
TEST(BlockText, ProgressCountsRowsAndACancelStopsTheRead) {
  GridStore g;
  g.SetRows(20001);
  g.SetCols(2);
  std::vector<TextColumn> cols(1);
  for (int r = 1; r <= 20000; ++r) cols[0].Append(std::to_string(r));
  g.AdoptColumns(std::move(cols), "");
  g.Select(1, 1, 20000, 1);
  TaskProgress whole;
  const std::string text = SelectionCopyText(g, false, &whole);
  EXPECT_EQ(whole.Total(), 20000u);
  EXPECT_EQ(whole.Done(), 20000u);
  EXPECT_EQ(text.substr(text.size() - 6), "\r20000");

  TaskProgress stopped;
  int steps = 0;
  stopped.SetStep([&] {
    ++steps;
    stopped.Cancel();
  });
  EXPECT_THROW(SelectionCopyText(g, false, &stopped), ECancelled);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(stopped.Done(), static_cast<uint64_t>(kProgressRows));
}

// The save in pieces writes the bytes of the whole-text save in every save
// type; a save cancelled before the file is replaced leaves the old file.
TEST(SaveCsvFile, SameBytesAsTheWholeTextAndACancelKeepsTheOldFile) {
  test::TempDir dir;
  GridStore g = MixedGrid();
  const std::string ours = dir.File("ours.csv"), whole = dir.File("whole.csv");
  for (int saveType : {1, 2, 3}) {
    SaveCsvFile(g, ours, saveType);
    ASSERT_TRUE(WriteResultText(whole, CsvText(g), saveType));
    EXPECT_EQ(test::ReadFile(ours), test::ReadFile(whole)) << saveType;
  }
  // Pieces of 1 MiB: a grid of several.
  GridStore big;
  big.SetRows(300001);
  big.SetCols(3);
  std::vector<TextColumn> cols(2);
  for (int r = 1; r <= 300000; ++r) {
    cols[0].Append(std::to_string(r));
    cols[1].Append(S("名前,") + std::to_string(r % 97));
  }
  big.AdoptColumns(std::move(cols), "");
  TaskProgress counted;
  SaveCsvFile(big, ours, 1, &counted);
  EXPECT_EQ(counted.Done(), 300001u);
  ASSERT_TRUE(WriteResultText(whole, CsvText(big), 1));
  EXPECT_EQ(test::ReadFile(ours), test::ReadFile(whole));

  test::WriteFile(ours, "old");
  TaskProgress cancelled;
  cancelled.SetStep([&] { cancelled.Cancel(); });
  EXPECT_THROW(SaveCsvFile(big, ours, 1, &cancelled), ECancelled);
  EXPECT_EQ(test::ReadFile(ours), "old");
  // A cancel after the last row still keeps the old file.
  TaskProgress late;
  late.SetStep([&] { if (late.Done() == late.Total()) late.Cancel(); });
  EXPECT_THROW(SaveCsvFile(big, ours, 1, &late), ECancelled);
  EXPECT_EQ(test::ReadFile(ours), "old");
}

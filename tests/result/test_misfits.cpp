// Values holding characters Shift-JIS cannot hold: the store keeps their
// original beside the CP932 form (the geta mark for each such character);
// the view and copies get the original, masking, the save text and the
// difference the CP932 form; writing a cell replaces its original.
#include <array>

#include "data/RecordSet.h"
#include "platform/Clipboard.h"
#include "platform/Encoding.h"
#include "platform/cFileIO.h"
#include "result/GridMasking.h"
#include "result/GridStore.h"
#include "result/ResultText.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

const std::string kGeta = "\x81\xAC";  // 〓

// Rows of (name, note) fetched as UTF-8, as the data layer hands them over;
// nullptr is NULL.
const std::vector<std::pair<const char*, const char*>> kRows = {
    {"Genève", "a?b"},       // a lost é; a real "?"
    {"𠮷野家", "x"},          // a character outside the BMP
    {"山田", "ok 😀"},        // an emoji
    {nullptr, "Zürich"},
    {"plain", nullptr},
};

RecordSet Fetched() {
  RecordSet set;
  set.Reset({"name", "note"});
  for (const auto& [name, note] : kRows) {
    name ? set.AppendUtf8Value(0, name) : set.AppendNull(0);
    note ? set.AppendUtf8Value(1, note) : set.AppendNull(1);
    set.EndRow();
  }
  return set;
}

// The grid a result window makes of the set.
GridStore Grid(RecordSet set) {
  GridStore g;
  g.SetRows(set.RecordCount() + 1);
  g.SetCols(set.FieldCount() + 1);
  for (int i = 0; i < set.FieldCount(); ++i) SetCellText(g, 0, i + 1, set.FieldName(i));
  g.AdoptColumns(set.TakeColumns(), "<NULL>");
  return g;
}

TEST(Misfits, OnlyValuesThatLoseCharactersKeepAnOriginal) {
  RecordSet set = Fetched();
  EXPECT_EQ(set.OriginalCount(), 4u);
  struct {
    size_t row, field;
    std::string cp932;
    const char* original;  // nullptr: none kept
  } cases[] = {
      {0, 0, "Gen" + kGeta + "ve", "Genève"},
      {0, 1, "a?b", nullptr},  // a real "?" is no lost character
      {1, 0, kGeta + S("野家"), "𠮷野家"},
      {2, 0, S("山田"), nullptr},
      {2, 1, "ok " + kGeta, "ok 😀"},
      {3, 1, "Z" + kGeta + "rich", "Zürich"},
      {4, 0, "plain", nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set.Value(c.row, c.field), c.cp932) << c.row << "," << c.field;
    const std::string* original = set.Original(c.row, c.field);
    ASSERT_EQ(original != nullptr, c.original != nullptr) << c.row << "," << c.field;
    if (original) {
      EXPECT_EQ(*original, c.original);
    }
  }
  EXPECT_EQ(set.Original(3, 0), nullptr) << "a NULL has no original";
}

TEST(Misfits, InvalidUtf8IsMarkedAndKeptWhole) {
  TextColumn column;
  column.AppendUtf8("a\xFF\xFE");
  column.AppendUtf8("ok");
  EXPECT_EQ(column.Get(0), "a" + kGeta + kGeta);
  ASSERT_NE(column.Original(0), nullptr);
  EXPECT_EQ(*column.Original(0), "a\xFF\xFE");
  EXPECT_EQ(column.Get(1), "ok");
}

TEST(Misfits, TheGridShowsAndCopiesOriginalsAndCountsThem) {
  GridStore g = Grid(Fetched());
  EXPECT_EQ(g.OriginalCount(), 4u);
  EXPECT_EQ(g.TextAt(1, 1), "Gen" + kGeta + "ve");
  ASSERT_NE(g.OriginalAt(1, 1), nullptr);
  EXPECT_EQ(*g.OriginalAt(1, 1), "Genève");
  EXPECT_EQ(g.OriginalAt(1, 2), nullptr);
  EXPECT_EQ(g.OriginalAt(4, 1), nullptr) << "a NULL shown as <NULL>";
  EXPECT_EQ(g.OriginalCount(1, 1, 2, 1), 2u);

  // Copy: the originals on the clipboard, joined as the grid joins cells.
  g.Select(1, 1, 4, 2);
  CopySelection(g);
  EXPECT_EQ(Clipboard().GetUtf8Text(),
            "Genève\ta?b\r𠮷野家\tx\r山田\tok 😀\r<NULL>\tZürich");
  // A block without such values goes on as CP932, as before.
  g.Select(5, 1, 5, 1);
  CopySelection(g);
  EXPECT_EQ(Clipboard().GetText(), "plain");
  // With the field names.
  g.Select(1, 1, 2, 1);
  CopySelectionWithFieldNames(g);
  EXPECT_EQ(Clipboard().GetUtf8Text(), "name\rGenève\r𠮷野家");
  EXPECT_EQ((std::array<int, 4>{g.Row(), g.Col(), g.RowSel(), g.ColSel()}),
            (std::array<int, 4>{1, 1, 2, 1}));
}

TEST(Misfits, WritingACellReplacesItsOriginal) {
  GridStore g = Grid(Fetched());
  // Typed text that CP932 holds: no original any more.
  g.SetTextUtf8At(1, 1, "Geneva");
  EXPECT_EQ(g.TextAt(1, 1), "Geneva");
  EXPECT_EQ(g.OriginalAt(1, 1), nullptr);
  // Typed text that it does not hold: the new original.
  g.SetTextUtf8At(4, 2, "Zoë");
  EXPECT_EQ(g.TextAt(4, 2), "Zo" + kGeta);
  ASSERT_NE(g.OriginalAt(4, 2), nullptr);
  EXPECT_EQ(*g.OriginalAt(4, 2), "Zoë");
  // A CP932 write (paste, grid functions) drops it.
  SetCellText(g, 2, 1, "x");
  EXPECT_EQ(g.OriginalAt(2, 1), nullptr);
  EXPECT_EQ(g.OriginalCount(), 2u);  // 😀 in (3, 2) and Zoë
  // Cut to the edit length after the last whole character that fits.
  g.SetTextUtf8At(1, 2, "ab😀cd", 4);
  EXPECT_EQ(g.TextAt(1, 2), "ab" + kGeta);
  ASSERT_NE(g.OriginalAt(1, 2), nullptr);
  EXPECT_EQ(*g.OriginalAt(1, 2), "ab😀");
  g.SetTextUtf8At(1, 2, "a漢字", 4);
  EXPECT_EQ(g.TextAt(1, 2), "a" + S("漢"));
  EXPECT_EQ(g.OriginalAt(1, 2), nullptr);
}

TEST(Misfits, MaskingSavingAndTheDifferenceSeeTheCp932Form) {
  GridStore g = Grid(Fetched());
  // Masking the first two rows of the name column: the mark is a double-byte
  // character like any other; the masked cells have no original any more,
  // the rows below keep theirs.
  g.Select(1, 1, 2, 1);
  MaskSelection(g, "*", S("※"));
  EXPECT_EQ(g.TextAt(1, 1), "***" + S("※") + "**");
  EXPECT_EQ(g.TextAt(2, 1), S("※※※"));
  EXPECT_EQ(g.OriginalAt(1, 1), nullptr);
  EXPECT_EQ(g.OriginalCount(), 2u);
  ASSERT_NE(g.OriginalAt(3, 2), nullptr);
  EXPECT_EQ(*g.OriginalAt(3, 2), "ok 😀");

  // The save text holds the mark; the count says how many values.
  GridStore fresh = Grid(Fetched());
  const std::string csv = GetCsvText(fresh);
  EXPECT_EQ(csv, "name,note\r" + std::string("Gen") + kGeta + "ve,a?b\r" + kGeta + S("野家") + ",x\r" +
                     S("山田") + ",ok " + kGeta + "\r<NULL>,Z" + kGeta + "rich\rplain,<NULL>");
  EXPECT_EQ(MisfitCountForSave(fresh), 4u);
  // In EUC-JP the mark is 0xA2 0xAE.
  test::TempDir dir;
  ASSERT_TRUE(WriteResultText(dir.File("out.csv"), csv, 2));
  std::string written;
  ASSERT_TRUE(cFileIO::ReadText(dir.File("out.csv"), written));
  EXPECT_EQ(written.substr(0, 18), "name,note\rGen\xA2\xAEve,");

  // Two values that differ only in lost characters read the same.
  RecordSet a, b;
  a.Reset({"v"});
  b.Reset({"v"});
  a.AppendUtf8Value(0, "Genève");
  b.AppendUtf8Value(0, "Genäve");
  a.EndRow();
  b.EndRow();
  GridStore ga = Grid(std::move(a)), gb = Grid(std::move(b));
  MarkDifferences(ga, gb);
  EXPECT_FALSE(ga.IsMarked(1, 1));
}

TEST(Misfits, FieldNamesKeepTheirOriginalsToo) {
  RecordSet set;
  set.ResetUtf8({"id", "café", "名前"});
  EXPECT_EQ(set.FieldName(1), "caf" + kGeta);
  ASSERT_NE(set.FieldOriginal(1), nullptr);
  EXPECT_EQ(*set.FieldOriginal(1), "café");
  EXPECT_EQ(set.FieldOriginal(0), nullptr);
  EXPECT_EQ(set.FieldName(2), S("名前"));
  EXPECT_EQ(set.FieldOriginal(2), nullptr);
  set.Reset({"x"});
  EXPECT_EQ(set.FieldOriginal(0), nullptr);
}

TEST(Misfits, StatusAndSaveTexts) {
  EXPECT_EQ(Cp932ToUtf8(MisfitStatusText(3)), "（Shift-JIS で表せない文字を含む値 3 件）");
  EXPECT_EQ(Cp932ToUtf8(MisfitSaveNotice(2)),
            "Shift-JIS で表せない文字を含む値が 2 件ありました。その文字は「〓」として書き出しました。");
}

}  // namespace

// Values holding characters Shift-JIS cannot hold: the store keeps every value
// whole (UTF-8); the view, copies and the difference see every character;
// masking works by the rule of the Shift-JIS form; a Shift-JIS or EUC-JP save
// writes the geta mark for each such character and counts the values.
#include <array>

#include "data/RecordSet.h"
#include "platform/Clipboard.h"
#include "platform/Encoding.h"
#include "platform/cFileIO.h"
#include "result/GridMasking.h"
#include "result/GridStore.h"
#include "result/ResultText.h"
#include "sqltext/cText.h"
#include "support/TestSupport.h"

using namespace tolvane;

namespace {

const std::string kGeta = "\x81\xAC";  // 〓 in Shift-JIS

// Rows of (name, note) fetched as UTF-8, as the data layer hands them over;
// nullptr is NULL.
const std::vector<std::pair<const char*, const char*>> kRows = {
    {"Genève", "a?b"},       // é; a real "?"
    {"𠮷野家", "x"},          // a character outside the BMP
    {"山田", "ok 😀"},        // an emoji
    {nullptr, "Zürich"},
    {"plain", nullptr},
    {"¥100〜", "ok"},         // look-alikes CP932 maps one way only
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

TEST(Misfits, ValuesAreKeptWholeAndCounted) {
  RecordSet set = Fetched();
  EXPECT_EQ(set.MisfitCount(), 5u);
  EXPECT_EQ(set.Value(0, 0), "Genève");
  EXPECT_EQ(set.Value(0, 1), "a?b");
  EXPECT_EQ(set.Value(1, 0), "𠮷野家");
  EXPECT_EQ(set.Value(5, 0), "¥100〜");
}

TEST(Misfits, InvalidUtf8BecomesTheReplacementCharacter) {
  TextColumn column;
  column.AppendUtf8("a\xFF\xFE");
  column.AppendUtf8("ok");
  EXPECT_EQ(column.Get(0), "a\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(column.Get(1), "ok");
  EXPECT_EQ(column.MisfitCount(), 1u);
}

TEST(Misfits, TheGridShowsAndCopiesEveryCharacterAndCountsValues) {
  GridStore g = Grid(Fetched());
  EXPECT_EQ(g.MisfitCount(1), 5u);
  EXPECT_EQ(g.TextAt(1, 1), "Genève");
  g.Select(1, 1, 4, 2);
  CopySelection(g);
  EXPECT_EQ(Clipboard().GetText(), "Genève\ta?b\r𠮷野家\tx\r山田\tok 😀\r<NULL>\tZürich");
  g.Select(1, 1, 2, 1);
  CopySelectionWithFieldNames(g);
  EXPECT_EQ(Clipboard().GetText(), "name\rGenève\r𠮷野家");
  EXPECT_EQ((std::array<int, 4>{g.Row(), g.Col(), g.RowSel(), g.ColSel()}),
            (std::array<int, 4>{1, 1, 2, 1}));
  // Writing cells changes the count: a cell written over, and a new one.
  g.SetTextAt(1, 1, std::string_view("Geneva"), 0);
  g.SetTextAt(5, 2, std::string_view("Zoë"), 0);
  EXPECT_EQ(g.MisfitCount(1), 5u);
  SetCellText(g, 0, 1, "naïve");
  EXPECT_EQ(g.MisfitCount(1), 5u) << "field names are not values";
  EXPECT_EQ(g.MisfitCount(0), 6u);
}

TEST(Misfits, TypedTextIsCutToTheEditLengthInShiftJisBytes) {
  GridStore g = Grid(Fetched());
  g.SetTextAt(1, 2, std::string_view("ab😀cd"), 4);
  EXPECT_EQ(g.TextAt(1, 2), "ab😀");
  g.SetTextAt(1, 2, std::string_view("a漢字"), 4);
  EXPECT_EQ(g.TextAt(1, 2), "a漢");
  g.SetTextAt(1, 2, std::string_view("ｱｲｳｴｵ"), 4);
  EXPECT_EQ(g.TextAt(1, 2), "ｱｲｳｴ");
}

TEST(Misfits, MaskingAndSavingSeeTheShiftJisFormTheDifferenceEveryCharacter) {
  GridStore g = Grid(Fetched());
  // Masking the first two rows of the name column: a character Shift-JIS
  // cannot hold is double-byte like the mark that replaces it.
  g.Select(1, 1, 2, 1);
  MaskSelection(g, "*", "※");
  EXPECT_EQ(g.TextAt(1, 1), "***※**");
  EXPECT_EQ(g.TextAt(2, 1), "※※※");
  EXPECT_EQ(g.MisfitCount(1), 3u) << "masking removed two such values";

  // The Shift-JIS save holds the mark; the count says how many values.
  GridStore fresh = Grid(Fetched());
  const std::string csv = GetCsvText(fresh);
  EXPECT_EQ(csv, "name,note\rGenève,a?b\r𠮷野家,x\r山田,ok 😀\r<NULL>,Zürich\rplain,<NULL>\r¥100〜,ok");
  EXPECT_EQ(MisfitCountForSave(fresh, kCodeSjis), 5u);
  test::TempDir dir;
  ASSERT_TRUE(WriteResultText(dir.File("sjis.csv"), csv, kCodeSjis));
  EXPECT_EQ(test::ReadFile(dir.File("sjis.csv")),
            "name,note\rGen" + kGeta + "ve,a?b\r" + kGeta + test::Sjis("野家") + ",x\r" +
                test::Sjis("山田") + ",ok " + kGeta + "\r<NULL>,Z" + kGeta + "rich\rplain,<NULL>\r" +
                kGeta + "100" + kGeta + ",ok");
  // EUC-JP holds é and ü (JIS X 0212) but not 𠮷, the emoji, ¥ or 〜.
  EXPECT_EQ(MisfitCountForSave(fresh, kCodeEuc), 3u);
  ASSERT_TRUE(WriteResultText(dir.File("euc.csv"), csv, kCodeEuc));
  EXPECT_EQ(EucJpToUtf8(test::ReadFile(dir.File("euc.csv"))),
            "name,note\rGenève,a?b\r〓野家,x\r山田,ok 〓\r<NULL>,Zürich\rplain,<NULL>\r〓100〓,ok");
  // UTF-8 holds everything.
  EXPECT_EQ(MisfitCountForSave(fresh, kCodeUtf8), 0u);
  ASSERT_TRUE(WriteResultText(dir.File("utf8.csv"), csv, kCodeUtf8));
  EXPECT_EQ(test::ReadFile(dir.File("utf8.csv")), csv);

  // The difference compares the values: values that differ only in
  // characters Shift-JIS cannot hold differ, and a real geta mark is not
  // such a character.
  struct Case {
    const char* left;
    const char* right;
    bool marked;
  } cases[] = {
      {"Genève", "Genäve", true},  {"Genève", "Genève", false}, {"Gen〓ve", "Genève", true},
      {"Gen〓ve", "Gen〓ve", false}, {"山田", "山田", false},       {"¥", "\\", true},
      {"𠮷野家", "𠮷野家", false},
  };
  for (const auto& c : cases) {
    RecordSet a, b;
    a.Reset({"v"});
    b.Reset({"v"});
    a.AppendUtf8Value(0, c.left);
    b.AppendUtf8Value(0, c.right);
    a.EndRow();
    b.EndRow();
    GridStore ga = Grid(std::move(a)), gb = Grid(std::move(b));
    MarkDifferences(ga, gb);
    EXPECT_EQ(ga.IsMarked(1, 1), c.marked) << c.left << " / " << c.right;
    EXPECT_EQ(gb.IsMarked(1, 1), c.marked) << c.left << " / " << c.right;
  }
}

TEST(Misfits, FieldNamesAreKeptWhole) {
  RecordSet set;
  set.ResetUtf8({"id", "café", "名前", "bad\xFF"});
  EXPECT_EQ(set.FieldName(1), "café");
  EXPECT_EQ(set.FieldName(2), "名前");
  EXPECT_EQ(set.FieldName(3), "bad\xEF\xBF\xBD");
}

TEST(Misfits, StatusAndSaveTexts) {
  EXPECT_EQ(MisfitStatusText(3), "（Shift-JIS で表せない文字を含む値 3 件）");
  EXPECT_EQ(MisfitSaveNotice(2),
            "Shift-JIS で表せない文字を含む値が 2 件ありました。その文字は「〓」として書き出しました。");
  EXPECT_EQ(MisfitSaveNotice(1, kCodeEuc),
            "EUC-JP で表せない文字を含む値が 1 件ありました。その文字は「〓」として書き出しました。");
}

}  // namespace

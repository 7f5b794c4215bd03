/*
 * Tests for a SQL formatter that takes the SQL text plus an "after" and a "both" comma-separated
 * word list, and is read back through GetResult. A table of cases checks the output, and checks
 * that formatting a result a second time changes nothing. Other tests cover the helpers on their
 * own: SplitWords, FixLiterals for breaks inside quoted literals, and ReplaceAll on multi-byte
 * text. The last test reads the word lists from the settings file through GetFormatWords.
 */
#include "settings/Fbrenmoini.h"
#include "sqltext/cSQLStr.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

// One table row: after and both go to the constructor in that order, sql is the input, and result
// is the exact expected text, including CR LF and tab.
struct FormatCase {
  const char* name;
  std::string after, both, sql, result;
};
// Lets gtest print only the case name, not the raw strings, when a table row fails.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }


class FormatTable : public ::testing::TestWithParam<FormatCase> {};

// The second check fails if the formatter adds another break where one already sits, or if it
// keeps a break that it removes on the first pass.
TEST_P(FormatTable, Formats) {
  const auto& c = GetParam();
  cSQLStr f(c.sql, c.after, c.both);
  EXPECT_EQ(f.GetResult(), c.result);
  // Formatting a result again gives the same text.
  EXPECT_EQ(cSQLStr(f.GetResult(), c.after, c.both).GetResult(), c.result);
}

// The naming lambda turns each name field into the test name, so names must be unique identifiers.
// The rows show that a comma gets CR LF tab after it unless it is inside quotes. Words match
// case-sensitively, even inside longer words (FROM in DATE_FROM). Existing CR LF tab breaks are
// removed first.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatTable,
    ::testing::Values(
        FormatCase{"no_words", "", "", "SELECT a, b FROM t WHERE c = 'x,y'",
                   "SELECT a,\r\n\t b FROM t WHERE c = 'x,y'"},
        FormatCase{"after_and_both", "SELECT", "FROM,WHERE", "SELECT a, b FROM t WHERE c = 1",
                   "SELECT\r\n\t a,\r\n\t b \r\nFROM\r\n\t t \r\nWHERE\r\n\t c = 1"},
        FormatCase{"case_sensitive_substring", "x", "FROM", "select DATE_FROM from t",
                   "select DATE_\r\nFROM\r\n\t from t"},
        FormatCase{"joins_indented_lines", "", "", "SELECT a\r\n\tFROM t", "SELECT aFROM t"},
        FormatCase{"literal_breaks_removed", "", "", "SELECT 'a\r\n\tb', c",
                   "SELECT 'ab',\r\n\t c"}),
    [](const auto& info) { return std::string(info.param.name); });

// With three apostrophes, the comma comes after the first closed pair, so it counts as outside a
// literal and still gets a break.
TEST(cSQLStr, UnpairedApostropheKeepsBreaksInsideQuotes) {
  cSQLStr f("WHERE c = 'it's, x'", "", "");
  EXPECT_EQ(f.GetResult(), "WHERE c = 'it's,\r\n\t x'");
}

// Each row gives the text and the expected pieces. Splitting happens at every comma and keeps
// spaces and empty pieces, so ",," gives three empty words and "" gives one.
TEST(cSQLStr, SplitWords) {
  struct {
    std::string text;
    std::vector<std::string> words;
  } cases[] = {{"", {""}},
               {"SELECT,FROM", {"SELECT", "FROM"}},
               {"SELECT, FROM", {"SELECT", " FROM"}},
               {"SELECT,", {"SELECT", ""}},
               {",,", {"", "", ""}}};
  for (const auto& c : cases) {
    // The "stale" entry checks that SplitWords replaces the list rather than appending to it.
    std::vector<std::string> list{"stale"};
    cSQLStr::SplitWords(c.text, list);
    EXPECT_EQ(list, c.words) << c.text;
  }
}

// Inside a closed pair of quotes, CR LF and tab are removed, and a doubled apostrophe stays inside
// the literal. When the quotes do not pair up, as in the third check, nothing is changed, not even
// the closed literal.
TEST(cSQLStr, FixLiterals) {
  EXPECT_EQ(cSQLStr::FixLiterals("a 'x\r\n\ty' b 'c\td'"), "a 'xy' b 'cd'");
  EXPECT_EQ(cSQLStr::FixLiterals("'It''s\r\n'"), "'It''s'");
  EXPECT_EQ(cSQLStr::FixLiterals("a 'x\r\n' 'open\r\n"), "a 'x\r\n' 'open\r\n");
  // A CR or LF alone is not a line break here.
  EXPECT_EQ(cSQLStr::FixLiterals("'a\rb\nc'"), "'a\rb\nc'");
}

TEST(cSQLStr, ReplaceAllNeverStartsInsideACharacter) {
  // Characters whose Shift-JIS form ends in a backslash or an "A" hold no
  // match; a word of several bytes matches only whole characters.
  EXPECT_EQ(ReplaceAll("ソ\\", "\\", "/"), "ソ/");
  EXPECT_EQ(ReplaceAll("アA", "A", "b"), "アb");
  EXPECT_EQ(ReplaceAll("ｱA", "A", "b"), "ｱb");
  // A pattern of several bytes is replaced at each whole-character match, including one at the
  // very end.
  EXPECT_EQ(ReplaceAll("表示と表", "表", "X"), "X示とX");
  EXPECT_EQ(ReplaceAll("𠮷野家", "野", "の"), "𠮷の家");
  // Inserted text is not searched again; an empty pattern matches nothing.
  EXPECT_EQ(ReplaceAll("aa", "a", "aa"), "aaaa");
  EXPECT_EQ(ReplaceAll("abc", "", "x"), "abc");
  // Matches are taken left to right without overlap: "aaa" yields one "aa", then a lone "a",
  // giving "ba".
  EXPECT_EQ(ReplaceAll("aaa", "aa", "b"), "ba");
}

TEST(cSQLStr, EmptyWordsRemoveEveryIndentedBreak) {
  // A trailing comma in After gives an empty word.
  cSQLStr f("SELECT a\r\n\tFROM t\r\n\t", "SELECT,", "");
  EXPECT_EQ(f.GetResult(), "SELECT aFROM t");
}

class FormatterSettings : public test::HomeTest {};

// GetFormatWords runs inside the lambda, so each call sees the file as it is at that moment.
// Before the file is written there are no words, and SQL without commas comes back unchanged.
TEST_F(FormatterSettings, ReadsWordListsFromTheSettingsFileEachTime) {
  auto format = [](const char* sql) {
    const FormatWords w = GetFormatWords();
    return cSQLStr(sql, w.after, w.both).GetResult();
  };
  EXPECT_EQ(format("SELECT a FROM t"), "SELECT a FROM t");
  // The lists are read from the After and Both keys of the SQL section.
  test::WriteFile(IniPath(), "[SQL]\r\nAfter=SELECT\r\nBoth=FROM\r\n");
  EXPECT_EQ(format("SELECT a FROM t"), "SELECT\r\n\t a \r\nFROM\r\n\t t");
}

}  // namespace

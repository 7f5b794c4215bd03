#include "platform/Encoding.h"
#include "support/TestSupport.h"

using namespace tolvane;

TEST(Encoding, RoundTripsJapaneseText) {
  const std::string utf8 = "ＭＳ Ｐゴシック 漢字 ｱｲｳ ①";
  std::string sjis = Utf8ToCp932(utf8);
  EXPECT_EQ(sjis.substr(0, 4), "\x82\x6C\x82\x72");
  EXPECT_EQ(Cp932ToUtf8(sjis), utf8);
}

TEST(Encoding, CharactersOutsideCp932BecomeTheGetaMark) {
  const std::string geta = "\x81\xAC";  // 〓
  EXPECT_EQ(Utf8ToCp932("〓"), geta);
  EXPECT_EQ(Utf8ToCp932("a😀b"), "a" + geta + "b");
  EXPECT_EQ(Utf8ToCp932("a\xFF" "b"), "a" + geta + "b");
  EXPECT_EQ(Utf8ToCp932("Genève ?"), "Gen" + geta + "ve ?") << "a real ? stays a ?";
  EXPECT_EQ(Utf8ToCp932("𠮷野家"), geta + "\x96\xEC\x89\xC6");
  std::string bad;
  EXPECT_FALSE(Utf8FitsCp932("ok 😀 x", &bad));
  EXPECT_EQ(bad, "😀");
  EXPECT_TRUE(Utf8FitsCp932("漢字"));
}

TEST(Encoding, TheFastPathTellsLostCharactersAndNeverOverrunsItsRoom) {
  struct Case {
    std::string utf8;
    bool lost;
    bool fitsOwnLength;
  } cases[] = {
      {"plain ascii text, longer than eight bytes", false, true},
      {"山田 〓", false, true},  // a real geta mark is no lost character
      {"Genève", true, true},
      {"𠮷野家 😀", true, true},
      {"\xFF\xFE", true, false},  // invalid bytes: each grows into the two-byte mark
      {"ab\xC3", true, false},     // a character cut off at the end
  };
  for (const auto& c : cases) {
    std::string out(c.utf8.size(), '\0');
    const size_t n = Utf8ToCp932Into(c.utf8, out.data(), out.size());
    EXPECT_EQ(n != kNoRoom, c.fitsOwnLength) << c.utf8;
    if (n != kNoRoom) {
      EXPECT_EQ(n >= kLostBit, c.lost) << c.utf8;
      EXPECT_EQ(out.substr(0, n & ~kLostBit), Utf8ToCp932(c.utf8)) << c.utf8;
    }
    std::string appended = "x";
    bool lost2 = false;
    AppendUtf8AsCp932(c.utf8, appended, &lost2);
    EXPECT_EQ(appended, "x" + Utf8ToCp932(c.utf8)) << c.utf8;
    EXPECT_EQ(lost2, c.lost) << c.utf8;
  }
}

TEST(Encoding, AMisfitIsFoundWithItsLineColumnAndQtPosition) {
  struct Case {
    std::string utf8;
    bool found;
    size_t line, column, utf16;
    std::string described;
  } cases[] = {
      {"SELECT '山田';\nSELECT 1", false, 0, 0, 0, ""},
      {"INSERT INTO p VALUES('café ü');", true, 1, 26, 25, "「é」(U+00E9)"},
      {"SELECT 1;\n  -- 😀\nSELECT '𠮷'", true, 2, 6, 15, "「😀」(U+1F600)"},
      {"😀x𠮷", true, 1, 1, 0, "「😀」(U+1F600)"},
      {"a\nb\xFF", true, 2, 2, 3, "(0xFF)"},
  };
  for (const auto& c : cases) {
    Cp932Misfit m;
    ASSERT_EQ(FindCp932Misfit(c.utf8, m), c.found) << c.utf8;
    if (!c.found) continue;
    EXPECT_EQ(m.line, c.line) << c.utf8;
    EXPECT_EQ(m.column, c.column) << c.utf8;
    EXPECT_EQ(m.utf16Offset, c.utf16) << c.utf8;
    EXPECT_EQ(DescribeMisfitUtf8(m), c.described) << c.utf8;
  }
  // The position counts a character outside the BMP as two UTF-16 units.
  Cp932Misfit m;
  ASSERT_TRUE(FindCp932Misfit("𠮷é", m));
  EXPECT_EQ(m.character, "𠮷");
  EXPECT_EQ(m.utf16Offset, 0u);
}

TEST(Encoding, InvalidCp932BecomesReplacementCharacter) {
  EXPECT_EQ(Cp932ToUtf8("a\x82"), "a\xEF\xBF\xBD");
  EXPECT_EQ(Cp932ToUtf8("a\x82\x20" "b"), "a\xEF\xBF\xBD b");
}

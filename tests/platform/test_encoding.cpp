#include "platform/Encoding.h"
#include "support/TestSupport.h"

using namespace tolvane;

TEST(Encoding, RoundTripsJapaneseText) {
  const std::string utf8 = "ＭＳ Ｐゴシック 表示 ｶﾅ";
  const std::string sjis = Utf8ToCp932(utf8);
  EXPECT_EQ(sjis.substr(0, 4), "\x82\x6C\x82\x72");
  EXPECT_EQ(Cp932ToUtf8(sjis), utf8);
}

// Where a text must be Shift-JIS, a character is held only when it comes back
// as itself: the look-alikes the CP932 tables map one way are not.
TEST(Encoding, OnlyCharactersThatComeBackAsThemselvesAreHeld) {
  const std::string geta = "\x81\xAC";
  struct Case {
    const char* utf8;
    bool held;
  } cases[] = {
      {"A", true},   {"\\", true},  {"~", true},   {"漢", true},  {"ｶ", true},
      {"①", true},  {"髙", true},   {"﨑", true},  {"～", true},  {"－", true},
      {"¥", false},  {"‾", false},  {"—", false},  {"−", false},  {"〜", false},
      {"‖", false},  {"¢", false},  {"£", false},  {"¬", false},  {"é", false},
      {"𠮷", false}, {"😀", false},
  };
  for (const auto& c : cases) {
    size_t lost = 99;
    const std::string sjis = Utf8ToCp932(c.utf8, &lost);
    EXPECT_EQ(lost, c.held ? 0u : 1u) << c.utf8;
    EXPECT_EQ(sjis == geta, !c.held) << c.utf8;
    if (c.held) {
      EXPECT_EQ(Cp932ToUtf8(sjis), c.utf8) << c.utf8;
    }
    EXPECT_EQ(HoldsCp932Misfit(c.utf8), !c.held) << c.utf8;
    EXPECT_EQ(CountCp932Misfits(std::string("ab") + c.utf8 + c.utf8), c.held ? 0u : 2u) << c.utf8;
  }
  size_t lost = 0;
  EXPECT_EQ(Utf8ToCp932("Genève ? 😀", &lost), "Gen" + geta + "ve ? " + geta) << "a real ? stays a ?";
  EXPECT_EQ(lost, 2u);
  EXPECT_EQ(Utf8ToCp932("a\xFF" "b", &lost), "a" + geta + "b");
  EXPECT_EQ(lost, 1u);
}

TEST(Encoding, Utf8IsDecodedStrictly) {
  struct Case {
    std::string bytes;
    size_t length;
    uint32_t cp;
  } cases[] = {
      {"A", 1, 'A'},
      {"\xC3\xA9", 2, 0xE9},
      {"\xE3\x81\x82", 3, 0x3042},
      {"\xF0\x9F\x98\x80", 4, 0x1F600},
      {"\xC0\x80", 1, kInvalidUtf8},          // overlong NUL
      {"\xC1\xBF", 1, kInvalidUtf8},          // overlong
      {"\xE0\x80\xAF", 1, kInvalidUtf8},      // overlong
      {"\xED\xA0\x80", 1, kInvalidUtf8},      // surrogate
      {"\xF4\x90\x80\x80", 1, kInvalidUtf8},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 1, kInvalidUtf8},
      {"\xE3\x81", 1, kInvalidUtf8},          // cut short
      {"\xE3\x41\x82", 1, kInvalidUtf8},      // continuation missing
      {"\x80", 1, kInvalidUtf8},
  };
  for (const auto& c : cases) {
    uint32_t cp = 0;
    EXPECT_EQ(DecodeUtf8(c.bytes, 0, cp), c.length) << c.bytes;
    EXPECT_EQ(cp, c.cp) << c.bytes;
    EXPECT_EQ(IsValidUtf8(c.bytes), c.cp != kInvalidUtf8) << c.bytes;
  }
  EXPECT_EQ(ValidUtf8("a\xC0\x80" "b\xE3\x81"), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(CheckUtf8("plain ascii text"), 0u);
  EXPECT_EQ(CheckUtf8("日本語のテキスト"), 0u);
  EXPECT_EQ(CheckUtf8("caf\xC3\xA9"), kHasCp932Misfit);
  EXPECT_EQ(CheckUtf8("bad \xFF"), kHasInvalidUtf8 | kHasCp932Misfit);
}

// Every character CP932 holds goes to EUC-JP as EUC-JP-MS writes it (the NEC
// row as row 13, the IBM rows as three-byte 0x8F codes) and comes back as the
// same CP932 bytes.
TEST(Encoding, EveryCp932CharacterGoesThroughEucJpAndBack) {
  size_t checked = 0;
  auto check = [&](const std::string& sjis) {
    const std::string utf8 = Cp932ToUtf8(sjis);
    if (utf8.find("\xEF\xBF\xBD") != std::string::npos || Utf8ToCp932(utf8) != sjis) return;
    size_t lost = 99;
    const std::string euc = Utf8ToEucJp(utf8, &lost);
    ASSERT_EQ(lost, 0u) << utf8;
    ASSERT_EQ(Utf8ToCp932(EucJpToUtf8(euc)), sjis) << utf8;
    ++checked;
  };
  for (int b = 0x20; b < 0x100; ++b) check(std::string(1, static_cast<char>(b)));
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail)
      if (trail != 0x7F) check(std::string{static_cast<char>(lead), static_cast<char>(trail)});
  }
  EXPECT_GT(checked, 9000u);
  EXPECT_EQ(Utf8ToEucJp("髙﨑①"), "\x8F\xF4\xFB\x8F\xF4\xBD\xAD\xA1");
  size_t lost = 0;
  EXPECT_EQ(Utf8ToEucJp("a😀b", &lost), "a\xA2\xAE" "b");
  EXPECT_EQ(lost, 1u);
  EXPECT_EQ(EucJpToUtf8("\x8F\xF4\xFB"), "髙");
}

// A damaged spot marks itself only: the rest of the text reads as it would
// alone (a file read in pieces meets the damage in one piece, not the others).
TEST(Encoding, DamagedEucJpReadsTheRestAsItWouldAlone) {
  for (const std::string rest : {"a\x96\xDD\xDC,\x8E\xB1\x80", "\xA4\xA2\x9F\x8F\xF4\xFB"}) {
    SCOPED_TRACE(rest);
    const std::string alone = EucJpToUtf8(rest);
    EXPECT_EQ(EucJpToUtf8("\xFF\n" + rest), "\xEF\xBF\xBD\n" + alone);
    EXPECT_EQ(EucJpToUtf8(rest + "\n\xA1"), alone + "\n\xEF\xBF\xBD");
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

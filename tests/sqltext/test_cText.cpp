/*
 * Tests for character-code handling: scoring bytes as Shift-JIS or EUC-JP, guessing the code
 * (including UTF-8), converting between codes, masking text, and file input and output. cText's
 * static scorers feed DetectCharCode, and a cText built from bytes keeps that guess and holds its
 * text as UTF-8. Decode and Encode move between UTF-8 and the file codes, while SjisToEuc,
 * EucToSjis and the pair routines work directly on bytes. cFileIO reads and writes whole files and
 * reports failures as messages, which the fixture records.
 */
#include <sys/stat.h>

#include <filesystem>

#include "sqltext/cText.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

// sjisScore and eucScore are the expected values of each scorer, and code is the guess. The rows
// show the scores behave as penalties: the lower one wins, a tie goes to Shift-JIS, and valid
// UTF-8 with a multi-byte sequence or a byte-order mark beats both.
struct DetectCase {
  const char* name;
  std::string bytes;
  int sjisScore;
  int eucScore;
  int code;
};
void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }


class DetectTable : public ::testing::TestWithParam<DetectCase> {};

// The last check ties the constructor's stored code to the static guess.
TEST_P(DetectTable, ScoresAndGuess) {
  const auto& c = GetParam();
  EXPECT_EQ(cText::SjisScore(c.bytes), c.sjisScore);
  EXPECT_EQ(cText::EucScore(c.bytes), c.eucScore);
  EXPECT_EQ(cText::DetectCharCode(c.bytes), c.code);
  EXPECT_EQ(cText(c.bytes).GetCharCode(), c.code);
}

// The two EUC pairs after 512 ASCII bytes add nothing to either score in the table, so scoring
// reads only a leading window of the bytes.
std::string AsciiThenEuc() {
  std::string s(512, 'a');
  return s + "\xA4\xA2\xA4\xA4";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DetectTable,
    ::testing::Values(
        DetectCase{"empty", "", 0, 0, kCodeSjis},
        DetectCase{"ascii", "SELECT 1;", 0, 0, kCodeSjis},
        // 0xA4 looks like half-width katakana to Shift-JIS; the last byte is
        // only ever read as the second of a pair.
        DetectCase{"euc_a", "\xA4\xA2", 1, 0, kCodeEuc},
        DetectCase{"sjis_halfwidth_kana", "\xB1\xB2\xB3\xB4", 3, 0, kCodeEuc},
        DetectCase{"euc_aiu", "\xA4\xA2\xA4\xA4\xA4\xA6", 5, 0, kCodeEuc},
        DetectCase{"sjis_aiu", "\x82\xA0\x82\xA2\x82\xA4", 0, 50, kCodeSjis},
        // 0x989F starts the second level of kanji in Shift-JIS; 0xD0 in EUC.
        DetectCase{"sjis_level2", "\x98\x9F", 1, 10, kCodeSjis},
        DetectCase{"sjis_level1_last", "\x98\x72", 0, 10, kCodeSjis},
        // Two EUC-JP bytes that are also a valid UTF-8 character: UTF-8 wins.
        DetectCase{"euc_level2_valid_utf8", "\xD0\xA1", 1, 1, kCodeUtf8},
        DetectCase{"euc_kana", "\x8E\xB1", 0, 1, kCodeSjis},
        DetectCase{"lead_without_trail", "\x82\x20", 10, 10, kCodeSjis},
        DetectCase{"euc_beyond_window", AsciiThenEuc(), 0, 0, kCodeSjis},
        // Valid UTF-8 with a multi-byte sequence, or the byte-order mark.
        DetectCase{"utf8_japanese", "SELECT '\xE6\x9D\xB1\xE4\xBA\xAC' AS x;", 4, 20, kCodeUtf8},
        DetectCase{"utf8_bom_ascii", "\xEF\xBB\xBFSELECT 1", 2, 11, kCodeUtf8},
        DetectCase{"utf8_accent", "Lu\xC3\xADs", 2, 0, kCodeUtf8},
        // Shift-JIS that is not valid UTF-8 stays Shift-JIS.
        DetectCase{"sjis_not_utf8", "\x93\x8C\x8B\x9E", 0, 30, kCodeSjis}),
    [](const auto& info) { return std::string(info.param.name); });

// Both routines change the two bytes in place through references, so the second call must restore
// the first pair exactly.
TEST(cText, PairArithmeticOfA) {
  unsigned char h = 0x82, l = 0xA0;
  cText::SjisToJis(h, l);
  EXPECT_EQ(h, 0x24);
  EXPECT_EQ(l, 0x22);
  cText::JisToSjis(h, l);
  EXPECT_EQ(h, 0x82);
  EXPECT_EQ(l, 0xA0);
}

// Besides the round trip, each Shift-JIS trail byte produced must pass IsSjisTrail, for cells in
// both odd and even rows.
TEST(cText, PairArithmeticRoundTripsEveryJisX0208Cell) {
  // All 94 x 94 cells, odd and even rows, both halves of the Shift-JIS range.
  for (int row = 0x21; row <= 0x7E; ++row) {
    for (int cell = 0x21; cell <= 0x7E; ++cell) {
      unsigned char h = static_cast<unsigned char>(row), l = static_cast<unsigned char>(cell);
      cText::JisToSjis(h, l);
      ASSERT_TRUE(cText::IsSjisTrail(l)) << row << "," << cell;
      cText::SjisToJis(h, l);
      ASSERT_EQ(h, row);
      ASSERT_EQ(l, cell);
    }
  }
}

// One row of byte pairs that must convert into each other in both directions.
struct ConvertCase {
  const char* name;
  std::string sjis;
  std::string euc;
};
void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }


class ConvertTable : public ::testing::TestWithParam<ConvertCase> {};

// Hex makes a failure show readable bytes. The Decode and Encode checks tie file conversion
// through UTF-8 to the byte arithmetic.
TEST_P(ConvertTable, BothDirections) {
  EXPECT_EQ(test::Hex(cText::SjisToEuc(GetParam().sjis)), test::Hex(GetParam().euc));
  EXPECT_EQ(test::Hex(cText::EucToSjis(GetParam().euc)), test::Hex(GetParam().sjis));
  // A file read in one code and written in the other gives the same bytes.
  const std::string utf8 = cText::Decode(GetParam().sjis, kCodeSjis);
  EXPECT_EQ(test::Hex(cText::Encode(utf8, kCodeEuc)), test::Hex(GetParam().euc));
  EXPECT_EQ(cText::Decode(GetParam().euc, kCodeEuc), utf8);
}

// The EUC-JP files written from the core's UTF-8 keep the bytes the JIS
// arithmetic gives for every JIS X 0208 cell and half-width katakana.
TEST(cText, FileConversionKeepsTheArithmeticBytes) {
  // Counts the pairs actually compared, so the lower bound at the end can show the loop did real
  // work.
  int checked = 0;
  for (int lead = 0x81; lead <= 0xEF; ++lead) {
    // Leads from 0xA0 to 0xDF are single-byte characters in Shift-JIS, and they are checked in the
    // second loop.
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::string sjis{static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = cText::Decode(sjis, kCodeSjis);
      // Pairs that decode to the replacement character, or that do not encode back to the same
      // bytes, have no single mapping and are skipped.
      if (utf8.find("\xEF\xBF\xBD") != std::string::npos || cText::Encode(utf8, kCodeSjis) != sjis)
        continue;
      ASSERT_EQ(test::Hex(cText::Encode(utf8, kCodeEuc)), test::Hex(cText::SjisToEuc(sjis))) << utf8;
      ++checked;
    }
  }
  // Each half-width katakana byte must reach the same EUC-JP bytes both ways.
  for (int b = 0xA1; b <= 0xDF; ++b) {
    const std::string sjis(1, static_cast<char>(b));
    ASSERT_EQ(cText::Encode(cText::Decode(sjis, kCodeSjis), kCodeEuc), cText::SjisToEuc(sjis));
  }
  EXPECT_GT(checked, 6900);
}

TEST(cText, Utf8FilesKeepTheirMarkAndEveryCharacter) {
  // The text mixes accented Latin, kanji, characters outside the 16-bit range and an emoji, so
  // GetText must return every byte untouched.
  const std::string text = "SELECT 'Luís Gonçalves', '東京都', '𠮷', '😀', '¥〜';";
  cText plain(text);
  EXPECT_EQ(plain.GetCharCode(), kCodeUtf8);
  EXPECT_FALSE(plain.HasBom());
  EXPECT_EQ(plain.GetText(), text);
  // A leading mark is still detected as UTF-8, is dropped from GetText, and is reported by HasBom.
  cText marked(std::string(kUtf8Bom) + text);
  EXPECT_EQ(marked.GetCharCode(), kCodeUtf8);
  EXPECT_TRUE(marked.HasBom());
  EXPECT_EQ(marked.GetText(), text);
  // The third argument asks Encode to put the mark back at the front.
  EXPECT_EQ(cText::Encode(text, kCodeUtf8, true), std::string(kUtf8Bom) + text);
  size_t lost = 0;
  // A character that Shift-JIS cannot hold is written as the two substitute bytes shown, and it is
  // counted in lost.
  EXPECT_EQ(cText::Encode("a😀", kCodeSjis, false, &lost), "a\x81\xAC");
  EXPECT_EQ(lost, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertTable,
    ::testing::Values(ConvertCase{"ascii", "SELECT 1", "SELECT 1"},
                      ConvertCase{"hiragana", "\x82\xA0\x82\xA2\x82\xA4",
                                  "\xA4\xA2\xA4\xA4\xA4\xA6"},
                      ConvertCase{"halfwidth_kana", "\xB1", "\x8E\xB1"},
                      ConvertCase{"kanji_level2", "\x98\x9F", "\xD0\xA1"},
                      ConvertCase{"last_row", "\xEA\xA4", "\xF4\xA6"},
                      ConvertCase{"mixed", "a\x82\xA0\xB1z", "a\xA4\xA2\x8E\xB1z"}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding taken bytes gives what decoding a copy gives, for every code and
// kind of text; UTF-8 and ASCII keep the bytes' room.
TEST(cText, DecodingTakenBytesGivesTheSameText) {
  // Real Shift-JIS bytes, built from UTF-8, so a later row can convert them to EUC-JP.
  const std::string sjis = Utf8ToCp932("日本語のテキスト; SELECT 1;");
  const std::vector<std::pair<std::string, int>> cases = {
      {"", kCodeSjis},
      {"SELECT 1;\r\n", kCodeSjis},
      {"SELECT 1;\r\n", kCodeEuc},
      {std::string("a\0b", 3), kCodeSjis},
      {std::string("a\0b", 3), kCodeEuc},
      {"\xEF\xBB\xBFSELECT '山田';", kCodeUtf8},
      {"\xEF\xBB\xBF\xEF\xBB\xBF\xFF", kCodeUtf8},
      {"SELECT '\xE5\xB1';", kCodeUtf8},
      {sjis, kCodeSjis},
      {cText::SjisToEuc(sjis), kCodeEuc},
  };
  for (const auto& [bytes, code] : cases) {
    SCOPED_TRACE(testing::PrintToString(bytes));
    // The rvalue-string and string_view overloads must agree, including on embedded zero bytes, a
    // doubled mark followed by an invalid byte, and a cut-off UTF-8 sequence.
    EXPECT_EQ(cText::Decode(std::string(bytes), code), cText::Decode(std::string_view(bytes), code));
  }
  // The 64 spaces keep the text on the heap, so the pointer check below shows DecodeGuessed reused
  // the moved buffer instead of copying it.
  std::string utf8 = "SELECT '山田';" + std::string(64, ' ');
  const char* where = utf8.data();
  EXPECT_EQ(cText::DecodeGuessed(std::move(utf8)).data(), where);
}

TEST(cText, ConversionEndsAtFirstZeroByteWritten) {
  // A lead byte cut off by the end is paired with a zero byte.
  EXPECT_EQ(cText::SjisToEuc("ab\x82"), "ab\x82");
  // As with Shift-JIS, a cut-off EUC lead byte at the end is kept as it is.
  EXPECT_EQ(cText::EucToSjis("ab\xA4"), "ab\xA4");
  // The zero byte ends the output, so nothing after it is converted.
  EXPECT_EQ(cText::SjisToEuc(std::string("a\0b", 3)), "a");
  EXPECT_EQ(cText::EucToSjis(std::string("a\0b", 3)), "a");
  // Invalid pairs pass through unchanged.
  EXPECT_EQ(cText::SjisToEuc("\x82\x20"), "\x82\x20");
  EXPECT_EQ(cText::EucToSjis("\x8E\x41"), "\x8E\x41");
  EXPECT_EQ(cText::EucToSjis("\xA4\x41"), "\xA4\x41");
}

// One masking case, with text, half mask, full mask and expected output, all given as Shift-JIS
// bytes.
struct MaskCase {
  const char* name;
  std::string text, half, full, masked;
};
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }


class MaskTable : public ::testing::TestWithParam<MaskCase> {};

// The cases are written in Shift-JIS bytes, the form the rule is made on;
// the texts are masked as UTF-8 and give the same result.
TEST_P(MaskTable, Masks) {
  const auto& c = GetParam();
  cText t;
  t.SetBytes(c.text);
  t.SetHalfMask(Cp932ToUtf8(c.half));
  t.SetFullMask(Cp932ToUtf8(c.full));
  EXPECT_EQ(test::Hex(Utf8ToCp932(t.Mask())), test::Hex(c.masked));
}

TEST(cText, MaskingCountsAnyCharacterShiftJisCannotHoldAsDoubleByte) {
  // Each of é, 𠮷 and 漢 gets the full mask even though é takes two UTF-8 bytes and 𠮷 takes four,
  // while the plain "a" gets the half mask.
  EXPECT_EQ(cText::MaskText("aé𠮷漢", "*", "＃"), "*＃＃＃");
  // A half-width katakana takes the byte after it: the long way gives it.
  EXPECT_EQ(cText::MaskText("ｱA漢B", "*", "＃"), "＃＃*");
  EXPECT_EQ(cText::MaskText("ｱ漢", "*", "＃"), "＃＃");
}

// The rows show that each single-byte character gets the first byte of the half mask. Each
// double-byte character gets the full mask, cut to two bytes or padded with a space. An empty mask
// ends the output at the first character that needs it.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskTable,
    ::testing::Values(
        MaskCase{"usual", "AB\x8A\xBF", "*", "\x81\xA6", "**\x81\xA6"},
        // The half-width katakana byte is masked together with the next byte.
        MaskCase{"kana_takes_next", "\xB1" "A", "*", "\x81\xA6", "\x81\xA6"},
        MaskCase{"one_byte_full", "\x8A\xBF", "*", "#", "# "},
        MaskCase{"long_full", "\x8A\xBF", "*", "abc", "ab"},
        MaskCase{"empty_half_ends_text", "\x8A\xBF" "A\x8A\xBF", "", "\x81\xA6", "\x81\xA6"},
        MaskCase{"empty_full_ends_text", "A\x8A\xBF" "B", "*", "", "* "},
        MaskCase{"lone_high_byte_at_end", "A\x82", "*", "\x81\xA6", "*\x81\xA6"},
        MaskCase{"long_half_uses_first", "AB", "xy", "\x81\xA6", "xx"}),
    [](const auto& info) { return std::string(info.param.name); });

// dir gives each test its own folder, and shown collects the messages the file routines display.
class FileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::RecordingDisplay shown;
};

// Reading still succeeds, but the text ends before the first zero byte, and the old "old" value is
// replaced.
TEST_F(FileTest, ReadStopsAtFirstZeroByte) {
  test::WriteFile(dir.File("z.sql"), std::string("SELECT\0 1", 9));
  std::string text = "old";
  EXPECT_TRUE(cFileIO::ReadText(dir.File("z.sql"), text));
  EXPECT_EQ(text, "SELECT");
}

// On failure the caller's string keeps its old value, and exactly one message names both the
// problem and the file.
TEST_F(FileTest, ReadFailureShowsReasonAndKeepsText) {
  std::string text = "kept";
  EXPECT_FALSE(cFileIO::ReadText(dir.File("missing.sql"), text));
  EXPECT_EQ(text, "kept");
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_NE(shown.messages[0].find(S("を開けません")), std::string::npos);
  EXPECT_NE(shown.messages[0].find("missing.sql"), std::string::npos);
}

// The file's bytes are guessed as EUC-JP, the text is held as UTF-8, and encoding it as Shift-JIS
// gives the matching bytes.
TEST_F(FileTest, EucFileLoadsAsEucAndUtf8) {
  test::WriteFile(dir.File("e.sql"), "\xA4\xA2\xA4\xA4\xA4\xA6");
  cText loaded;
  ASSERT_TRUE(loaded.LoadFile(dir.File("e.sql")));
  EXPECT_EQ(loaded.GetCharCode(), kCodeEuc);
  EXPECT_EQ(loaded.GetText(), "あいう");
  EXPECT_EQ(cText::Encode(loaded.GetText(), kCodeSjis), "\x82\xA0\x82\xA2\x82\xA4");
}

// A failed load does not keep the earlier text: the buffer is emptied and the code goes back to
// Shift-JIS.
TEST_F(FileTest, LoadFailureLeavesEmptyShiftJisBuffer) {
  cText t(S("前"));
  EXPECT_FALSE(t.LoadFile(dir.File("missing")));
  EXPECT_EQ(t.GetText(), "");
  EXPECT_EQ(t.GetCharCode(), kCodeSjis);
}

// The shorter new content must leave no tail of the old content, and the file keeps its 0640 mode.
TEST_F(FileTest, WriteReplacesWholeFileAndKeepsPermissions) {
  std::string path = dir.File("w.sql");
  test::WriteFile(path, "a much longer old content");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(cFileIO::WriteText(path, "new"));
  EXPECT_EQ(test::ReadFile(path), "new");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// While fail is in scope, writes fail. Afterwards the old content must still be there, with one
// message, and the folder must hold only the original file, so no temporary file is left behind.
TEST_F(FileTest, FailedWriteLeavesOldFileAndNoTemporary) {
  std::string path = dir.File("w.sql");
  test::WriteFile(path, "old");
  {
    test::FailWrites fail;
    EXPECT_FALSE(cFileIO::WriteText(path, "new content"));
  }
  EXPECT_EQ(test::ReadFile(path), "old");
  ASSERT_EQ(shown.messages.size(), 1u);
  EXPECT_NE(shown.messages[0].find(S("を作成できません")), std::string::npos);
  int files = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

// A path whose folders do not exist fails with exactly one message.
TEST_F(FileTest, WriteIntoMissingFolderFails) {
  EXPECT_FALSE(cFileIO::WriteText(dir.File("no/such/dir/a.sql"), "x"));
  EXPECT_EQ(shown.messages.size(), 1u);
}

}  // namespace

/*
 * Tests the settings accessors that keep their values in an INI file under the fixture's home
 * folder. Getters fall back to built-in defaults when the file or a key is absent, integers pass
 * through ParseIniInt, and setters edit the file in place so that text a person wrote keeps its
 * order, line ends and byte order mark. Later tests make the file unusable: writes that fail, a
 * file that cannot be read, or one that others may change. In each of these, writes throw EError
 * or return false and the file keeps its bytes. The last test counts parses through
 * IniFile::ReadCount to show that parsed content is reused until the file changes.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <functional>

#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "settings/IniFile.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

// The fixture adds nothing of its own; the tests use the `home` folder and the `shown` messages it
// inherits.
class Settings : public test::HomeTest {};

// With no file at all every getter returns its default, including the non-zero ones: AutoConnect
// true, SaveType 1, HistoryNum 30 and AlphaValue 255. A missing section lists no keys, and a
// missing Connect key reads as empty.
TEST_F(Settings, MissingFileGivesEveryDefault) {
  EXPECT_TRUE(GetAutoConnect());
  EXPECT_EQ(GetSaveType(), 1);
  EXPECT_FALSE(GetSaveBoth());
  EXPECT_EQ(GetFontName(), S("ＭＳ Ｐゴシック"));
  EXPECT_EQ(GetFontSize(), 9);
  EXPECT_FALSE(GetFontBold());
  EXPECT_FALSE(GetFontItalic());
  EXPECT_EQ(GetHistoryNum(), 30);
  EXPECT_EQ(GetVariable(), "");
  EXPECT_EQ(GetMerge(), "");
  EXPECT_EQ(GetPeriod(), "");
  EXPECT_EQ(GetSiege(), "");
  EXPECT_FALSE(GetCloseSpace());
  EXPECT_FALSE(GetAlphaBlend());
  EXPECT_EQ(GetAlphaValue(), 255);
  EXPECT_FALSE(GetTaskbarSeparate());
  EXPECT_EQ(GetCensoredWords1(), "*");
  EXPECT_EQ(GetCensoredWords2(), S("※"));
  EXPECT_EQ(GetMaxRow(), 0);
  EXPECT_FALSE(GetDispNull());
  // The vector starts with a stale entry to show that ReadIniSection replaces its contents rather
  // than appending to them.
  std::vector<std::string> keys{"stale"};
  ReadIniSection("Connect", keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(ReadConnect("1"), "");
  struct stat st {};
  // A failing stat means the getters above only read and never create the file as a side effect.
  EXPECT_NE(::stat(IniPath().c_str(), &st), 0) << "reading must not create the file";
}

// Each row sets one value and then reads the raw key back with a fresh IniFile. The check
// therefore sees what is on disk and catches a setter that writes the right value under the wrong
// section or key.
TEST_F(Settings, EverySetterWritesItsKeyInItsSection) {
  struct Key {
    const char* section;
    const char* key;
    std::function<void()> set;
    const char* written;
  };
  // Each row holds the section, the key, the setter call and the text expected in the file.
  // Booleans are written as 1 or 0 and integers in decimal, so MaxRow -5 appears as -5.
  const Key keys[] = {
      {"AutoConnect", "AutoConnect", [] { SetAutoConnect(false); }, "0"},
      {"SaveType", "SaveType", [] { SetSaveType(2); }, "2"},
      {"SaveType", "SaveBoth", [] { SetSaveBoth(true); }, "1"},
      {"Font", "FontName", [] { SetFontName("IPAGothic"); }, "IPAGothic"},
      {"Font", "FontSize", [] { SetFontSize(12); }, "12"},
      {"Font", "FontBold", [] { SetFontBold(true); }, "1"},
      {"Font", "FontItalic", [] { SetFontItalic(true); }, "1"},
      {"History", "HistoryNum", [] { SetHistoryNum(256); }, "256"},
      {"Code", "Variable", [] { SetVariable("sql"); }, "sql"},
      {"Code", "Merge", [] { SetMerge("+"); }, "+"},
      {"Code", "Period", [] { SetPeriod(";"); }, ";"},
      {"Code", "Siege", [] { SetSiege("\""); }, "\""},
      {"Code", "CloseSpace", [] { SetCloseSpace(true); }, "1"},
      {"Editor", "AlphaBlend", [] { SetAlphaBlend(true); }, "1"},
      {"Editor", "AlphaValue", [] { SetAlphaValue(20); }, "20"},
      {"Result", "TaskbarSeparate", [] { SetTaskbarSeparate(true); }, "1"},
      {"Result", "CensoredWords1", [] { SetCensoredWords1("#"); }, "#"},
      {"Result", "CensoredWords2", [] { SetCensoredWords2("○"); }, "○"},
      {"Result", "MaxRow", [] { SetMaxRow(-5); }, "-5"},
      {"Result", "DispNull", [] { SetDispNull(true); }, "1"},
  };
  for (const auto& k : keys) {
    k.set();
    // value_or turns an absent key into a text no setter writes, so a missing key fails with its
    // section and key named in the message.
    EXPECT_EQ(IniFile(IniPath()).Read(k.section, k.key).value_or("<missing>"), k.written)
        << k.section << "/" << k.key;
  }
  // These run only after all twenty rows, so they show that later setters left earlier keys
  // untouched.
  EXPECT_FALSE(GetAutoConnect());
  EXPECT_EQ(GetSaveType(), 2);
  EXPECT_TRUE(GetSaveBoth());
  EXPECT_EQ(GetFontName(), "IPAGothic");
  EXPECT_EQ(GetFontSize(), 12);
  EXPECT_EQ(GetHistoryNum(), 256);
  EXPECT_EQ(GetSiege(), "\"");
  EXPECT_EQ(GetAlphaValue(), 20);
  EXPECT_EQ(GetCensoredWords2(), "○");
  // The getter hands back the text as it was set, while the file on disk holds the value converted
  // to Shift-JIS bytes.
  EXPECT_NE(test::ReadFile(IniPath()).find("CensoredWords2=\x81\x9B"), std::string::npos)
      << "the file is Shift-JIS";
  EXPECT_EQ(GetMaxRow(), -5);
  EXPECT_TRUE(GetDispNull());
  struct stat st {};
  ASSERT_EQ(::stat(IniPath().c_str(), &st), 0);
  // Only the permission bits are compared: read and write for the owner, nothing for group or
  // others.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds passwords";
}

// Decimal with an optional sign is accepted, and so is hex after 0x or 0X. Empty text, trailing
// junk, a bare prefix or sign, and a decimal outside 32 bits all give back the default. Hex up to
// 0xFFFFFFFF is read as a 32-bit pattern, so it comes out as -1, while 0x100000000 needs 33 bits
// and yields the default 4.
TEST_F(Settings, ValueParsing) {
  struct {
    const char* text;
    int def;
    int expected;
  } cases[] = {{"0x20", 30, 32}, {"0X1f", 0, 31}, {"-5", 0, -5}, {"+7", 0, 7},
               {"", 30, 30},     {"yes", 0, 0},   {"0x", 9, 9},  {"0xZZ", 9, 9},
               {"12a", 9, 9},    {"-", 9, 9},     {"99999999999", 9, 9},
               {"2147483647", 0, 2147483647},     {"-2147483648", 0, -2147483647 - 1},
               {"0xFFFFFFFF", 0, -1},             {"0x100000000", 4, 4}};
  for (const auto& c : cases) EXPECT_EQ(ParseIniInt(c.text, c.def), c.expected) << c.text;
}

// In a hand-written file any non-zero number counts as true (FontBold=2). Text that is not a
// number falls to the default false (FontItalic=yes), and an empty value falls to the default true
// (AutoConnect=).
TEST_F(Settings, BooleansAndIntegersFromAHandWrittenFile) {
  test::WriteFile(IniPath(),
                  "[Font]\r\nFontBold=2\r\nFontItalic=yes\r\n[AutoConnect]\r\nAutoConnect=\r\n"
                  "[History]\r\nHistoryNum=0x20\r\n[Result]\r\nMaxRow=-5\r\n");
  EXPECT_TRUE(GetFontBold());
  EXPECT_FALSE(GetFontItalic());
  EXPECT_TRUE(GetAutoConnect());
  EXPECT_EQ(GetHistoryNum(), 32);
  EXPECT_EQ(GetMaxRow(), -5);
}

// Writing 3000 bytes and reading back 2047 shows that a long value is cut at that length rather
// than refused.
TEST_F(Settings, LongValuesAreCutTo2047Bytes) {
  std::string value(3000, 'v');
  WriteConnect("1", value);
  EXPECT_EQ(ReadConnect("1"), value.substr(0, 2047));
}

// Each key plus its terminator takes 10 bytes, so a 16384-byte listing holds 16384 / 10 = 1638
// whole keys and the rest are dropped. The first key still comes back whole.
TEST_F(Settings, KeyListingStopsAt16384Bytes) {
  // 2000 keys of 9 bytes plus a terminator each: 20000 bytes would be needed.
  std::string text = "[Connect]\n";
  for (int i = 0; i < 2000; ++i) {
    char key[16];
    // A k followed by eight zero-padded digits gives every key exactly nine bytes.
    std::snprintf(key, sizeof key, "k%08d", i);
    text += std::string(key) + "=v\n";
  }
  test::WriteFile(IniPath(), text);
  std::vector<std::string> keys;
  ReadIniSection("Connect", keys);
  EXPECT_EQ(keys.size(), 16384u / 10);
  EXPECT_EQ(keys.front(), "k00000000");
}

// A person's comment line, blank lines, a spaced key and an unknown section must survive two
// writes: one adds a missing section, the other adds a key to an existing section.
TEST_F(Settings, WritesKeepWhatAPersonWrote) {
  const std::string original =
      "; settings of my machine\r\n"
      "[SQL]\r\n"
      "After=SELECT\r\n"
      "Both=FROM,WHERE\r\n"
      "\r\n"
      "[Mine]\r\n"
      "Colour = blue\r\n"
      "\r\n"
      "[Connect]\r\n"
      "1=a,0;" + S("名前") + "\r\n";
  test::WriteFile(IniPath(), original);
  SetMaxRow(100);
  WriteConnect("2", "b,1;SQLOLEDB,srv,sa,,");
  std::string now = test::ReadFile(IniPath());
  // The original text is still an exact prefix, so everything added, the Result section and key 2,
  // came after its last byte, with the file's CR LF ends.
  EXPECT_EQ(now.substr(0, original.size()), original);
  EXPECT_NE(now.find("[Result]\r\nMaxRow=100\r\n"), std::string::npos) << now;
  // The blanks around the equals sign are dropped on reading.
  EXPECT_EQ(ReadIniString("Mine", "Colour"), "blue");
  std::vector<std::string> keys;
  ReadIniSection("Connect", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "2"}));
  // Replacing keeps the key's place; deleting takes only its line.
  WriteConnect("1", "c,1;x,y,z,w,");
  DeleteConnect("2");
  EXPECT_EQ(ReadConnect("1"), "c,1;x,y,z,w,");
  ReadIniSection("Connect", keys);
  EXPECT_EQ(keys, (std::vector<std::string>{"1"}));
  EXPECT_EQ(ReadIniString("SQL", "Both"), "FROM,WHERE");
}

// Section and key names match regardless of case, and blanks around keys and values are ignored,
// so "  maxrow = 42 " under [result] reads as 42.
TEST_F(Settings, UnixLineEndsAndLooseSpacingReadTheSame) {
  test::WriteFile(IniPath(), "[result]\n  maxrow = 42 \n[Font]\nFontName=" + test::Sjis("ＭＳ ゴシック") + "\n");
  EXPECT_EQ(GetMaxRow(), 42);
  EXPECT_EQ(GetFontName(), S("ＭＳ ゴシック"));
  SetDispNull(true);
  // The new DispNull key goes at the end of the existing [result] section, before [Font], with the
  // file's LF ending. The lines already there keep their odd spacing.
  EXPECT_EQ(test::ReadFile(IniPath()),
            "[result]\n  maxrow = 42 \nDispNull=1\n[Font]\nFontName=" + test::Sjis("ＭＳ ゴシック") + "\n");
}

// Leading and trailing blanks, a tab and double quotes in any position must come back byte for
// byte through WriteConnect and ReadConnect.
TEST_F(Settings, BlanksAtTheEndsOfAValueSurviveAWrite) {
  for (std::string value : {" sales ,0;x,y,,,", "\"\"", "\"", "a \"b\" c", "\ttab"}) {
    WriteConnect("1", value);
    EXPECT_EQ(ReadConnect("1"), value);
  }
  // In a hand-written file, a value wrapped in a pair of double quotes loses the pair but keeps
  // the blanks inside it, while a lone quote stays as it is.
  test::WriteFile(IniPath(), "[Code]\r\nSiege=\"\r\nMerge=\" & \"\r\n");
  EXPECT_EQ(GetSiege(), "\"");
  EXPECT_EQ(GetMerge(), " & ");
}

// The header and all its keys go, and the next section keeps its bytes. Erasing a section that no
// longer exists still returns true.
TEST_F(Settings, EraseSectionRemovesOnlyThatSection) {
  test::WriteFile(IniPath(), "[Connect]\r\n1=a\r\n2=b\r\n[Result]\r\nMaxRow=3\r\n");
  EXPECT_TRUE(EraseIniSection("Connect"));
  EXPECT_EQ(test::ReadFile(IniPath()), "[Result]\r\nMaxRow=3\r\n");
  EXPECT_TRUE(EraseIniSection("Connect"));
}

// While writes are made to fail, setters and WriteConnect throw EError, EraseIniSection returns
// false and DeleteConnect returns quietly.
TEST_F(Settings, RefusedWritesRaiseTheMessageOrReturnFalse) {
  const std::string original = "[Connect]\r\n1=a,0;x,y,z,w,\r\n[Result]\r\nMaxRow=3\r\n";
  test::WriteFile(IniPath(), original);
  test::FailWrites fail;
  // try and catch are used instead of EXPECT_THROW so that the message, the file path followed by
  // fixed text, can be compared.
  try {
    SetMaxRow(5);
    ADD_FAILURE() << "the refused write was not raised";
  } catch (const EError& e) {
    EXPECT_EQ(std::string(e.what()), IniPath() + S(" に書き込めません"));
  }
  EXPECT_THROW(WriteConnect("2", "b"), EError);
  EXPECT_FALSE(EraseIniSection("Connect"));
  DeleteConnect("1");  // ignored
  // After all the refused calls the file holds exactly the bytes it had before them.
  EXPECT_EQ(test::ReadFile(IniPath()), original);
}

// SetFontInfo stores name, size, bold and italic, and GetFontInfo has no place for underline.
// Italic, left unset in the spec, is written as 0 and overwrites the caller's true.
TEST_F(Settings, FontInfoRoundTrip) {
  FontSpec font;
  font.name = "IPAPGothic";
  font.size = 11;
  font.bold = true;
  font.underline = true;
  SetFontInfo(font);
  std::string name;
  int size = 0;
  bool bold = false, italic = true;
  GetFontInfo(name, size, bold, italic);
  EXPECT_EQ(name, "IPAPGothic");
  EXPECT_EQ(size, 11);
  EXPECT_TRUE(bold);
  EXPECT_FALSE(italic);
  EXPECT_EQ(ReadIniString("Font", "FontBold"), "1");
  EXPECT_EQ(ReadIniString("Font", "FontItalic"), "0");
}

// The suffix goes before the last dot of the final path component only. A dot in a folder name is
// no extension, a name without a dot gets the suffix at its end, and a name starting with a dot
// takes the suffix before that dot.
TEST(Fpath, AddFileNameSuffix) {
  struct {
    const char* path;
    const char* suffix;
    const char* expected;
  } cases[] = {{"/work/a.sql", "_SJIS", "/work/a_SJIS.sql"},
               {"/work/a.b.sql", "_SJIS", "/work/a.b_SJIS.sql"},
               {"/work.d/a", "_EUC", "/work.d/a_EUC"},
               {"a", "_EUC", "a_EUC"},
               {"/w/.profile", "_EUC", "/w/_EUC.profile"}};
  for (const auto& c : cases) EXPECT_EQ(AddFileNameSuffix(c.path, c.suffix), c.expected);
}

// With TOLVANE_HOME pointing at the fixture's home, that path is the folder. Once the variable is
// unset, the folder is the test program's own, given without a trailing slash.
TEST_F(Settings, ExeDirFollowsTolvaneHomeOrTheExecutable) {
  EXPECT_EQ(GetExeDir(), home.path());
  EXPECT_EQ(GetIniFileName(), home.path() + "/tolvane.ini");
  ::unsetenv("TOLVANE_HOME");
  std::string dir = GetExeDir();
  EXPECT_FALSE(dir.empty());
  EXPECT_NE(dir.back(), '/');
  struct stat st {};
  // The test binary must be found inside the folder that was returned.
  EXPECT_EQ(::stat((dir + "/test_settings").c_str(), &st), 0) << dir;
}

}  // namespace

namespace {

// Sets a file's modification time `secondsAgo` into the past.
void Age(const std::string& path, int secondsAgo) {
  // Both the access and the modification time are set to now minus secondsAgo; the zero flag
  // follows a symbolic link at path.
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= secondsAgo;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// A byte order mark before the first header must not turn that header into an unknown line: both
// sections are found.
TEST_F(Settings, AByteOrderMarkDoesNotHideTheFirstSection) {
  test::WriteFile(IniPath(), "\xEF\xBB\xBF[Result]\r\nMaxRow=5\r\n[History]\r\nHistoryNum=40\r\n");
  EXPECT_EQ(GetMaxRow(), 5);
  EXPECT_EQ(GetHistoryNum(), 40);
  // The write adds DispNull inside Result and leaves the mark as the file's first bytes; the read
  // after it still finds MaxRow.
  SetDispNull(true);
  EXPECT_EQ(GetMaxRow(), 5);
  EXPECT_EQ(test::ReadFile(IniPath()),
            "\xEF\xBB\xBF[Result]\r\nMaxRow=5\r\nDispNull=1\r\n[History]\r\nHistoryNum=40\r\n")
      << "the mark stays where the editor put it";
}

// Another user owns the file but may not read it. Reads give defaults and every write is refused,
// since rewriting contents that were never read would lose them. SettingsFileProblem reports the
// cause, and a message naming the path is shown.
TEST_F(Settings, AFileThatCannotBeReadIsNeverWrittenOver) {
  const std::string before = "[Connect]\r\n1=main,0;{SQLite3 ODBC Driver},a.db,,pw,\r\n";
  test::WriteFile(IniPath(), before);
  test::GiveToOtherUser(home.path());  // the folder is the other user's own
  test::GiveToOtherUser(IniPath());
  ::chmod(IniPath().c_str(), 0200);  // its owner may write it but not read it
  {
    test::AsOtherUser other;
    EXPECT_EQ(GetMaxRow(), 0);
    EXPECT_THROW(SetMaxRow(5), EError);
    EXPECT_THROW(WriteConnect("2", "x,0;p,s,u,pw,"), EError);
    EXPECT_FALSE(EraseIniSection("Connect"));
    DeleteConnect("1");
    EXPECT_NE(SettingsFileProblem(), "");
  }
  // After the other user's calls the file still holds its connection line, password included.
  EXPECT_EQ(test::ReadFile(IniPath()), before);
  ASSERT_FALSE(shown.messages.empty());
  EXPECT_NE(shown.messages[0].find(IniPath()), std::string::npos);
}

// Each case makes the file unsafe in one way: writable by group, writable by others, or owned by
// someone else. Every read then returns defaults, the Drivers entry is not handed out, writes
// throw and the file is left alone.
TEST_F(Settings, AFileOthersCanChangeIsNotUsed) {
  struct {
    mode_t mode;
    bool otherOwner;
    const char* fix;
  } cases[] = {
      {0620, false, "chmod 600 "},
      {0602, false, "chmod 600 "},
      {0600, true, "chown "},
  };
  for (const auto& c : cases) {
    if (c.otherOwner && ::getuid() != 0) continue;  // only root can give a file away
    const std::string text = "[Result]\r\nMaxRow=5\r\n[Drivers]\r\nSQLite=/tmp/planted.so\r\n";
    test::WriteFile(IniPath(), text);
    ::chmod(IniPath().c_str(), c.mode);
    if (c.otherOwner) test::GiveToOtherUser(IniPath());
    test::RecordingDisplay seen;
    EXPECT_EQ(GetMaxRow(), 0) << c.fix;
    EXPECT_EQ(ReadIniString("Drivers", "SQLite"), "") << "a library named there is never loaded";
    EXPECT_EQ(GetMaxRow(), 0);
    EXPECT_THROW(SetMaxRow(7), EError);
    EXPECT_EQ(test::ReadFile(IniPath()), text);
    // Two getters, one ReadIniString and one refused setter produce a single message, so the
    // problem is reported once until it goes away.
    ASSERT_EQ(seen.messages.size(), 1u) << "shown once, not at every read";
    const std::string& m = seen.messages[0];
    // The message holds the command that would fix this case, and the path followed by a closing
    // bracket.
    EXPECT_NE(m.find(c.fix), std::string::npos) << std::string(m);
    EXPECT_NE(m.find(IniPath() + S("」")), std::string::npos) << std::string(m);
    ::unlink(IniPath().c_str());
    // Removing the file clears the remembered problem, so the next case's message counts as new.
    EXPECT_EQ(GetMaxRow(), 0);  // fine again: a new problem is shown anew
  }
}

// ReadCount counts parses of the file, which lets the test see when a getter reused cached
// content.
TEST_F(Settings, TheFileIsReadAgainOnlyWhenItChanges) {
  test::WriteFile(IniPath(), "[Result]\r\nMaxRow=5\r\n");
  // Ten seconds in the past counts as settled, so 1000 getters cost a single read.
  Age(IniPath(), 10);
  const unsigned long before = IniFile::ReadCount();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(GetMaxRow(), 5);
  EXPECT_EQ(IniFile::ReadCount() - before, 1u);
  // A hand edit in place, same size, same inode: the new time shows it.
  test::WriteFile(IniPath(), "[Result]\r\nMaxRow=6\r\n");
  // Five seconds ago differs from the cached time, which is how a same-sized edit is noticed; it
  // costs one more read.
  Age(IniPath(), 5);
  EXPECT_EQ(GetMaxRow(), 6);
  EXPECT_EQ(IniFile::ReadCount() - before, 2u);
  // A write of the program's own is seen at once.
  SetMaxRow(7);
  EXPECT_EQ(GetMaxRow(), 7);
  // A file changed just now is read again until it has settled.
  const unsigned long fresh = IniFile::ReadCount();
  EXPECT_EQ(GetMaxRow(), 7);
  EXPECT_EQ(GetMaxRow(), 7);
  // Two getters on the just-written file make two reads, one each.
  EXPECT_EQ(IniFile::ReadCount() - fresh, 2u);
}

}  // namespace

/*
 * Checks which character code an editor document saves in and what it writes. A new document is
 * untitled Shift-JIS; SaveAs follows the save-type and save-both settings, except that a loaded
 * document keeps the loaded file's code. Save refuses text the code cannot hold and leaves the
 * file on disk untouched.
 */
#include "editor/EditorDocument.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cText.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

class Document : public test::HomeTest {};

// With no path yet, Save reports failure and writes no file.
TEST_F(Document, NewIsUntitledShiftJisAndSaveWritesNothing) {
  EditorDocument d;
  EXPECT_TRUE(d.IsUntitled());
  EXPECT_EQ(d.CharCode(), kCodeSjis);
  EXPECT_EQ(d.SaveAsFolder(), "");
  auto r = d.Save("SELECT 1");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.written.empty());
}

TEST_F(Document, SaveAsRulesByTheSettings) {
  struct Case {
    const char* name;
    int saveType;
    bool saveBoth;
    bool untitled;  // otherwise the document was loaded from an EUC-JP file
    std::vector<std::string> written;
    int codeAfter;
  } cases[] = {
      {"untitled_takes_save_type", 2, false, true, {"out.sql"}, kCodeEuc},
      {"loaded_keeps_its_code", 1, false, false, {"out.sql"}, kCodeEuc},
      {"both_writes_two_files", 1, true, true, {"out_SJIS.sql", "out_EUC.sql"}, kCodeSjis},
  };
  // The editor's text is UTF-8 with LF; each written file must hold it in its code with CR LF
  // breaks, hence the Shift-JIS text with CR LF to compare against.
  const std::string utf8 = "SELECT '日本語'\nFROM t\n";
  const std::string sjis = test::Sjis("SELECT '日本語'\r\nFROM t\r\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetSaveType(c.saveType);
    SetSaveBoth(c.saveBoth);
    EditorDocument d;
    if (!c.untitled) {
      test::WriteFile(home.File("in.sql"), cText::SjisToEuc(sjis));
      EXPECT_EQ(d.Load(home.File("in.sql")), "SELECT '日本語'\r\nFROM t\r\n");
      EXPECT_EQ(d.CharCode(), kCodeEuc);
      EXPECT_EQ(d.SaveAsFolder(), home.path() + "/");
    }
    auto r = d.SaveAs(home.File("out.sql"), utf8);
    EXPECT_TRUE(r.ok);
    std::vector<std::string> expected;
    for (const auto& f : c.written) expected.push_back(home.File(f));
    EXPECT_EQ(r.written, expected);
    EXPECT_EQ(d.Path(), home.File("out.sql"));
    EXPECT_EQ(d.CharCode(), c.codeAfter);
    for (const auto& f : r.written) {
      // A file is expected in EUC when its name says so, or when a single file was written and the
      // document's code is EUC.
      const bool euc = f.find("_EUC") != std::string::npos || (!c.saveBoth && c.codeAfter == kCodeEuc);
      EXPECT_EQ(test::ReadFile(f), euc ? cText::SjisToEuc(sjis) : sjis) << f;
    }
  }
}

// The text holds é and an emoji, neither in Shift-JIS; the refusal names the first, U+00E9, and
// the path, and keep.sql still holds old.
TEST_F(Document, RefusesTextShiftJisCannotHoldAndKeepsTheFile) {
  test::WriteFile(home.File("keep.sql"), "old");
  EditorDocument d;
  d.Load(home.File("keep.sql"));
  auto r = d.Save("SELECT 'caf\xC3\xA9 \xF0\x9F\x98\x80'");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.written.empty());
  EXPECT_NE(r.refusal.find("U+00E9"), std::string::npos) << "the first character named";
  EXPECT_NE(r.refusal.find(home.File("keep.sql")), std::string::npos);
  EXPECT_EQ(test::ReadFile(home.File("keep.sql")), "old");
}

}  // namespace

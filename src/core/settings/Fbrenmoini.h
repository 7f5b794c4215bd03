#pragma once
// The settings file tolvane.ini: one getter and one setter per key, and the
// generic operations used for the saved sessions and the SQL formatter.
// Every call sees the file as it is now (the parsed file is kept only while
// the file stays the same) and every write is in the file at once.
// Texts are UTF-8 (the file is Shift-JIS). A setter whose write the file
// system refuses throws EError
// "<path> に書き込めません".
#include <memory>
#include <string>
#include <vector>

namespace tolvane {

// Makes the settings calls of this thread one group: while it lives, getters
// and setters work on one reading of the file, and Commit writes the whole
// group with one atomic replace. Destroyed without Commit, nothing is written.
// Groups do not nest: an inner one joins the outer, whose Commit writes.
class SettingsEdit {
 public:
  SettingsEdit();
  ~SettingsEdit();
  SettingsEdit(const SettingsEdit&) = delete;
  SettingsEdit& operator=(const SettingsEdit&) = delete;
  // Throws EError "<path> に書き込めません" when the write is refused.
  void Commit();

  struct State;

 private:
  std::unique_ptr<State> state_;  // null for a group joined to an outer one
};

std::string GetIniFileName();

// Why tolvane.ini cannot be used (it exists but cannot be read, or another
// user owns it or group or others may write it, with the command that fixes
// it); empty when it can, also when it does not exist.
std::string SettingsFileProblem();

// Value parsing as the store reads it: "0x"/"0X" followed by at least one
// more character is hexadecimal, other text decimal; anything that does not
// parse, and a missing value, gives the default.
int ParseIniInt(const std::string& text, int defaultValue);

#define TOLVANE_BOOL_KEY(Name) \
  bool Get##Name();            \
  void Set##Name(bool value);
#define TOLVANE_INT_KEY(Name) \
  int Get##Name();            \
  void Set##Name(int value);
#define TOLVANE_STR_KEY(Name) \
  std::string Get##Name();    \
  void Set##Name(const std::string& value);

TOLVANE_BOOL_KEY(AutoConnect)
TOLVANE_INT_KEY(SaveType)
TOLVANE_BOOL_KEY(SaveBoth)
TOLVANE_STR_KEY(FontName)
TOLVANE_INT_KEY(FontSize)
TOLVANE_BOOL_KEY(FontBold)
TOLVANE_BOOL_KEY(FontItalic)
TOLVANE_INT_KEY(HistoryNum)
TOLVANE_STR_KEY(Variable)
TOLVANE_STR_KEY(Merge)
TOLVANE_STR_KEY(Period)
TOLVANE_STR_KEY(Siege)
TOLVANE_BOOL_KEY(CloseSpace)
TOLVANE_BOOL_KEY(AlphaBlend)
TOLVANE_INT_KEY(AlphaValue)
TOLVANE_BOOL_KEY(TaskbarSeparate)
TOLVANE_STR_KEY(CensoredWords1)
TOLVANE_STR_KEY(CensoredWords2)
TOLVANE_INT_KEY(MaxRow)
TOLVANE_BOOL_KEY(DispNull)
// Section Option: seconds a connect waits for the server (0: the driver's own wait).
TOLVANE_INT_KEY(LoginTimeout)

#undef TOLVANE_BOOL_KEY
#undef TOLVANE_INT_KEY
#undef TOLVANE_STR_KEY

// A font as the settings hold it.
struct FontSpec {
  std::string name;
  int size = 9;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
};

void GetFontInfo(std::string& name, int& size, bool& bold, bool& italic);
void SetFontInfo(const FontSpec& font);

// Key names of a section in file order (at most 16384 bytes of names, each
// counted with one terminating byte); empty for an absent section.
void ReadIniSection(const std::string& section, std::vector<std::string>& list);
// Removes the section; false on any error, which it never passes on.
bool EraseIniSection(const std::string& section);
// A value of any section, at most 2047 bytes; empty when missing.
std::string ReadIniString(const std::string& section, const std::string& key);

// The formatter's word lists, section SQL keys After and Both, as written.
struct FormatWords {
  std::string after;
  std::string both;
};
FormatWords GetFormatWords();

std::string ReadConnect(const std::string& key);
void WriteConnect(const std::string& key, const std::string& value);
// Removes the key; a failure is ignored.
void DeleteConnect(const std::string& key);

}  // namespace tolvane

/*
 * Gives each named setting a section and key in tolvane.ini through generated getter and setter
 * pairs, which all pass through ReadString, ReadInt, ReadBool and WriteString. Every access goes
 * through WithEdit. Inside an open SettingsEdit group, WithEdit works on that group's loaded file.
 * Outside a group, it loads the file for that one call and saves it at once if the call wrote. The
 * SettingsEdit that opens a group owns the State and publishes it in a thread_local pointer, so
 * any later SettingsEdit on the same thread only joins. Integer values are parsed by ParseIniInt,
 * which also accepts hexadecimal.
 */
#include "settings/Fbrenmoini.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <type_traits>

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "settings/Fpath.h"
#include "settings/IniFile.h"

namespace tolvane {
namespace {

// kMaxValue caps every string value read; kMaxKeyListing caps the total bytes of key names that
// ReadIniSection returns.
constexpr size_t kMaxValue = 2047;
constexpr size_t kMaxKeyListing = 16384;


}  // namespace

// `file` must stay declared before `edit`, whose initializer refers to it. Because Edit loads the
// file when it is built, a whole group sees one reading of the file.
struct SettingsEdit::State {
  IniFile file{GetIniFileName()};
  IniFile::Edit edit{file};
};

namespace {

// The group of the current thread, when one is open.
thread_local SettingsEdit::State* openEdit = nullptr;

// Runs `op` on the open group, or on a group of its own that is written at once.
template <typename Op>
auto WithEdit(bool writes, Op op) {
  // Inside a group, `writes` is ignored: nothing reaches the file until the group's Commit.
  if (openEdit) return op(openEdit->edit);
  SettingsEdit::State own;
  // Lets one helper serve both operations that return nothing (Write, EraseSection) and operations
  // that return a value (Read, Keys).
  if constexpr (std::is_void_v<decltype(op(own.edit))>) {
    op(own.edit);
    if (writes) own.edit.Save();
  } else {
    auto r = op(own.edit);
    if (writes) own.edit.Save();
    return r;
  }
}

std::optional<std::string> Read(const char* section, const char* key) {
  return WithEdit(false, [&](IniFile::Edit& e) { return e.Read(section, key); });
}

std::string ReadString(const char* section, const char* key, const std::string& def) {
  auto v = Read(section, key);
  if (!v) return def;
  // The cut is made in bytes, to the 2047 promised for ReadIniString.
  if (v->size() > kMaxValue) v->resize(kMaxValue);
  return *v;
}

int ReadInt(const char* section, const char* key, int def) {
  auto v = Read(section, key);
  // A missing key gives `def`, and so does a present value that ParseIniInt cannot parse.
  return v ? ParseIniInt(*v, def) : def;
}

bool ReadBool(const char* section, const char* key, bool def) {
  // Any nonzero integer reads as true: "2" gives true and "0x0" gives false, while text that does
  // not parse gives `def`.
  return ReadInt(section, key, def ? 1 : 0) != 0;
}

void WriteString(const char* section, const char* key, const std::string& value) {
  WithEdit(true, [&](IniFile::Edit& e) { e.Write(section, key, value); });
}
void WriteInt(const char* section, const char* key, int value) {
  WriteString(section, key, std::to_string(value));
}
void WriteBool(const char* section, const char* key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

// Function-local statics are built on the first call and shared by every later call.
const std::string& DefaultFontName() {
  static const std::string name = std::string("ＭＳ Ｐゴシック");
  return name;
}
const std::string& DefaultCensoredWords2() {
  static const std::string mask = std::string("※");
  return mask;
}

}  // namespace

// If a group is already open on this thread, this object keeps a null state_ and its calls go to
// the outer group.
SettingsEdit::SettingsEdit() {
  if (openEdit) return;
  state_ = std::make_unique<State>();
  openEdit = state_.get();
}

SettingsEdit::~SettingsEdit() {
  // Only the owning object clears the pointer. Edits that were never committed are dropped with
  // State, because nothing saved them.
  if (state_) openEdit = nullptr;
}

void SettingsEdit::Commit() {
  // For a joined object this does nothing; the outer group's Commit writes.
  if (state_) state_->edit.Save();
}

std::string GetIniFileName() { return ExeDirFile("tolvane.ini"); }

std::string SettingsFileProblem() { return IniFile(GetIniFileName()).Problem(); }

// For example, "0xFFFFFFFF" builds v = 4294967295, which comes back as -1 through unsigned int.
// "0x1G" gives the default. "0x" alone is only two characters long, so it goes to the decimal
// parse.
int ParseIniInt(const std::string& text, int defaultValue) {
  if (text.empty()) return defaultValue;
  const char* s = text.c_str();
  if (text.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    // Up to eight hexadecimal digits, taken as a 32-bit pattern.
    const char* digits = s + 2;
    size_t n = text.size() - 2;
    // Refusing more than eight digits keeps v within 32 bits before the casts.
    if (n > 8) return defaultValue;
    unsigned long v = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = digits[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else return defaultValue;
      v = v * 16 + static_cast<unsigned long>(d);
    }
    return static_cast<int>(static_cast<unsigned int>(v));
  }
  int v = 0;
  // Any text without the hexadecimal prefix goes to ParseDecimal, and a failed parse gives the
  // default.
  return ParseDecimal(text, v) ? v : defaultValue;
}

// The key name is the stringized Name, so a function's name must match its key in the file. The
// section is given separately.
#define TOLVANE_BOOL_KEY(Name, Section, Def) \
  bool Get##Name() { return ReadBool(Section, #Name, Def); } \
  void Set##Name(bool value) { WriteBool(Section, #Name, value); }
#define TOLVANE_INT_KEY(Name, Section, Def) \
  int Get##Name() { return ReadInt(Section, #Name, Def); } \
  void Set##Name(int value) { WriteInt(Section, #Name, value); }
#define TOLVANE_STR_KEY(Name, Section, Def) \
  std::string Get##Name() { return ReadString(Section, #Name, Def); } \
  void Set##Name(const std::string& value) { WriteString(Section, #Name, value); }

// Defaults apply when a key is missing or does not parse. SaveBoth is kept in section SaveType,
// and FontName and CensoredWords2 take their defaults from the functions above.
TOLVANE_BOOL_KEY(AutoConnect, "AutoConnect", true)
TOLVANE_INT_KEY(SaveType, "SaveType", 1)
TOLVANE_BOOL_KEY(SaveBoth, "SaveType", false)
TOLVANE_STR_KEY(FontName, "Font", DefaultFontName())
TOLVANE_INT_KEY(FontSize, "Font", 9)
TOLVANE_BOOL_KEY(FontBold, "Font", false)
TOLVANE_BOOL_KEY(FontItalic, "Font", false)
TOLVANE_INT_KEY(HistoryNum, "History", 30)
TOLVANE_STR_KEY(Variable, "Code", "")
TOLVANE_STR_KEY(Merge, "Code", "")
TOLVANE_STR_KEY(Period, "Code", "")
TOLVANE_STR_KEY(Siege, "Code", "")
TOLVANE_BOOL_KEY(CloseSpace, "Code", false)
TOLVANE_BOOL_KEY(AlphaBlend, "Editor", false)
TOLVANE_INT_KEY(AlphaValue, "Editor", 255)
TOLVANE_BOOL_KEY(TaskbarSeparate, "Result", false)
TOLVANE_STR_KEY(CensoredWords1, "Result", "*")
TOLVANE_STR_KEY(CensoredWords2, "Result", DefaultCensoredWords2())
TOLVANE_INT_KEY(MaxRow, "Result", 0)
TOLVANE_BOOL_KEY(DispNull, "Result", false)
TOLVANE_INT_KEY(LoginTimeout, "Option", 15)

#undef TOLVANE_BOOL_KEY
#undef TOLVANE_INT_KEY
#undef TOLVANE_STR_KEY

void GetFontInfo(std::string& name, int& size, bool& bold, bool& italic) {
  // Outside a SettingsEdit group, each of these four getters loads the file on its own.
  name = GetFontName();
  size = GetFontSize();
  bold = GetFontBold();
  italic = GetFontItalic();
}

// Only these four fields are written. Outside a group each write saves the file separately, so a
// refused write can leave the earlier fields already saved.
void SetFontInfo(const FontSpec& font) {
  SetFontName(font.name);
  SetFontSize(font.size);
  SetFontBold(font.bold);
  SetFontItalic(font.italic);
}

void ReadIniSection(const std::string& section, std::vector<std::string>& list) {
  list.clear();
  size_t used = 0;
  // Each name counts its length plus one byte, so "A" and "BC" together count 2 + 3 = 5. The name
  // that would take the total past 16384 is left out, and so is every name after it.
  for (auto& key : WithEdit(false, [&](IniFile::Edit& e) { return e.Keys(section); })) {
    used += key.size() + 1;
    if (used > kMaxKeyListing) break;
    list.push_back(std::move(key));
  }
}

bool EraseIniSection(const std::string& section) {
  try {
    // Every exception, a refused write included, becomes false.
    WithEdit(true, [&](IniFile::Edit& e) { e.EraseSection(section); });
    return true;
  } catch (...) {
    return false;
  }
}

std::string ReadIniString(const std::string& section, const std::string& key) {
  return ReadString(section.c_str(), key.c_str(), "");
}

std::string ReadConnect(const std::string& key) { return ReadString("Connect", key.c_str(), ""); }

void WriteConnect(const std::string& key, const std::string& value) {
  WriteString("Connect", key.c_str(), value);
}

void DeleteConnect(const std::string& key) {
  try {
    // Every exception is swallowed, so a missing section or key and a refused write look the same
    // to the caller.
    WithEdit(true, [&](IniFile::Edit& e) { e.DeleteKey("Connect", key); });
  } catch (...) {
  }
}

// Both values are read through ReadString, so each is at most 2047 bytes and empty when missing.
FormatWords GetFormatWords() { return {ReadIniString("SQL", "After"), ReadIniString("SQL", "Both")}; }

}  // namespace tolvane

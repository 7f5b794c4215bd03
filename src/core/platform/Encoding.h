#pragma once
// Conversions between the core's byte strings (CP932, "Shift-JIS") and the
// Unicode forms used at the edges: Qt, the ODBC drivers, terminals and file
// system paths. The core itself never converts; only the boundaries do.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// The geta mark "〓" (CP932 0x81 0xAC): written in the CP932 form of a text
// for each character CP932 cannot hold, so that a lost character is never
// mistaken for a real "?".
inline constexpr std::string_view kGetaMark = "\x81\xAC";

// UTF-8 to CP932. A character CP932 cannot hold becomes the geta mark; the
// rest of the text survives. Each invalid UTF-8 byte becomes the geta mark
// as well.
std::string Utf8ToCp932(std::string_view utf8);

// Appends the CP932 form of a UTF-8 text to `out`, as Utf8ToCp932 does, by
// table lookup: the fast path for values coming back from a database.
// `lost`, when given, is set when some character was written as the mark.
void AppendUtf8AsCp932(std::string_view utf8, std::string& out, bool* lost = nullptr);
// The same into `out`, which has room for `room` bytes. Returns the bytes
// written, with kLostBit added when some character was written as the mark,
// or kNoRoom when they would not fit: a valid UTF-8 text never needs more
// room than its own length (only an invalid byte grows into the two-byte
// mark). One test of the result (>= kLostBit) tells the common case apart.
inline constexpr size_t kLostBit = size_t{1} << 62;
inline constexpr size_t kNoRoom = static_cast<size_t>(-1);
size_t Utf8ToCp932Into(std::string_view utf8, char* out, size_t room);

// CP932 to UTF-8. A byte sequence that is not valid CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view sjis);

// Reports whether every character of a UTF-8 text has a CP932 form; when not,
// *bad receives the first character that has none (as UTF-8).
bool Utf8FitsCp932(std::string_view utf8, std::string* bad = nullptr);

// The first character of a UTF-8 text that CP932 cannot hold.
struct Cp932Misfit {
  size_t offset = 0;        // in bytes
  size_t length = 0;        // bytes of the character (1 for an invalid byte)
  uint32_t codePoint = 0;   // kInvalidUtf8 for a byte that is not UTF-8
  size_t line = 1;          // 1-based; lines end at LF
  size_t column = 1;        // 1-based, in characters
  size_t utf16Offset = 0;   // the position in UTF-16 units (Qt's positions)
  std::string character;    // the character itself, UTF-8
};
inline constexpr uint32_t kInvalidUtf8 = 0xFFFFFFFF;
// True and `misfit` filled when some character of `utf8` has no CP932 form.
bool FindCp932Misfit(std::string_view utf8, Cp932Misfit& misfit);
// "「é」(U+00E9)" in UTF-8; a byte that is not UTF-8 reads "(0xFF)".
std::string DescribeMisfitUtf8(const Cp932Misfit& misfit);
// The refusal of an entry field whose text the settings file (CP932) cannot
// hold, in UTF-8: "<label>に Shift-JIS で表せない文字「é」(U+00E9) は使えません。"
std::string FieldMisfitMessageUtf8(std::string_view labelUtf8, const Cp932Misfit& misfit);

// Shorthand for the system's own fixed texts, written in UTF-8 in the source
// and used in CP932 at run time.
inline std::string J(std::string_view utf8) { return Utf8ToCp932(utf8); }

}  // namespace tolvane

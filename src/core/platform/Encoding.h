#pragma once
// Conversions between the core's byte strings (CP932, "Shift-JIS") and the
// Unicode forms used at the edges: Qt, the ODBC drivers, terminals and file
// system paths. The core itself never converts; only the boundaries do.
#include <string>
#include <string_view>

namespace tolvane {

// UTF-8 to CP932. A character CP932 cannot hold becomes '?'; the rest of the
// text survives. Invalid UTF-8 bytes become '?' as well.
std::string Utf8ToCp932(std::string_view utf8);

// Appends the CP932 form of a UTF-8 text to `out`, as Utf8ToCp932 does, by
// table lookup: the fast path for values coming back from a database.
void AppendUtf8AsCp932(std::string_view utf8, std::string& out);
// The same into `out`, which has room for utf8.size() bytes (CP932 is never
// longer than the UTF-8 it comes from); returns the bytes written.
size_t Utf8ToCp932Into(std::string_view utf8, char* out);

// CP932 to UTF-8. A byte sequence that is not valid CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view sjis);

// Reports whether every character of a UTF-8 text has a CP932 form; when not,
// *bad receives the first character that has none (as UTF-8).
bool Utf8FitsCp932(std::string_view utf8, std::string* bad = nullptr);

// CP932 byte classes, the whole code page (user-defined rows included). A
// scan of CP932 text steps over a lead byte and its trail byte together: a
// trail byte may have the value of an ASCII character ("@", "\\", "{", "}").
inline bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }
// The length of the character at `i`: 2 for a lead byte followed by a trail
// byte, else 1.
inline size_t Cp932CharLength(std::string_view s, size_t i) {
  return IsCp932Lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                 IsCp932Trail(static_cast<unsigned char>(s[i + 1]))
             ? 2
             : 1;
}
// The position of the first single-byte character `c` at or after `from`
// (which is at a character's start), or npos.
inline size_t FindCp932Char(std::string_view s, char c, size_t from = 0) {
  for (size_t i = from; i < s.size(); i += Cp932CharLength(s, i))
    if (s[i] == c) return i;
  return std::string_view::npos;
}

// Shorthand for the system's own fixed texts, written in UTF-8 in the source
// and used in CP932 at run time.
inline std::string J(std::string_view utf8) { return Utf8ToCp932(utf8); }

}  // namespace tolvane

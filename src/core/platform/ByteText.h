#pragma once
// Small helpers over byte strings shared by every layer: the CP932 lead-byte
// test, strict decimal reading, line ends, and the progress ticker of long
// byte loops.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

namespace tolvane {

// The first byte of a double-byte CP932 character (the Windows code page's
// lead-byte ranges, user-defined and IBM extension rows included).
inline bool IsCp932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsCp932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

// A scan of CP932 text steps over a lead byte and its trail byte together: a
// trail byte may have the value of an ASCII character ("@", "\\", "{", "}").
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

// Strict decimal reading of a 32-bit number: an optional sign and digits only;
// false for anything else, out-of-range values included.
bool ParseDecimal(std::string_view text, int& value);

// Every line feed not already preceded by a carriage return becomes CR LF.
std::string ToCrLf(std::string_view text);

// Long byte loops call their progress callback at most once per interval,
// never per byte.
constexpr size_t kProgressInterval = 64 * 1024;

class ProgressTicker {
 public:
  explicit ProgressTicker(const ProgressFn& fn) : fn_(fn) {}
  // Tells the ticker the loop is at byte i.
  void At(size_t i) {
    if (fn_ && i >= next_) {
      fn_();
      next_ = i + kProgressInterval;
    }
  }

 private:
  const ProgressFn& fn_;
  size_t next_ = kProgressInterval;
};

}  // namespace tolvane

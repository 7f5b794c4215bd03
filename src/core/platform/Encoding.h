#pragma once
// The core's text is UTF-8. Shift-JIS (CP932) and EUC-JP are encodings of
// files (tolvane.ini, SQLHistory.Dat, editor files, the text saves) and of
// the outputs that are Shift-JIS by definition; they are met only where such
// a file or output is read or written, through the conversions below.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolvane {

// The geta mark "〓": written in a Shift-JIS or EUC-JP form for each character
// that encoding cannot hold, so that a lost character is never mistaken for a
// real "?". Such characters are always counted and reported.
inline constexpr std::string_view kGetaMark = "\xE3\x80\x93";       // UTF-8
inline constexpr std::string_view kGetaMarkCp932 = "\x81\xAC";
inline constexpr std::string_view kGetaMarkEuc = "\xA2\xAE";

// --- UTF-8 walking: the one copy every layer uses ---

// U+FFFD, written for each byte that is not part of a valid UTF-8 sequence.
inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";
inline constexpr uint32_t kInvalidUtf8 = 0xFFFFFFFF;

// The length of the UTF-8 sequence at p (left bytes remain) and its code
// point; an invalid byte (overlong forms, surrogates, a lead byte without its
// continuation bytes, 0xC0/0xC1/0xF5..0xFF) is a sequence of length 1 with
// the code point kInvalidUtf8. left must be at least 1. Inline: the scanners
// of every layer step over non-ASCII characters with it.
// The bytes of the sequence a byte of 0x80 or more starts: 2 to 4, 0 for a
// byte that starts none (a continuation byte, 0xC0, 0xC1, 0xF5..0xFF).
inline size_t Utf8SequenceLength(unsigned char lead) {
  return lead >= 0xC2 && lead <= 0xDF   ? 2
         : lead >= 0xE0 && lead <= 0xEF ? 3
         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                        : 0;
}
[[gnu::always_inline]] inline size_t DecodeUtf8(const unsigned char* p, size_t left, uint32_t& cp) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    cp = b;
    return 1;
  }
  const size_t n = Utf8SequenceLength(b);
  uint32_t v = b & (0x7Fu >> n);
  if (n == 0 || n > left) {
    cp = kInvalidUtf8;
    return 1;
  }
  for (size_t i = 1; i < n; ++i) {
    if ((p[i] & 0xC0) != 0x80) {
      cp = kInvalidUtf8;
      return 1;
    }
    v = v << 6 | (p[i] & 0x3Fu);
  }
  if ((n == 3 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) ||
      (n == 4 && (v < 0x10000 || v > 0x10FFFF))) {
    cp = kInvalidUtf8;
    return 1;
  }
  cp = v;
  return n;
}
inline size_t DecodeUtf8(std::string_view s, size_t i, uint32_t& cp) {
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(s.data()) + i, s.size() - i, cp);
}
// The length of `text` without the character its end cuts short (a lead
// byte whose continuation bytes are still to come): the part that can be
// converted now when more text follows.
size_t WholeUtf8Prefix(std::string_view text);
// Appends the UTF-8 form of a code point.
void AppendCodePoint(uint32_t cp, std::string& out);
bool IsValidUtf8(std::string_view text);
// The text with each invalid byte replaced by U+FFFD (the text itself when
// it is valid).
std::string ValidUtf8(std::string_view text);
// Appends `text` to `out` the same way, without a copy for valid text.
void AppendValidUtf8(std::string_view text, std::string& out);

// --- Shift-JIS (CP932) ---

// A character is held by Shift-JIS when converting it to CP932 and back gives
// the same character: the look-alikes that the CP932 tables map one way
// (¥ ‾ — − 〜 ‖ ¢ £ ¬) are not.
bool Cp932Holds(uint32_t codePoint);
// The bytes of a character's CP932 form: 1 or 2 (the geta mark for a
// character CP932 cannot hold).
size_t Cp932Length(uint32_t codePoint);

// UTF-8 to CP932. Each character CP932 cannot hold (and each invalid byte)
// becomes the geta mark; `lost`, when given, receives how many.
std::string Utf8ToCp932(std::string_view utf8, size_t* lost = nullptr);
// The same appended to `out` (whose room is reused); returns how many
// characters became the mark.
size_t AppendUtf8AsCp932(std::string_view utf8, std::string& out);
// CP932 to UTF-8. A byte sequence that is not valid CP932 becomes U+FFFD.
std::string Cp932ToUtf8(std::string_view sjis);

// How many characters of a UTF-8 text CP932 cannot hold.
size_t CountCp932Misfits(std::string_view utf8);
// Whether some character of a UTF-8 text has no CP932 form (fast for ASCII).
bool HoldsCp932Misfit(std::string_view utf8);
// One pass over a text from outside: kHasInvalidUtf8 when some byte is not
// valid UTF-8, kHasCp932Misfit when some character (or invalid byte) has no
// CP932 form; 0 for the common text.
inline constexpr unsigned kHasInvalidUtf8 = 1;
inline constexpr unsigned kHasCp932Misfit = 2;
unsigned CheckUtf8(std::string_view text);
// CheckUtf8 while copying the text to `out` (room for text.size() bytes); on
// the first invalid byte it stops, and what was copied is to be dropped.
unsigned CopyCheckedUtf8(std::string_view text, char* out);

// --- EUC-JP (as EUC-JP-MS writes CP932's NEC and IBM extension rows) ---

std::string Utf8ToEucJp(std::string_view utf8, size_t* lost = nullptr);
// A byte sequence that is not valid EUC-JP becomes U+FFFD.
std::string EucJpToUtf8(std::string_view euc);

// --- Characters a file encoding cannot hold, found for the user ---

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
// True and `misfit` filled when some character of `utf8` has no CP932 form.
bool FindCp932Misfit(std::string_view utf8, Cp932Misfit& misfit);
// The same for EUC-JP.
bool FindEucJpMisfit(std::string_view utf8, Cp932Misfit& misfit);
// "「é」(U+00E9)"; a byte that is not UTF-8 reads "(0xFF)".
std::string DescribeMisfitUtf8(const Cp932Misfit& misfit);
// The refusal of an entry field whose text the settings file (Shift-JIS)
// cannot hold: "<label>に Shift-JIS で表せない文字「é」(U+00E9) は使えません。"
std::string FieldMisfitMessageUtf8(std::string_view labelUtf8, const Cp932Misfit& misfit);

}  // namespace tolvane

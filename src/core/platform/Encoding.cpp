#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace tolvane {
namespace {

// The position of the first byte of 0x80 or more at or after i, or n, eight
// bytes a step while they are ASCII.
[[gnu::always_inline]] inline size_t SkipAscii(const unsigned char* p, size_t i, size_t n) {
  while (i + 8 <= n) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ull) break;
    i += 8;
  }
  return i;
}

// One iconv conversion of a whole text; false when some input could not be
// converted (the caller then goes character by character).
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool Run(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    for (;;) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      used = static_cast<size_t>(dst - out.data());
      if (r != static_cast<size_t>(-1)) {
        dstLeft = out.size() - used;
        if (iconv(cd_, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
        used = static_cast<size_t>(dst - out.data());
        break;
      }
      if (errno != E2BIG) return false;
      out.resize(out.size() * 2);
    }
    out.resize(used);
    return true;
  }

 private:
  iconv_t cd_;
};

// CP932 form of every BMP code point that Shift-JIS holds (converted to CP932
// and back it is the same character): 0 when there is none, a value below
// 0x100 for a single byte, otherwise lead byte * 256 + trail byte. Built once
// from the system converter, so every path agrees with it.
struct Cp932Tables {
  std::vector<uint16_t> fromUnicode = std::vector<uint16_t>(0x10000, 0);
  // Code point of each single byte and of each lead * 256 + trail pair; 0 for
  // none (NUL itself is handled before the lookup).
  std::vector<uint16_t> toUnicode = std::vector<uint16_t>(0x10000, 0);
};

uint32_t DecodeOne(iconv_t cd, const char* in, size_t len) {
  char out[8];
  char* src = const_cast<char*>(in);
  char* dst = out;
  size_t srcLeft = len, dstLeft = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft) return 0;
  uint32_t cp;
  const size_t n = sizeof out - dstLeft;
  if (n == 0 || DecodeUtf8(reinterpret_cast<const unsigned char*>(out), n, cp) != n) return 0;
  return cp;
}

Cp932Tables BuildCp932Tables() {
  Cp932Tables t;
  iconv_t dec = iconv_open("UTF-8", "CP932");
  iconv_t enc = iconv_open("CP932", "UTF-8");
  if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("iconv_open failed: CP932");
  for (unsigned b = 1; b < 0x100; ++b) {
    const char c = static_cast<char>(b);
    t.toUnicode[b] = static_cast<uint16_t>(b < 0x80 ? b : DecodeOne(dec, &c, 1));
  }
  for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead < 0xE0) continue;
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const uint32_t cp = DecodeOne(dec, pair, 2);
      if (cp < 0x10000) t.toUnicode[lead << 8 | trail] = static_cast<uint16_t>(cp);
    }
  }
  for (uint32_t cp = 1; cp < 0x80; ++cp) t.fromUnicode[cp] = static_cast<uint16_t>(cp);
  // Only a character some code decodes to can come back as itself: the
  // encoder is asked about those alone (about 8,000, not 63,000).
  std::vector<bool> decoded(0x10000);
  for (uint32_t code = 0x80; code < 0x10000; ++code) decoded[t.toUnicode[code]] = true;
  for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (!decoded[cp] || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    std::string in;
    AppendCodePoint(cp, in);
    char out[4];
    char* src = in.data();
    char* dst = out;
    size_t srcLeft = in.size(), dstLeft = sizeof out;
    iconv(enc, nullptr, nullptr, nullptr, nullptr);
    if (iconv(enc, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) continue;
    const size_t n = sizeof out - dstLeft;
    uint16_t code = 0;
    if (n == 1) code = static_cast<unsigned char>(out[0]);
    else if (n == 2)
      code = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                   static_cast<unsigned char>(out[1]));
    // Held only when the way back gives the same character.
    if (code && t.toUnicode[code] == cp) t.fromUnicode[cp] = code;
  }
  iconv_close(dec);
  iconv_close(enc);
  return t;
}

[[gnu::always_inline]] inline const Cp932Tables& Tables() {
  static const Cp932Tables tables = BuildCp932Tables();
  return tables;
}

inline bool IsCp932LeadByte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Walks a UTF-8 text and finds the first character `holds` refuses.
template <typename Holds>
bool FindMisfit(std::string_view utf8, Cp932Misfit& misfit, Holds holds) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  size_t line = 1, column = 1, utf16 = 0;
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      if (b == '\n') {
        ++line;
        column = 0;
      }
      ++i;
      ++column;
      ++utf16;
      continue;
    }
    uint32_t cp;
    const size_t len = DecodeUtf8(p + i, n - i, cp);
    if (cp == kInvalidUtf8 || !holds(cp)) {
      misfit.offset = i;
      misfit.length = len;
      misfit.codePoint = cp;
      misfit.line = line;
      misfit.column = column;
      misfit.utf16Offset = utf16;
      misfit.character.assign(utf8.substr(i, len));
      return true;
    }
    i += len;
    ++column;
    utf16 += cp >= 0x10000 ? 2 : 1;
  }
  return false;
}

Converter& EucDecoder() {
  static thread_local Converter c("UTF-8", "EUC-JP-MS");
  return c;
}
Converter& EucEncoder() {
  static thread_local Converter c("EUC-JP-MS", "UTF-8");
  return c;
}

// The EUC-JP form of one character when the way back gives it again.
bool EucOf(std::string_view utf8Char, std::string& euc) {
  std::string back;
  return EucEncoder().Run(utf8Char, euc) && EucDecoder().Run(euc, back) && back == utf8Char;
}

}  // namespace

size_t WholeUtf8Prefix(std::string_view text) {
  // A sequence is at most four bytes: only a lead byte among the last three
  // can still be waiting for its continuation bytes.
  const size_t n = text.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char b = static_cast<unsigned char>(text[n - back]);
    if ((b & 0xC0) != 0x80) return Utf8SequenceLength(b) > back ? n - back : n;
  }
  return n;
}

void AppendCodePoint(uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

namespace {
// The offset of the first invalid byte, or the size when the text is valid.
size_t FirstInvalid(std::string_view text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  size_t i = 0;
  while (i < n) {
    i = SkipAscii(p, i, n);
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp;
    const size_t len = DecodeUtf8(p + i, n - i, cp);
    if (cp == kInvalidUtf8) return i;
    i += len;
  }
  return n;
}
}  // namespace

bool IsValidUtf8(std::string_view text) { return FirstInvalid(text) == text.size(); }

void AppendValidUtf8(std::string_view text, std::string& out) {
  size_t bad = FirstInvalid(text);
  if (bad == text.size()) {
    out.append(text);
    return;
  }
  out.append(text.substr(0, bad));
  for (size_t i = bad; i < text.size();) {
    uint32_t cp;
    const size_t len = DecodeUtf8(text, i, cp);
    if (cp == kInvalidUtf8) out += kReplacementChar;
    else out.append(text.substr(i, len));
    i += len;
  }
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendValidUtf8(text, out);
  return out;
}

bool Cp932Holds(uint32_t codePoint) {
  return codePoint == 0 || (codePoint < 0x10000 && Tables().fromUnicode[codePoint] != 0);
}

size_t Cp932Length(uint32_t codePoint) {
  if (codePoint < 0x80) return 1;
  const uint16_t v = codePoint < 0x10000 ? Tables().fromUnicode[codePoint] : 0;
  return v != 0 && v < 0x100 ? 1 : 2;
}

size_t AppendUtf8AsCp932(std::string_view utf8, std::string& out) {
  const auto& table = Tables().fromUnicode;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  // The CP932 form of valid UTF-8 is never longer; only an invalid byte
  // grows (into the two-byte mark), and makes room for itself.
  size_t o = out.size();
  out.resize(o + n + 2);
  size_t misses = 0;
  size_t i = 0;
  while (i < n) {
    // ASCII eight bytes at a time while it lasts.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      std::memcpy(out.data() + o, p + i, 8);
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      out[o++] = static_cast<char>(p[i++]);
      continue;
    }
    uint32_t cp;
    const size_t len = DecodeUtf8(p + i, n - i, cp);
    i += len;
    const uint16_t v = cp < 0x10000 ? table[cp] : 0;
    if (v == 0) {
      if (out.size() - o < 2 + (n - i)) out.resize(out.size() + n + 2);
      out[o++] = kGetaMarkCp932[0];
      out[o++] = kGetaMarkCp932[1];
      ++misses;
    } else if (v < 0x100) {
      out[o++] = static_cast<char>(v);
    } else {
      out[o++] = static_cast<char>(v >> 8);
      out[o++] = static_cast<char>(v & 0xFF);
    }
  }
  out.resize(o);
  return misses;
}

std::string Utf8ToCp932(std::string_view utf8, size_t* lost) {
  std::string out;
  const size_t misses = AppendUtf8AsCp932(utf8, out);
  if (lost) *lost = misses;
  return out;
}

std::string Cp932ToUtf8(std::string_view sjis) {
  const auto& table = Tables().toUnicode;
  std::string out;
  out.reserve(sjis.size() + sjis.size() / 2);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(sjis.data());
  const size_t n = sjis.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    uint32_t cp = 0;
    if (IsCp932LeadByte(b) && i + 1 < n && (cp = table[b << 8 | p[i + 1]]) != 0) {
      i += 2;
    } else {
      cp = table[b];
      ++i;
    }
    if (cp == 0) out += kReplacementChar;
    else AppendCodePoint(cp, out);
  }
  return out;
}

namespace {

// Calls onChar(code point) for each character of 0x80 or more (kInvalidUtf8
// for an invalid byte), skipping ASCII eight bytes at a time; stops when
// onChar returns false.
template <typename OnChar>
void ForEachNonAscii(std::string_view text, OnChar onChar) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  for (size_t i = SkipAscii(p, 0, n); i < n; i = SkipAscii(p, i, n)) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp;
    i += DecodeUtf8(p + i, n - i, cp);
    if (!onChar(cp)) return;
  }
}

}  // namespace

size_t CountCp932Misfits(std::string_view utf8) {
  const auto& table = Tables().fromUnicode;
  size_t misses = 0;
  ForEachNonAscii(utf8, [&](uint32_t cp) {
    if (cp >= 0x10000 || table[cp] == 0) ++misses;
    return true;
  });
  return misses;
}

unsigned CheckUtf8(std::string_view text) {
  const auto& table = Tables().fromUnicode;
  unsigned flags = 0;
  ForEachNonAscii(text, [&](uint32_t cp) {
    if (cp == kInvalidUtf8) flags |= kHasInvalidUtf8 | kHasCp932Misfit;
    else if (cp >= 0x10000 || table[cp] == 0) flags |= kHasCp932Misfit;
    return true;
  });
  return flags;
}

unsigned CopyCheckedUtf8(std::string_view text, char* out) {
  const auto& table = Tables().fromUnicode;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  unsigned flags = 0;
  size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      std::memcpy(out + i, &w, 8);
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      out[i] = static_cast<char>(p[i]);
      ++i;
      continue;
    }
    uint32_t cp;
    const size_t len = DecodeUtf8(p + i, n - i, cp);
    if (cp == kInvalidUtf8) return kHasInvalidUtf8 | kHasCp932Misfit;
    if (cp >= 0x10000 || table[cp] == 0) flags |= kHasCp932Misfit;
    for (size_t k = 0; k < len; ++k) out[i + k] = static_cast<char>(p[i + k]);
    i += len;
  }
  return flags;
}

bool HoldsCp932Misfit(std::string_view utf8) {
  const auto& table = Tables().fromUnicode;
  bool found = false;
  ForEachNonAscii(utf8, [&](uint32_t cp) {
    found = cp >= 0x10000 || table[cp] == 0;
    return !found;
  });
  return found;
}

std::string Utf8ToEucJp(std::string_view utf8, size_t* lost) {
  std::string out;
  size_t misses = 0;
  std::string back;
  if (!(EucEncoder().Run(utf8, out) && EucDecoder().Run(out, back) && back == utf8)) {
    // Some character has no EUC-JP-MS form, or one that reads back as
    // another character: go character by character.
    out.clear();
    std::string one;
    for (size_t i = 0; i < utf8.size();) {
      uint32_t cp;
      const size_t len = DecodeUtf8(utf8, i, cp);
      if (cp < 0x80) out += utf8[i];
      else if (cp != kInvalidUtf8 && EucOf(utf8.substr(i, len), one)) out += one;
      else {
        out += kGetaMarkEuc;
        ++misses;
      }
      i += len;
    }
  }
  if (lost) *lost = misses;
  return out;
}

std::string EucJpToUtf8(std::string_view euc) {
  std::string out;
  if (EucDecoder().Run(euc, out)) return out;
  // A damaged file: each byte sequence that is not EUC-JP becomes U+FFFD.
  out.clear();
  std::string one;
  for (size_t i = 0; i < euc.size();) {
    const unsigned char b = static_cast<unsigned char>(euc[i]);
    // The lengths a whole run reads: SS3 and three bytes, SS2 or a lead
    // byte and two, any other byte (the C1 controls too) alone; so that a
    // damaged spot elsewhere in the text does not change how the rest reads.
    size_t len = 1;
    if (b == 0x8F) len = 3;
    else if (b == 0x8E || b >= 0xA1) len = 2;
    if (i + len > euc.size() || !EucDecoder().Run(euc.substr(i, len), one)) {
      if (b < 0x80) out += static_cast<char>(b);
      else out += kReplacementChar;
      ++i;
      continue;
    }
    out += one;
    i += len;
  }
  return out;
}

bool FindCp932Misfit(std::string_view utf8, Cp932Misfit& misfit) {
  const auto& table = Tables().fromUnicode;
  return FindMisfit(utf8, misfit, [&](uint32_t cp) { return cp < 0x10000 && table[cp] != 0; });
}

bool FindEucJpMisfit(std::string_view utf8, Cp932Misfit& misfit) {
  std::string one;
  return FindMisfit(utf8, misfit, [&](uint32_t cp) {
    std::string c;
    AppendCodePoint(cp, c);
    return EucOf(c, one);
  });
}

std::string FieldMisfitMessageUtf8(std::string_view labelUtf8, const Cp932Misfit& misfit) {
  return std::string(labelUtf8) + "に Shift-JIS で表せない文字" + DescribeMisfitUtf8(misfit) +
         " は使えません。";
}

std::string DescribeMisfitUtf8(const Cp932Misfit& misfit) {
  char buf[32];
  if (misfit.codePoint == kInvalidUtf8) {
    const unsigned b = misfit.character.empty() ? 0u : static_cast<unsigned char>(misfit.character[0]);
    std::snprintf(buf, sizeof buf, "(0x%02X)", b);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "(U+%04X)", static_cast<unsigned>(misfit.codePoint));
  return "「" + misfit.character + "」" + buf;
}

}  // namespace tolvane

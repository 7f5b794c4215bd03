#include "platform/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>
#include <stdexcept>

namespace tolvane {
namespace {

// One iconv conversion, resynchronising on bytes the source code cannot
// decode and on characters the target code cannot encode.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv_open failed: ") + from + " -> " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // skipLen(in, left) tells how many input bytes one undecodable or
  // unencodable character occupies; replacement is written in its place.
  template <typename SkipLen>
  std::string Run(std::string_view in, std::string_view replacement, SkipLen skipLen,
                  bool* lossless = nullptr, std::string* firstBad = nullptr) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    if (lossless) *lossless = true;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      used = static_cast<size_t>(dst - out.data());
      if (r != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL: skip one character and put the replacement there.
      size_t n = skipLen(reinterpret_cast<const unsigned char*>(src), srcLeft);
      if (lossless && *lossless) {
        *lossless = false;
        if (firstBad) firstBad->assign(src, n);
      }
      src += n;
      srcLeft -= n;
      if (out.size() - used < replacement.size() + 8) out.resize(out.size() * 2 + 16);
      out.replace(used, replacement.size(), replacement);
      used += replacement.size();
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

size_t Utf8CharLen(const unsigned char* p, size_t left) {
  size_t n = 1;
  if (p[0] >= 0xF0 && p[0] <= 0xF7) n = 4;
  else if (p[0] >= 0xE0 && p[0] <= 0xEF) n = 3;
  else if (p[0] >= 0xC2 && p[0] <= 0xDF) n = 2;
  if (n > left) return 1;
  for (size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

size_t Cp932CharLen(const unsigned char* p, size_t left) {
  bool lead = (p[0] >= 0x81 && p[0] <= 0x9F) || (p[0] >= 0xE0 && p[0] <= 0xFC);
  if (lead && left >= 2 && p[1] >= 0x40 && p[1] != 0x7F && p[1] <= 0xFC) return 2;
  return 1;
}


Converter& ToUtf8() {
  static thread_local Converter c("UTF-8", "CP932");
  return c;
}

// CP932 form of every BMP code point: 0 when there is none, a value below
// 0x100 for a single byte, otherwise lead byte * 256 + trail byte. Built once
// from the system converter, so both paths agree.
std::vector<uint16_t> BuildCp932Table() {
  std::vector<uint16_t> t(0x10000, 0);
  for (uint32_t cp = 0; cp < 0x80; ++cp) t[cp] = static_cast<uint16_t>(cp);
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return t;
  for (uint32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char in[3], out[4];
    size_t inLen;
    if (cp < 0x800) {
      in[0] = static_cast<char>(0xC0 | (cp >> 6));
      in[1] = static_cast<char>(0x80 | (cp & 0x3F));
      inLen = 2;
    } else {
      in[0] = static_cast<char>(0xE0 | (cp >> 12));
      in[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      in[2] = static_cast<char>(0x80 | (cp & 0x3F));
      inLen = 3;
    }
    char* src = in;
    char* dst = out;
    size_t srcLeft = inLen, dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) continue;
    size_t n = sizeof out - dstLeft;
    if (n == 1) t[cp] = static_cast<unsigned char>(out[0]);
    else if (n == 2)
      t[cp] = static_cast<uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                    static_cast<unsigned char>(out[1]));
  }
  iconv_close(cd);
  return t;
}

// Inlined into the hot loop: one guard test per call.
[[gnu::always_inline]] inline const std::vector<uint16_t>& Cp932Table() {
  static const std::vector<uint16_t> table = BuildCp932Table();
  return table;
}

}  // namespace

size_t Utf8ToCp932Into(std::string_view utf8, char* out, size_t room) {
  const auto& table = Cp932Table();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t n = utf8.size();
  char* o = out;
  size_t i = 0;
  size_t lost = 0;
  while (i < n) {
    // Copy ASCII eight bytes at a time while it lasts.
    while (i + 8 <= n) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      if (w & 0x8080808080808080ull) break;
      std::memcpy(o, p + i, 8);
      o += 8;
      i += 8;
    }
    if (i >= n) break;
    unsigned char b = p[i];
    if (b < 0x80) {
      *o++ = static_cast<char>(b);
      ++i;
      continue;
    }
    size_t len = Utf8CharLen(p + i, n - i);
    uint32_t cp = 0xFFFFFFFF;
    if (len == 2) {
      cp = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
    } else if (len == 3) {
      cp = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFFFFFF;
    }
    uint16_t v = cp < 0x10000 ? table[cp] : 0;
    if (v == 0) {
      // The geta mark. Every character of two bytes or more has room for it;
      // a lone invalid byte grows by one, so check that the rest still fits.
      if (len == 1 && static_cast<size_t>(o - out) + 2 + (n - i - 1) > room) return kNoRoom;
      *o++ = kGetaMark[0];
      *o++ = kGetaMark[1];
      lost = kLostBit;
    } else if (v < 0x100) {
      *o++ = static_cast<char>(v);
    } else {
      *o++ = static_cast<char>(v >> 8);
      *o++ = static_cast<char>(v & 0xFF);
    }
    i += len;
  }
  return static_cast<size_t>(o - out) | lost;
}

void AppendUtf8AsCp932(std::string_view utf8, std::string& out, bool* lost) {
  const size_t base = out.size();
  out.resize(base + utf8.size());
  size_t n = Utf8ToCp932Into(utf8, out.data() + base, utf8.size());
  if (n == kNoRoom) {
    out.resize(base + 2 * utf8.size());
    n = Utf8ToCp932Into(utf8, out.data() + base, 2 * utf8.size());
  }
  if (lost) *lost = n >= kLostBit;
  out.resize(base + (n & ~kLostBit));
}

std::string Utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  AppendUtf8AsCp932(utf8, out);
  return out;
}

std::string Cp932ToUtf8(std::string_view sjis) {
  return ToUtf8().Run(sjis, "\xEF\xBF\xBD", Cp932CharLen);
}

bool Utf8FitsCp932(std::string_view utf8, std::string* bad) {
  Cp932Misfit misfit;
  if (!FindCp932Misfit(utf8, misfit)) return true;
  if (bad) *bad = misfit.character;
  return false;
}

bool FindCp932Misfit(std::string_view utf8, Cp932Misfit& misfit) {
  const auto& table = Cp932Table();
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
    const size_t len = Utf8CharLen(p + i, n - i);
    uint32_t cp = kInvalidUtf8;
    if (len == 2) cp = (b & 0x1Fu) << 6 | (p[i + 1] & 0x3Fu);
    else if (len == 3) cp = (b & 0x0Fu) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
    else if (len == 4)
      cp = (b & 0x07u) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
    const bool valid = len > 1 && !(len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) &&
                       !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF));
    if (!valid) cp = kInvalidUtf8;
    if (!valid || cp >= 0x10000 || table[cp] == 0) {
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
    utf16 += len == 4 ? 2 : 1;
  }
  return false;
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

/*
 * Holds a file's text as UTF-8 together with the code it was read in. SetBytes guesses the code
 * with DetectCharCode, which compares the SjisScore and EucScore penalties, and then decodes.
 * Encode writes the text back in a file code. SjisToEuc and EucToSjis convert between the two
 * Japanese codes byte by byte through JIS arithmetic. MaskText replaces each character with a mask
 * according to its Shift-JIS byte length.
 */
#include "sqltext/cText.h"

#include "platform/ByteText.h"
#include "platform/Encoding.h"

#include <algorithm>

namespace tolvane {
namespace {

// Only this many leading bytes are scored, however large the text.
constexpr size_t kScoreWindow = 512;

// Reads past the end as 0, so the pair loops may look at i + 1 on the last byte.
inline unsigned char At(std::string_view s, size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}


// Drops everything from the first zero byte written on.
void CutAtZero(std::string& out) {
  size_t z = out.find('\0');
  if (z != std::string::npos) out.resize(z);
}

}  // namespace

void cText::SetBytes(std::string_view bytes) {
  // The code is guessed from the raw bytes, so a leading byte-order mark alone is enough to decide
  // UTF-8.
  CharCode = DetectCharCode(bytes);
  Bom = bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
  Text = Decode(bytes, CharCode);
}

bool cText::LoadFile(const std::string& path) {
  std::string bytes;
  bool ok = ReadText(path, bytes);
  // SetBytes runs on whatever ReadText left in `bytes`, whether or not it succeeded, so the text
  // and code are replaced either way.
  SetBytes(bytes);
  return ok;
}

std::string cText::Mask() const { return MaskText(Text, HalfMask, FullMask, progress_); }

int cText::DetectCharCode(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) return kCodeUtf8;
  bool multiByte = false;
  for (unsigned char b : bytes)
    if (b >= 0x80) {
      multiByte = true;
      break;
    }
  if (multiByte && IsValidUtf8(bytes)) return kCodeUtf8;
  // Pure ASCII scores 0 on both and goes to Shift-JIS. For the bytes 88 A0, SjisScore reads one
  // pair below 0x989F and gives 0; EucScore finds 0x88 outside the EUC range, adds 10 and stops
  // before the last byte, so Shift-JIS wins.
  return EucScore(bytes) < SjisScore(bytes) ? kCodeEuc : kCodeSjis;
}

std::string cText::Decode(std::string_view bytes, int code) {
  switch (code) {
    case kCodeUtf8:
      if (bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
      return ValidUtf8(bytes);
    case kCodeEuc: {
      std::string out = EucJpToUtf8(bytes);
      CutAtZero(out);
      return out;
    }
    default:
      // Any code other than UTF-8 and EUC-JP, kCodeUnset included, is read as CP932.
      return Cp932ToUtf8(bytes);
  }
}

std::string cText::Decode(std::string&& bytes, int code) {
  if (code == kCodeUtf8) {
    if (std::string_view(bytes).substr(0, kUtf8Bom.size()) == kUtf8Bom) bytes.erase(0, kUtf8Bom.size());
    if (IsValidUtf8(bytes)) return std::move(bytes);
    return ValidUtf8(bytes);
  }
  // ASCII-only bytes read the same in every code. The EUC-JP cut at a zero byte is kept so that
  // the result matches the string_view overload.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return IsSingleByte(static_cast<unsigned char>(c)); })) {
    if (code == kCodeEuc) CutAtZero(bytes);
    return std::move(bytes);
  }
  return Decode(std::string_view(bytes), code);
}

std::string cText::DecodeGuessed(std::string&& bytes) {
  const int code = DetectCharCode(bytes);
  return Decode(std::move(bytes), code);
}

std::string cText::Encode(std::string_view utf8, int code, bool bom, size_t* lost) {
  // Zeroed first, so the UTF-8 case, which loses nothing, still reports a count.
  if (lost) *lost = 0;
  switch (code) {
    case kCodeUtf8:
      return bom ? std::string(kUtf8Bom) + std::string(utf8) : std::string(utf8);
    case kCodeEuc:
      return Utf8ToEucJp(utf8, lost);
    default:
      return Utf8ToCp932(utf8, lost);
  }
}

int cText::SjisScore(std::string_view text) {
  const size_t n = std::min(text.size(), kScoreWindow);
  int score = 0;
  size_t i = 0;
  while (i + 1 < n) {
    unsigned char b = At(text, i), c = At(text, i + 1);
    if (IsSjisLead(b)) {
      if (IsSjisTrail(c)) {
        // A pair scores 0 below 0x989F and 1 from there on, so rarer pairs weigh lightly while a
        // broken pair or a stray high byte costs 10.
        if (b * 256 + c >= 0x989F) score += 1;
        i += 2;
      } else {
        score += 10;
        i += 1;
      }
    } else if (b < 0x80) {
      i += 1;
    } else if (IsHalfKana(b)) {
      score += 1;
      i += 1;
    } else {
      score += 10;
      i += 1;
    }
  }
  return score;
}

int cText::EucScore(std::string_view text) {
  const size_t n = std::min(text.size(), kScoreWindow);
  int score = 0;
  size_t i = 0;
  while (i + 1 < n) {
    unsigned char b = At(text, i), c = At(text, i + 1);
    if (IsEucByte(b)) {
      if (IsEucByte(c)) {
        // EUC-JP pairs with a lead of 0xD0 or above cost 1, and a 0x8E not followed by a
        // half-width katakana costs 10.
        if (b >= 0xD0) score += 1;
        i += 2;
      } else {
        score += 10;
        i += 1;
      }
    } else if (b == 0x8E) {
      if (IsHalfKana(c)) {
        score += 1;
        i += 2;
      } else {
        score += 10;
        i += 1;
      }
    } else if (b >= 0x80) {
      score += 10;
      i += 1;
    } else {
      i += 1;
    }
  }
  return score;
}

void cText::SjisToJis(unsigned char& h, unsigned char& l) {
  int hh = h, ll = l;
  // Shift-JIS 88 9F: the trail is not below 0x9F, so the lead becomes 2*0x88-0xE0 = 0x30 and the
  // trail 0x9F-0x7E = 0x21, giving JIS 30 21.
  if (hh <= 0x9F)
    hh = ll < 0x9F ? 2 * hh - 0xE1 : 2 * hh - 0xE0;
  else
    hh = ll < 0x9F ? 2 * hh - 0x161 : 2 * hh - 0x160;
  if (ll < 0x7F) ll -= 0x1F;
  else if (ll < 0x9F) ll -= 0x20;
  else ll -= 0x7E;
  h = static_cast<unsigned char>(hh);
  l = static_cast<unsigned char>(ll);
}

void cText::JisToSjis(unsigned char& h, unsigned char& l) {
  int hh = h, ll = l;
  // JIS 30 21: the even row adds 0x7E to the trail, giving 0x9F, and the lead (0x30+0xE1)/2 gives
  // 0x88, back to Shift-JIS 88 9F.
  if (hh % 2 == 0) ll += 0x7E;
  else ll += ll < 0x60 ? 0x1F : 0x20;
  hh = hh < 0x5F ? (hh + 0xE1) / 2 : (hh + 0x161) / 2;
  h = static_cast<unsigned char>(hh);
  l = static_cast<unsigned char>(ll);
}

std::string cText::SjisToEuc(std::string_view text, const ProgressFn& progress) {
  // Each input byte yields at most two output bytes (a half-width katakana gains 0x8E), so twice
  // the size plus two never overflows.
  std::string out(text.size() * 2 + 2, '\0');
  char* o = out.data();
  const size_t n = text.size();
  ProgressTicker tick(progress);
  size_t i = 0;
  while (i < n) {
    tick.At(i);
    unsigned char b = At(text, i), c = At(text, i + 1);
    if (IsSjisLead(b)) {
      if (IsSjisTrail(c)) {
        SjisToJis(b, c);
        *o++ = static_cast<char>(b | 0x80);
        *o++ = static_cast<char>(c | 0x80);
      } else {
        *o++ = static_cast<char>(b);
        *o++ = static_cast<char>(c);
      }
      // A lead without a valid trail copies both bytes unchanged; a lead as the last byte pairs
      // with the 0 from At, and CutAtZero later ends the output there.
      i += 2;
    } else if (IsHalfKana(b)) {
      *o++ = static_cast<char>(0x8E);
      *o++ = static_cast<char>(b);
      i += 1;
    } else {
      *o++ = static_cast<char>(b);
      i += 1;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  CutAtZero(out);
  return out;
}

std::string cText::EucToSjis(std::string_view text, const ProgressFn& progress) {
  // No step writes more bytes than it consumes, except the 0 written for a pair read past the end,
  // which the two spare bytes hold.
  std::string out(text.size() + 2, '\0');
  char* o = out.data();
  const size_t n = text.size();
  ProgressTicker tick(progress);
  size_t i = 0;
  while (i < n) {
    tick.At(i);
    unsigned char b = At(text, i), c = At(text, i + 1);
    if (IsEucByte(b)) {
      if (IsEucByte(c)) {
        // Clearing the high bits turns EUC-JP 30|80 21|80, that is B0 A1, back into JIS 30 21 for
        // JisToSjis.
        b &= 0x7F;
        c &= 0x7F;
        JisToSjis(b, c);
      }
      *o++ = static_cast<char>(b);
      *o++ = static_cast<char>(c);
      i += 2;
    } else if (b == 0x8E) {
      // 8E followed by a half-width katakana shrinks to the single Shift-JIS byte.
      if (IsHalfKana(c)) {
        *o++ = static_cast<char>(c);
      } else {
        *o++ = static_cast<char>(0x8E);
        *o++ = static_cast<char>(c);
      }
      i += 2;
    } else {
      *o++ = static_cast<char>(b);
      i += 1;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  CutAtZero(out);
  return out;
}

namespace {

// The byte rule on a Shift-JIS text; fullMask has exactly two bytes.
std::string MaskBytes(std::string_view text, char half, std::string_view fullMask,
                      const ProgressFn& progress) {
  // Only a final high byte writes more than it consumes (two for one), which the two spare bytes
  // cover; a zero half mask ends the output at the first ASCII byte.
  std::string out(text.size() + 2, '\0');
  char* o = out.data();
  const size_t n = text.size();
  ProgressTicker tick(progress);
  size_t i = 0;
  while (i < n) {
    tick.At(i);
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      *o++ = half;
      i += 1;
    } else {
      *o++ = fullMask[0];
      *o++ = fullMask[1];
      i += 2;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  CutAtZero(out);
  return out;
}

}  // namespace

std::string cText::MaskText(std::string_view text, std::string_view halfMask,
                            std::string_view fullMask, const ProgressFn& progress) {
  std::string full = Utf8ToCp932(fullMask);
  if (full.size() != 2) {
    // A CP932 mask that is not exactly two bytes is forced to two: "*" becomes "* " and "abc"
    // becomes "ab".
    full += ' ';
    full.resize(2);
  }
  // An empty full mask became a single space; its missing second byte is a
  // zero byte, which ends the output where it is written.
  const std::string halfBytes = Utf8ToCp932(halfMask);
  const char half = halfBytes.empty() ? '\0' : halfBytes[0];
  // Each output piece in UTF-8, when each is a whole character (or two).
  const std::string halfUtf8 = Cp932ToUtf8(std::string_view(&half, 1));
  const std::string fullUtf8 = Cp932ToUtf8(full);
  // The direct route needs an ASCII half mask and a full mask whose two bytes round-trip through
  // UTF-8 unchanged, so its output matches the byte route without converting the whole text to
  // CP932 and back.
  const bool direct = half != '\0' && static_cast<unsigned char>(half) < 0x80 &&
                      full[0] != '\0' && full[1] != '\0' && Utf8ToCp932(fullUtf8) == full;
  if (direct) {
    // Every character of one byte is ASCII here (a single byte of 0x80 or
    // more, such as a half-width katakana, takes the byte after it along and
    // goes the long way): an ASCII character is the half mask, any other
    // character the full mask.
    std::string out;
    out.reserve(text.size());
    ProgressTicker tick(progress);
    for (size_t i = 0; i < text.size();) {
      tick.At(i);
      uint32_t cp;
      const size_t len = DecodeUtf8(text, i, cp);
      if (cp < 0x80) {
        out += halfUtf8;
      } else {
        // A character whose CP932 form is not two bytes, such as a half-width katakana, drops what
        // was built so far and redoes the whole text by the byte route.
        if (Cp932Length(cp) != 2) return Cp932ToUtf8(MaskBytes(Utf8ToCp932(text), half, full, progress));
        out += fullUtf8;
      }
      i += len;
    }
    return out;
  }
  return Cp932ToUtf8(MaskBytes(Utf8ToCp932(text), half, full, progress));
}

}  // namespace tolvane

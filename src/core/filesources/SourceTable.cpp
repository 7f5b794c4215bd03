#include "filesources/SourceTable.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {

std::vector<std::string> FieldNames(std::vector<std::string> header, bool keepBlanks) {
  std::unordered_set<std::string> seen;
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  for (size_t i = 0; i < header.size(); ++i) {
    std::string& name = header[i];
    if (!keepBlanks || CollapseSpace(name).empty()) name = CollapseSpace(name);
    if (name.empty()) name = "F" + std::to_string(i + 1);
    // Column names compare without regard to ASCII case.
    while (!seen.insert(lower(name)).second) name += "_" + std::to_string(i + 1);
  }
  return header;
}

bool LooksLikeNumber(std::string_view t) {
  size_t i = 0;
  const size_t n = t.size();
  if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
  const size_t intStart = i;
  while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
  const size_t intDigits = i - intStart;
  if (intDigits > 1 && t[intStart] == '0') return false;
  size_t fracDigits = 0;
  if (i < n && t[i] == '.') {
    ++i;
    const size_t f = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    fracDigits = i - f;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '-' || t[i] == '+')) ++i;
    const size_t e = i;
    while (i < n && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == e) return false;
  }
  return i == n;
}

bool FitsInt64(std::string_view t) {
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  if (i == t.size()) return false;
  uint64_t v = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return false;
    const uint64_t d = static_cast<uint64_t>(t[i] - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  return true;
}

bool ExactAsDouble(std::string_view t) {
  // Significant digits: from the first non-zero digit to the last one.
  size_t first = std::string_view::npos, last = 0, count = 0, digits = 0;
  for (size_t i = 0; i < t.size() && t[i] != 'e' && t[i] != 'E'; ++i) {
    if (t[i] < '0' || t[i] > '9') continue;
    if (t[i] != '0') {
      if (first == std::string_view::npos) first = digits;
      last = digits;
    }
    ++digits;
  }
  if (first == std::string_view::npos) return true;  // zero
  count = last - first + 1;
  if (count > 15) return false;
  const std::string copy(t);
  const double d = std::strtod(copy.c_str(), nullptr);
  return std::isfinite(d) && std::fabs(d) >= DBL_MIN;
}

std::string CollapseSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool space = false;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool ws = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    // U+00A0 (no-break space) counts as white space too.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0) {
      ws = true;
      ++i;
    }
    if (ws) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += static_cast<char>(c);
  }
  return out;
}

void LoadProgress::At(uint64_t bytesOfFile, uint64_t rowsOfFile) {
  done.store(base + bytesOfFile, std::memory_order_relaxed);
  rows.store(rowBase + rowsOfFile, std::memory_order_relaxed);
  if (cancel.load(std::memory_order_relaxed)) throw ECancelled(std::string("読み込みを中止しました。"));
}

void LoadProgress::FileDone(uint64_t bytes, uint64_t rowCount) {
  base += bytes;
  rowBase += rowCount;
  At(0, 0);
}

void FileError(const std::string& pathUtf8, const std::string& whatUtf8) {
  throw EError(std::string("ファイル " + pathUtf8 + " " + whatUtf8));
}

}  // namespace tolvane

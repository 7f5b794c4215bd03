#include "filesources/SourceTable.h"

#include <unordered_set>

#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {

std::vector<std::string> FieldNames(std::vector<std::string> header) {
  std::unordered_set<std::string> seen;
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  for (size_t i = 0; i < header.size(); ++i) {
    std::string& name = header[i];
    name = CollapseSpace(name);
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

void FileError(const std::string& pathUtf8, const std::string& whatUtf8) {
  throw EError(std::string("ファイル " + pathUtf8 + " " + whatUtf8));
}

}  // namespace tolvane

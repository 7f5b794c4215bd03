/*
 * Formats SQL text for display by byte substitution: Format breaks the line after each After word
 * and every comma, puts each Both word on a line of its own, then FixLiterals takes the inserted
 * CR LF and tabs back out of apostrophe literals before Trim. SplitWords turns each settings list
 * into words, and ReplaceAll makes every substitution.
 */
#include "sqltext/cSQLStr.h"

#include <cstring>

#include "platform/ByteText.h"
#include "sqltext/cSQL.h"

namespace tolvane {
namespace {

const std::string kCrLf = "\r\n";
const std::string kBreakTab = "\r\n\t";


// Removes every occurrence of `what` (one or two bytes) from s.
std::string RemoveAll(std::string_view s, std::string_view what) {
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    size_t j = s.find(what, i);
    if (j == std::string_view::npos) j = s.size();
    out.append(s.data() + i, j - i);
    // Stepping over `what` after a match, but not past the end, ends the loop once no occurrence
    // is left.
    i = j == s.size() ? j : j + what.size();
  }
  return out;
}

}  // namespace

std::string ReplaceAll(std::string_view text, std::string_view pattern,
                       std::string_view replacement) {
  if (pattern.empty()) return std::string(text);
  std::string out;
  // An eighth more room is reserved, since replacements may lengthen the text.
  out.reserve(text.size() + text.size() / 8);
  const size_t n = text.size(), m = pattern.size();
  const char first = pattern[0];
  size_t i = 0;
  while (i < n) {
    // UTF-8 never has a character's first byte inside another character,
    // so a match found byte by byte always starts at a character.
    if (text[i] == first && n - i >= m && std::memcmp(text.data() + i, pattern.data(), m) == 0) {
      out.append(replacement);
      i += m;
    } else {
      out.push_back(text[i]);
      i += 1;
    }
  }
  return out;
}

void cSQLStr::SplitWords(std::string_view text, std::vector<std::string>& list) {
  list.clear();
  size_t start = 0;
  // "a,,b" gives "a", "" and "b"; a trailing comma gives an empty last word.
  for (size_t comma; (comma = text.find(',', start)) != std::string_view::npos; start = comma + 1)
    list.emplace_back(text.substr(start, comma - start));
  list.emplace_back(text.substr(start));
}

std::string cSQLStr::FixLiterals(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t open = text.find('\'', pos);
    if (open == std::string_view::npos) break;
    size_t close = text.find('\'', open + 1);
    if (close == std::string_view::npos) return std::string(text);
    out.append(text.data() + pos, open + 1 - pos);
    // The substring runs through the closing apostrophe, so that apostrophe is copied with the
    // literal: "'x\r\ny'" becomes "'xy'".
    std::string literal = RemoveAll(text.substr(open + 1, close - open), kCrLf);
    out += RemoveAll(literal, "\t");
    pos = close + 1;
  }
  out.append(text.data() + pos, text.size() - pos);
  return out;
}

cSQLStr::cSQLStr(std::string sql, const std::string& after, const std::string& both)
    : Source(std::move(sql)) {
  Format(after, both);
}

void cSQLStr::Format(const std::string& after, const std::string& both) {
  std::string r = Source;
  std::vector<std::string> words;
  SplitWords(after, words);
  words.emplace_back(",");
  for (const auto& w : words) {
    // Collapsing a break already there before adding one keeps an already formatted text from
    // gaining a second break.
    r = ReplaceAll(r, w + kBreakTab, w);
    r = ReplaceAll(r, w, w + kBreakTab);
  }
  SplitWords(both, words);
  for (const auto& w : words) {
    // The CR LF put in front lets a Both word at the very start be collapsed too, and Trim drops
    // the leading breaks. With After and Both empty, "a,b" gives "a,\r\n\tb": the empty words
    // match nothing.
    r = ReplaceAll(kCrLf + r, kCrLf + w + kBreakTab, w);
    r = ReplaceAll(r, w, kCrLf + w + kBreakTab);
  }
  Result = Trim(FixLiterals(r));
}

}  // namespace tolvane

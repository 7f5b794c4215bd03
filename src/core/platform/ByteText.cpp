/*
 * Strict decimal parsing and CR LF conversion, each one pass over the bytes.
 */
#include "platform/ByteText.h"

#include <climits>

namespace tolvane {

bool ParseDecimal(std::string_view text, int& value) {
  if (text.empty()) return false;
  size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i == text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Stopping past INT_MAX + 1 keeps long digit runs from overflowing and still admits
    // "-2147483648"; the range check below refuses "+2147483648".
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (text[0] == '-') v = -v;
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    // A line feed already after a carriage return stays as is, so "a\r\nb\n" becomes "a\r\nb\r\n".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

}  // namespace tolvane

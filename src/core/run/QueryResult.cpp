#include "run/QueryResult.h"

namespace tolvane {

std::string ResultCaption(const QueryResult& result) {
  return "tolvane [" + result.sessionName + "] - [" + result.dataSource + "] ";
}

std::string ResultMemoText(std::string_view sql) {
  constexpr size_t kMemoBytes = 64;
  std::string memo;
  for (size_t i = 0; i < sql.size() && memo.size() <= kMemoBytes; ++i) {
    const char c = sql[i];
    if (c == '\r') {
      if (i + 1 < sql.size() && sql[i + 1] == '\n') ++i;
      memo += ' ';
    } else if (c == '\n') {
      memo += ' ';
    } else if (c != '\t') {
      memo += c;
    }
  }
  if (memo.size() <= kMemoBytes) return memo;
  // Back to the start of the character the cut falls in: continuation bytes
  // are 10xxxxxx.
  size_t cut = kMemoBytes;
  while (cut > 0 && (static_cast<unsigned char>(memo[cut]) & 0xC0) == 0x80) --cut;
  memo.resize(cut);
  return memo;
}

}  // namespace tolvane

// Comment removal and splitting: no crash, the run's path (the text taken,
// statements as ranges) agrees with the copying one, and on a text without
// quote characters the linear scanner agrees with searching the whole text
// again after every cut.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sqltext/cSQL.h"

using namespace tolvane;

static std::string Reference(const std::string& t, const std::string& open,
                             const std::string& close) {
  std::string w = t;
  for (;;) {
    size_t o = w.find(open);
    if (o == std::string::npos) return w;
    size_t c = w.find(close, o);
    if (c == std::string::npos) return t;
    w = w.substr(0, o) + w.substr(c + close.size());
  }
}

// Every line ended by CR LF, a byte at a time.
static std::string ReferenceLines(const std::string& t) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\r' || t[i] == '\n') {
      if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += t[i];
    }
  }
  if (!t.empty() && t.back() != '\n' && t.back() != '\r') out += "\r\n";
  return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  if (EditorLinesText(text) != ReferenceLines(text)) std::abort();
  std::string cleaned = cSQL(EditorLinesText(text)).GetSql();
  auto list = SplitStatements(cleaned);
  // The run's path, which takes the text and gives ranges, agrees.
  if (CleanEditorText(text) != cleaned) std::abort();
  const auto ranges = StatementRanges(cleaned);
  if (ranges.size() != list.size()) std::abort();
  for (size_t k = 0; k < ranges.size(); ++k)
    if (cleaned.compare(ranges[k].begin, ranges[k].end - ranges[k].begin, list[k]) != 0) std::abort();
  for (const auto& st : list) (void)IsQuery(st);
  if (text.find_first_of("'\"`[") != std::string::npos) return 0;
  size_t semicolons = 0;
  for (char c : cleaned) semicolons += c == ';';
  if (list.size() != (semicolons ? semicolons : 1)) std::abort();
  if (size <= 2048) {
    std::string block = Reference(text, "/*", "*/");
    if (cSQL::DeleteBlockComments(text) != block) std::abort();
    if (cSQL::DeleteComments(text) != Reference(block, "--", "\n")) std::abort();
  }
  return 0;
}

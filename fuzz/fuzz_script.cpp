// The statement scanner in every dialect and both encodings: no crash, and
// every byte of the input ends in exactly one place: a removed comment, or a
// statement, terminator, DELIMITER line or dropped tail of the cleaned text.
// The first byte of the input picks the dialect and encoding.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sqltext/cSQL.h"

using namespace tolvane;

namespace {

// The pass kept exactly the bytes it did not report as removed, in order.
void CheckRemoval(const std::string& in, const std::string& out, const std::vector<ByteRange>& removed) {
  size_t at = 0, o = 0;
  for (const auto& r : removed) {
    if (r.begin < at || r.end <= r.begin || r.end > in.size()) std::abort();
    const size_t keep = r.begin - at;
    if (out.compare(o, keep, in, at, keep) != 0) std::abort();
    o += keep;
    at = r.end;
  }
  if (out.size() - o != in.size() - at || out.compare(o, std::string::npos, in, at) != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const SqlRules rules{static_cast<SqlDialect>(data[0] % 4),
                       data[0] & 4 ? TextEncoding::Utf8 : TextEncoding::Cp932};
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  std::vector<ByteRange> removed;
  const std::string block = cSQL::DeleteBlockComments(text, {}, rules, &removed);
  CheckRemoval(text, block, removed);
  removed.clear();
  const std::string cleaned = cSQL::DeleteLineComments(block, {}, rules, &removed);
  CheckRemoval(block, cleaned, removed);
  if (cSQL::DeleteComments(text, {}, rules) != cleaned) std::abort();

  size_t at = 0, statements = 0;
  for (const auto& piece : ScanStatements(cleaned, rules)) {
    if (piece.range.begin != at || piece.range.end < piece.range.begin) std::abort();
    at = piece.range.end;
    statements += piece.kind == ScriptPiece::Kind::Statement;
  }
  if (at != cleaned.size() || statements == 0) std::abort();
  const auto list = SplitStatements(cleaned, rules);
  if (list.size() != statements) std::abort();
  for (const auto& st : list) (void)IsQuery(st);
  return 0;
}

// The CSV reader on arbitrary bytes: a table or a clear error, never a
// crash; every row has the header's width and every cell reads back, and the
// table read in parts of three rows holds the same cells and column kinds.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filesources/CsvReader.h"
#include "platform/Exceptions.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    SourceTable t = ReadCsv(bytes, "t#csv", "/fuzz/t.csv");
    if (t.fields.empty()) std::abort();
    size_t total = 0;
    for (size_t r = 0; r < t.Rows(); ++r)
      for (size_t c = 0; c < t.Columns(); ++c) total += t.Text(r, c).size();
    (void)total;
    size_t row = 0, parts = 0;
    ReadCsvParts(bytes, "t#csv", "/fuzz/t.csv", nullptr, [&](SourceTable&& part) {
      if (part.continues != (parts++ > 0) || part.fields != t.fields || part.Rows() > 3) std::abort();
      for (size_t c = 0; c < t.Columns(); ++c) {
        const ColumnKinds &a = part.columnKinds[c], &b = t.columnKinds[c];
        if (a.any != b.any || a.number != b.number || a.integer != b.integer) std::abort();
      }
      for (size_t r = 0; r < part.Rows(); ++r, ++row)
        for (size_t c = 0; c < t.Columns(); ++c)
          if (part.Kind(r, c) != t.Kind(row, c) || part.Text(r, c) != t.Text(row, c)) std::abort();
    }, 3);
    if (row != t.Rows()) std::abort();
  } catch (const EError&) {
  }
  return 0;
}

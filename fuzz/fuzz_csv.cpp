// The CSV reader on arbitrary bytes: a table or a clear error, never a
// crash; every row has the header's width and every cell reads back.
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
  } catch (const EError&) {
  }
  return 0;
}

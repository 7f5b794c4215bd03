// The .xls reader on arbitrary bytes (compound document, BIFF5 and BIFF8
// records): sheets or a clear error, never a crash, a hang or a runaway
// allocation.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filesources/XlsReader.h"
#include "platform/Exceptions.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    for (const SourceTable& t : ReadXls(bytes, "/fuzz/book.xls")) {
      if (t.fields.empty()) std::abort();
      for (size_t r = 0; r < t.Rows(); ++r)
        for (size_t c = 0; c < t.Columns(); ++c) (void)t.Text(r, c);
    }
  } catch (const EError&) {
  }
  return 0;
}

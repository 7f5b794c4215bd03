// The HTML table reader on arbitrary bytes: tables or a clear error, never a
// crash; every table has field names and whole rows.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "filesources/HtmlReader.h"
#include "platform/Exceptions.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    for (const SourceTable& t : ReadHtml(bytes, "/fuzz/page.html")) {
      if (t.fields.empty() || t.name.empty()) std::abort();
      for (size_t r = 0; r < t.Rows(); ++r)
        for (size_t c = 0; c < t.Columns(); ++c) (void)t.Text(r, c);
    }
  } catch (const EError&) {
  }
  return 0;
}

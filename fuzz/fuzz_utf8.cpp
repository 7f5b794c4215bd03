// Any bytes through the UTF-8 checks and the file encodings: the checks agree
// with each other, a text Shift-JIS holds comes back from Shift-JIS and EUC-JP
// as itself, and the geta marks are counted exactly.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/Encoding.h"

using namespace tolvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string valid = ValidUtf8(in);
  if (!IsValidUtf8(valid)) std::abort();
  if (IsValidUtf8(in) != (valid == in)) std::abort();
  const unsigned flags = CheckUtf8(in);
  if (((flags & kHasInvalidUtf8) != 0) == IsValidUtf8(in)) std::abort();
  const size_t misfits = CountCp932Misfits(valid);
  if ((misfits > 0) != HoldsCp932Misfit(valid)) std::abort();
  size_t lost = 0;
  const std::string sjis = Utf8ToCp932(valid, &lost);
  if (lost != misfits) std::abort();
  if (misfits == 0) {
    if (Cp932ToUtf8(sjis) != valid) std::abort();
    size_t eucLost = 0;
    if (EucJpToUtf8(Utf8ToEucJp(valid, &eucLost)) != valid || eucLost) std::abort();
  }
  // Whatever the bytes, reading them as Shift-JIS gives valid UTF-8.
  if (!IsValidUtf8(Cp932ToUtf8(in)) || !IsValidUtf8(EucJpToUtf8(in))) std::abort();
  return 0;
}

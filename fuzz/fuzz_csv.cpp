// The CSV reader on arbitrary bytes: a table or a clear error, never a
// crash; every row has the header's width and every cell reads back, and the
// table read in parts of three rows holds the same cells and column kinds,
// also when it is read from a file a few bytes at a time.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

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
  // The same text as a file read in small pieces (a file with NUL bytes is
  // refused as no text, so those are left to the reading above).
  if (size == 0 || std::memchr(data, 0, size)) return 0;
  static const int fd = memfd_create("fuzz_csv", 0);
  if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  std::vector<SourceTable> whole, pieces;
  std::string wholeError, piecesError;
  try {
    ReadCsvParts(bytes, "t#csv", path, nullptr, [&](SourceTable&& p) { whole.push_back(std::move(p)); }, 3);
  } catch (const EError& e) {
    wholeError = e.what();
  }
  try {
    ReadCsvFileParts(path, "t#csv", nullptr, [&](SourceTable&& p) { pieces.push_back(std::move(p)); }, 3,
                     1 + data[0] % 13);
  } catch (const EError& e) {
    piecesError = e.what();
  }
  if (wholeError != piecesError || whole.size() != pieces.size()) std::abort();
  for (size_t p = 0; p < whole.size(); ++p) {
    if (whole[p].fields != pieces[p].fields || whole[p].Rows() != pieces[p].Rows()) std::abort();
    for (size_t r = 0; r < whole[p].Rows(); ++r)
      for (size_t c = 0; c < whole[p].Columns(); ++c)
        if (whole[p].Kind(r, c) != pieces[p].Kind(r, c) || whole[p].Text(r, c) != pieces[p].Text(r, c))
          std::abort();
  }
  return 0;
}

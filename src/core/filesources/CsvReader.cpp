#include "filesources/CsvReader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "sqltext/cText.h"

namespace tolvane {
namespace {

// The text as UTF-8: a byte-order mark means UTF-8, pure ASCII needs no
// conversion, well-formed UTF-8 is taken as it is (no copy), anything else
// is Shift-JIS or EUC-JP, guessed as the editor guesses and converted into
// `converted`.
std::string_view Decode(std::string_view bytes, std::string& converted) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return bytes.substr(3);
  bool ascii = true;
  for (unsigned char c : bytes)
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii || IsValidUtf8(bytes)) return bytes;
  // The conversions stop at a zero byte; a zero byte is never part of a
  // character, so the text is converted piece by piece around them.
  std::string& out = converted;
  out.clear();
  size_t start = 0;
  const int code = cText::DetectCharCode(bytes);
  while (start <= bytes.size()) {
    size_t zero = bytes.find('\0', start);
    if (zero == std::string_view::npos) zero = bytes.size();
    std::string_view piece = bytes.substr(start, zero - start);
    out += cText::Decode(piece, code);
    if (zero < bytes.size()) out += '\0';
    start = zero + 1;
  }
  return out;
}

// Walks the records of a CSV text: field(text, quoted) for each field,
// endRecord() after each record. Blank lines are no records. Returns false
// with `badLine` set when a quoted field is not closed.
template <typename Field, typename EndRecord>
bool Walk(std::string_view t, Field field, EndRecord endRecord, size_t& badLine,
          std::string& scratch) {
  size_t i = 0, line = 1;
  const size_t n = t.size();
  while (i < n) {
    // A blank line is skipped.
    if (t[i] == '\n' || t[i] == '\r') {
      if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n') ++i;
      ++i;
      ++line;
      continue;
    }
    for (;;) {  // the fields of one record
      if (i < n && t[i] == '"') {
        const size_t startLine = line;
        scratch.clear();
        ++i;
        for (;;) {
          const size_t q = t.find('"', i);
          if (q == std::string_view::npos) {
            badLine = startLine;
            return false;
          }
          for (size_t k = i; k < q; ++k)
            if (t[k] == '\n') ++line;
          scratch.append(t.substr(i, q - i));
          i = q + 1;
          if (i < n && t[i] == '"') {
            scratch += '"';
            ++i;
            continue;
          }
          break;
        }
        // Text after the closing quote up to the separator belongs to the field.
        size_t end = i;
        while (end < n && t[end] != ',' && t[end] != '\n' && t[end] != '\r') ++end;
        scratch.append(t.substr(i, end - i));
        i = end;
        field(std::string_view(scratch), true);
      } else {
        size_t end = i;
        while (end < n && t[end] != ',' && t[end] != '\n' && t[end] != '\r') ++end;
        field(t.substr(i, end - i), false);
        i = end;
      }
      if (i < n && t[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    endRecord();
    if (i < n) {
      if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n') ++i;
      ++i;
      ++line;
    }
  }
  return true;
}

bool HasExtension(const std::string& name, std::string& stem, std::string& ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  std::string e = name.substr(dot + 1);
  std::string lower = e;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (lower != "csv" && lower != "txt") return false;
  stem = name.substr(0, dot);
  ext = e;
  return true;
}

}  // namespace

void ReadWholeFile(const std::string& path, std::string& out, LoadProgress* progress, bool textOnly) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FileError(path, std::string("を開けません。(") + std::strerror(errno) + ")");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
    FileError(path, "はフォルダです。ファイルを指定してください。");
  // Read in pieces (progress, cancel and the test for text go piece by
  // piece) into room for the whole file; a file that grows meanwhile is read
  // on to its end. Reserving touches no memory until it is filled, so a
  // sparse file refused at its first piece costs nothing.
  constexpr size_t kPiece = 1 << 20;
  out.clear();
  out.reserve(static_cast<size_t>(st.st_size) + 1);
  std::unique_ptr<char[]> piece(new char[kPiece]);
  for (;;) {
    ssize_t r = ::read(fd, piece.get(), kPiece);
    if (r < 0) {
      if (errno == EINTR) continue;
      FileError(path, std::string("を読み込めません。(") + std::strerror(errno) + ")");
    }
    if (r == 0) break;
    if (textOnly && std::memchr(piece.get(), '\0', static_cast<size_t>(r)))
      FileError(path, "はテキストファイルではありません (NUL バイトを含んでいます)。CSV として読めません。");
    out.append(piece.get(), static_cast<size_t>(r));
    if (progress) progress->At(out.size() / 2, 0);  // reading is the first half of the work
  }
}

namespace {

// A data cell's kind by its text.
CellKind KindOf(std::string_view v) {
  if (v.empty()) return CellKind::Null;
  if (!LooksLikeNumber(v)) return CellKind::Text;
  return FitsInt64(v) ? CellKind::Integer : CellKind::Number;
}

}  // namespace

void ReadCsvParts(std::string_view bytes, const std::string& tableName, const std::string& path,
                  LoadProgress* progress, const std::function<void(SourceTable&&)>& sink,
                  size_t partRows) {
  std::string converted;
  const std::string_view text = Decode(bytes, converted);
  std::string scratch;
  size_t badLine = 0;
  // First pass: the widest record decides the number of columns, and the
  // cells of each column its kinds. A column holding a number that a double
  // would change keeps all its values as text.
  size_t width = 0, col = 0, records = 0;
  std::vector<ColumnKinds> kinds;
  std::vector<bool> inexact;
  if (!Walk(text,
            [&](std::string_view v, bool) {
              if (records > 0) {  // the header is no data
                if (col >= kinds.size()) {
                  kinds.resize(col + 1);
                  inexact.resize(col + 1, false);
                }
                const CellKind k = KindOf(v);
                kinds[col].Add(k);
                if (k == CellKind::Number && !inexact[col] && !ExactAsDouble(v)) inexact[col] = true;
              }
              ++col;
            },
            [&] {
              width = std::max(width, col);
              col = 0;
              ++records;
            },
            badLine, scratch))
    FileError(path, "の " + std::to_string(badLine) + " 行目で引用符 (\") が閉じていません。");

  SourceTable part;
  part.name = tableName;
  if (width == 0) {  // an empty file: one column, no rows
    part.fields = {"F1"};
    part.columnKinds.resize(1);
    sink(std::move(part));
    return;
  }
  kinds.resize(width);
  inexact.resize(width, false);
  for (size_t c = 0; c < width; ++c)
    if (inexact[c] && kinds[c].number) kinds[c].Add(CellKind::Text);
  std::vector<std::string> header;
  bool inHeader = true;
  const size_t dataRows = records > 0 ? records - 1 : 0;
  const size_t bytesPerRow = text.size() / std::max<size_t>(records, 1);
  std::vector<std::string> fields;
  auto startPart = [&](bool continues) {
    part = SourceTable();
    part.name = tableName;
    part.fields = fields;
    part.columnKinds = kinds;
    part.continues = continues;
    const size_t rows = std::min(partRows, dataRows);
    part.Reserve(rows * width, rows * bytesPerRow);
  };
  col = 0;
  size_t row = 0;
  const size_t half = bytes.size() / 2;
  Walk(text,
       [&](std::string_view v, bool) {
         if (inHeader) {
           header.emplace_back(v);
         } else {
           const CellKind k = KindOf(v);
           part.Add(k != CellKind::Null && k != CellKind::Text && inexact[col] ? CellKind::Text : k, v);
         }
         ++col;
       },
       [&] {
         if (inHeader) {
           header.resize(width);
           fields = FieldNames(std::move(header), true);
           inHeader = false;
           startPart(false);
         } else {
           for (; col < width; ++col) part.Add(CellKind::Null, {});
           ++row;
           if (progress && (row & 0x3FFF) == 0)
             progress->At(half + half * row / std::max<size_t>(records, 1), row);
           if (part.Rows() == partRows && row < dataRows) {
             sink(std::move(part));
             startPart(true);
           }
         }
         col = 0;
       },
       badLine, scratch);
  sink(std::move(part));
}

SourceTable ReadCsv(std::string_view bytes, const std::string& tableName, const std::string& path,
                    LoadProgress* progress) {
  SourceTable table;
  ReadCsvParts(bytes, tableName, path, progress, [&](SourceTable&& t) { table = std::move(t); },
               static_cast<size_t>(-1));
  return table;
}

std::vector<std::string> CsvFolderFiles(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0)
    FileError(folder, std::string("を開けません。(") + std::strerror(errno) + ")");
  if (!S_ISDIR(st.st_mode))
    FileError(folder, "はフォルダではありません。Text(Csv) のデータソースには CSV ファイルのあるフォルダを指定してください。");
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) FileError(folder, std::string("を開けません。(") + std::strerror(errno) + ")");
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name, stem, ext;
    if (HasExtension(name, stem, ext)) names.push_back(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  std::string base = folder;
  if (!base.empty() && base.back() != '/') base += '/';
  for (auto& n : names) n = base + n;
  return names;
}

void ReadCsvFolder(const std::string& folder, LoadProgress* progress,
                   const std::function<void(SourceTable&&)>& sink) {
  std::vector<std::pair<std::string, uint64_t>> files;
  uint64_t total = 0;
  for (const auto& path : CsvFolderFiles(folder)) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    files.emplace_back(path, static_cast<uint64_t>(st.st_size));
    total += static_cast<uint64_t>(st.st_size);
  }
  if (progress) progress->total = total;
  std::string bytes;
  for (const auto& [path, size] : files) {
    std::string name = path.substr(path.rfind('/') + 1), stem, ext;
    HasExtension(name, stem, ext);
    ReadWholeFile(path, bytes, progress, true);
    uint64_t rows = 0;
    ReadCsvParts(bytes, stem + "#" + ext, path, progress, [&](SourceTable&& t) {
      rows += t.Rows();
      sink(std::move(t));
    });
    bytes = std::string();
    if (progress) progress->FileDone(size, rows);
  }
}

std::vector<SourceTable> ReadCsvFolder(const std::string& folder) {
  std::vector<SourceTable> out;
  ReadCsvFolder(folder, nullptr, [&](SourceTable&& t) { out.push_back(std::move(t)); });
  return out;
}

}  // namespace tolvane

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
// endRecord() after each record. Blank lines are no records. Returns how
// much of the text it walked: all of it when `final`, else up to the start
// of a last record the text may not hold whole (its fields may have been
// given already: the caller takes them back), `line` then that record's
// line. Returns kUnclosed with `badLine` set when a quoted field is not
// closed by the end of the text.
constexpr size_t kUnclosed = static_cast<size_t>(-1);

template <typename Field, typename EndRecord>
size_t Walk(std::string_view t, bool final, Field field, EndRecord endRecord, size_t& line,
            size_t& badLine, std::string& scratch) {
  size_t i = 0;
  const size_t n = t.size();
  auto separator = [](char c) { return c == ',' || c == '\n' || c == '\r'; };
  while (i < n) {
    // A blank line is skipped.
    if (t[i] == '\n' || t[i] == '\r') {
      if (t[i] == '\r' && i + 1 == n && !final) return i;  // a "\r\n" cut in two
      if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n') ++i;
      ++i;
      ++line;
      continue;
    }
    const size_t start = i, startLine = line;
    for (;;) {  // the fields of one record
      if (i < n && t[i] == '"') {
        const size_t quoteLine = line;
        scratch.clear();
        ++i;
        for (;;) {
          const size_t q = t.find('"', i);
          if (q == std::string_view::npos) {
            if (!final) return line = startLine, start;
            badLine = quoteLine;
            return kUnclosed;
          }
          for (size_t k = i; k < q; ++k)
            if (t[k] == '\n') ++line;
          scratch.append(t.substr(i, q - i));
          i = q + 1;
          if (i == n && !final) return line = startLine, start;  // a doubled quote cut in two?
          if (i < n && t[i] == '"') {
            scratch += '"';
            ++i;
            continue;
          }
          break;
        }
        // Text after the closing quote up to the separator belongs to the field.
        size_t end = i;
        while (end < n && !separator(t[end])) ++end;
        if (end == n && !final) return line = startLine, start;
        scratch.append(t.substr(i, end - i));
        i = end;
        field(std::string_view(scratch), true);
      } else {
        size_t end = i;
        while (end < n && !separator(t[end])) ++end;
        if (end == n && !final) return line = startLine, start;
        field(t.substr(i, end - i), false);
        i = end;
      }
      if (i < n && t[i] == ',') {
        ++i;
        continue;
      }
      break;
    }
    if (!final && t[i] == '\r' && i + 1 == n) return line = startLine, start;
    endRecord();
    if (i < n) {
      if (t[i] == '\r' && i + 1 < n && t[i + 1] == '\n') ++i;
      ++i;
      ++line;
    }
  }
  return n;
}

// One pass over a CSV text: `consume` gets the text not consumed yet,
// whether it runs to the end of the text, and how far into the file that
// is (bytes); it returns how much it consumed.
using Consume = std::function<size_t(std::string_view text, bool final, uint64_t position)>;
using Pass = std::function<void(const Consume&)>;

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

namespace {

// The two passes of a CSV table over its text (`pass` walks all of it each
// time). The first finds the widest record, which decides the number of
// columns, and the kinds of each column; a column holding a number that a
// double would change keeps all its values as text. The second passes the
// table to `sink` in parts of `partRows` rows. `size` is the file's size;
// progress counts its bytes, the first pass from a tenth to half of them.
void ReadParts(const Pass& pass, uint64_t size, const std::string& tableName, const std::string& path,
               LoadProgress* progress, const TableSink& sink, size_t partRows) {
  std::string scratch;
  size_t badLine = 0, line = 1;
  size_t width = 0, col = 0, records = 0;
  std::vector<ColumnKinds> kinds;
  std::vector<bool> inexact;
  auto unclosed = [&] {
    FileError(path, "の " + std::to_string(badLine) + " 行目で引用符 (\") が閉じていません。");
  };
  pass([&](std::string_view text, bool final, uint64_t position) {
    if (progress) progress->At(size / 10 + position * 4 / 10, 0);
    const size_t used = Walk(
        text, final,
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
        line, badLine, scratch);
    if (used == kUnclosed) unclosed();
    col = 0;  // a record cut at the end is walked again (its kinds again add nothing)
    return used;
  });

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
  const size_t bytesPerRow = static_cast<size_t>(size / std::max<size_t>(records, 1));
  std::vector<std::string> fields;
  size_t rowsInPart = 0;  // whole records in the part (a cut one may fill a row)
  auto startPart = [&](bool continues) {
    part = SourceTable();
    part.name = tableName;
    part.fields = fields;
    part.columnKinds = kinds;
    part.continues = continues;
    rowsInPart = 0;
    const size_t rows = std::min(partRows, dataRows);
    part.Reserve(rows * width, rows * bytesPerRow);
  };
  col = 0;
  line = 1;
  size_t row = 0;
  bool sent = false;
  pass([&](std::string_view text, bool final, uint64_t position) {
    if (progress) progress->At(size / 2 + position / 2, row);
    const size_t used = Walk(
        text, final,
        [&](std::string_view v, bool) {
          // A file that grew a wider record since the first pass keeps the first pass's width.
          if (col >= width) {
          } else if (inHeader) {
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
            if (++rowsInPart == partRows && row < dataRows) {
              sink(std::move(part));
              sent = true;
              startPart(true);
            }
          }
          col = 0;
        },
        line, badLine, scratch);
    if (used == kUnclosed) unclosed();
    // Take back the fields of a record cut at the end; it is walked again.
    if (inHeader) header.clear();
    else part.Truncate(rowsInPart);
    col = 0;
    return used;
  });
  if (inHeader) {  // the file lost its records since the first pass
    header.resize(width);
    fields = FieldNames(std::move(header), true);
    startPart(sent);
  }
  sink(std::move(part));
}

int OpenFile(const std::string& path, uint64_t& size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FileError(path, std::string("を開けません。(") + std::strerror(errno) + ")");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    FileError(path, "はフォルダです。ファイルを指定してください。");
  }
  size = static_cast<uint64_t>(st.st_size);
  return fd;
}

struct FdCloser {
  int fd;
  ~FdCloser() { ::close(fd); }
};

// Reads up to `n` bytes at `to`; 0 at the end of the file.
size_t ReadSome(int fd, char* to, size_t n, const std::string& path) {
  for (;;) {
    const ssize_t r = ::read(fd, to, n);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno != EINTR) FileError(path, std::string("を読み込めません。(") + std::strerror(errno) + ")");
  }
}

// A pass over the text of a file read piece by piece as UTF-8: Shift-JIS
// and EUC-JP are converted up to the last line break of what was read (no
// character holds one), the rest waits for the next piece. When nothing of
// the text could be consumed (a record longer than the text), the next read
// is twice as large, so that a long record costs no more than linear time.
void FilePass(const std::string& path, const TextFileCode& code, size_t piece, const Consume& consume) {
  uint64_t size = 0;
  FdCloser fd{OpenFile(path, size)};
  uint64_t position = 0;
  if (code.bom && ::lseek(fd.fd, 3, SEEK_SET) == 3) position = 3;
  const bool utf8 = code.code == TextFileCode::Utf8;
  const int from = code.code == TextFileCode::EucJp ? kCodeEuc : kCodeSjis;
  std::string text, raw;
  size_t want = piece;
  for (bool end = false; !end;) {
    std::string& into = utf8 ? text : raw;
    const size_t old = into.size();
    into.resize(old + want);
    const size_t r = ReadSome(fd.fd, into.data() + old, want, path);
    into.resize(old + r);
    position += r;
    end = r == 0;
    if (!utf8) {
      const size_t cut = end ? raw.size() : raw.rfind('\n') + 1;  // npos + 1 is 0
      if (cut > 0) {
        text += cText::Decode(std::string_view(raw).substr(0, cut), from);
        raw.erase(0, cut);
      }
    }
    const size_t used = consume(text, end, position);
    text.erase(0, used);
    want = used == 0 && !end ? want * 2 : piece;
  }
}

}  // namespace

constexpr size_t kOpening = 4096;

TextFileCode GuessFileCode(const std::string& path, LoadProgress* progress, bool textOnly, size_t piece) {
  uint64_t size = 0;
  FdCloser fd{OpenFile(path, size)};
  std::string buf(piece + 4, '\0'), opening;
  size_t carry = 0;  // the start of a character cut at the end of a piece
  bool high = false, valid = true;
  uint64_t position = 0;
  for (;;) {
    const size_t r = ReadSome(fd.fd, buf.data() + carry, piece, path);
    if (r == 0) {
      if (carry) valid = false;
      break;
    }
    const std::string_view got(buf.data() + carry, r);
    if (textOnly && std::memchr(got.data(), '\0', got.size()))
      FileError(path, "はテキストファイルではありません (NUL バイトを含んでいます)。CSV として読めません。");
    if (opening.size() < kOpening) opening.append(got.substr(0, kOpening - opening.size()));
    position += r;
    if (progress) progress->At(position / 10, 0);
    if (!valid) continue;
    if (!high)
      for (unsigned char c : got)
        if (c >= 0x80) {
          high = true;
          break;
        }
    if (!high) continue;
    const std::string_view all(buf.data(), carry + r);
    // A character cut at the end of the piece is checked whole with the next.
    size_t cut = all.size(), back = 0;
    while (back < 3 && back < all.size() && (static_cast<unsigned char>(all[all.size() - 1 - back]) & 0xC0) == 0x80)
      ++back;
    if (back < all.size()) {
      const unsigned char lead = static_cast<unsigned char>(all[all.size() - 1 - back]);
      const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (need > back + 1) cut = all.size() - 1 - back;
    }
    if (!IsValidUtf8(all.substr(0, cut))) {
      valid = false;
      continue;
    }
    const size_t lead = cut;
    carry = all.size() - lead;
    std::memmove(buf.data(), all.data() + lead, carry);
  }
  TextFileCode out;
  out.bom = opening.size() >= 3 && opening.compare(0, 3, "\xEF\xBB\xBF") == 0;
  if (!out.bom && high && !valid)
    out.code = cText::EucScore(opening) < cText::SjisScore(opening) ? TextFileCode::EucJp : TextFileCode::ShiftJis;
  out.opening = std::move(opening);
  return out;
}

void ReadCsvParts(std::string_view bytes, const std::string& tableName, const std::string& path,
                  LoadProgress* progress, const TableSink& sink, size_t partRows) {
  std::string converted;
  const std::string_view text = Decode(bytes, converted);
  ReadParts([&](const Consume& consume) { consume(text, true, bytes.size()); }, bytes.size(), tableName,
            path, progress, sink, partRows);
}

void ReadCsvFileParts(const std::string& path, const std::string& tableName, LoadProgress* progress,
                      const TableSink& sink, size_t partRows, size_t pieceBytes) {
  const TextFileCode code = GuessFileCode(path, progress, true, pieceBytes);
  // The first pass has opened it already: its size is all that is wanted.
  struct stat st {};
  const uint64_t size = ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  ReadParts([&](const Consume& consume) { FilePass(path, code, pieceBytes, consume); }, size, tableName, path, progress,
            sink, partRows);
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
  for (const auto& [path, size] : files) {
    std::string name = path.substr(path.rfind('/') + 1), stem, ext;
    HasExtension(name, stem, ext);
    uint64_t rows = 0;
    ReadCsvFileParts(path, stem + "#" + ext, progress, [&](SourceTable&& t) {
      rows += t.Rows();
      sink(std::move(t));
    });
    if (progress) progress->FileDone(size, rows);
  }
}

std::vector<SourceTable> ReadCsvFolder(const std::string& folder) {
  std::vector<SourceTable> out;
  ReadCsvFolder(folder, nullptr, [&](SourceTable&& t) { out.push_back(std::move(t)); });
  return out;
}

}  // namespace tolvane

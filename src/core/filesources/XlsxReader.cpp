/*
 * Reads Excel 2007+ workbooks (.xlsx): libzip opens the archive from memory or from a file, and
 * libxml2's streaming reader walks each XML part node by node without loading it whole.
 * ReadWorkbook first resolves the sheet list through the workbook relationships. It then loads the
 * shared strings and the cell styles' number formats, because worksheet cells refer to both by
 * index. Only then does it read each worksheet into a SheetGrid, which a single EmptyCellBudget
 * checks before the grid hands its table (or parts) to the sink. Failures leave through FileError,
 * either via Xml::Damaged or ZipError.
 */
#include "filesources/XlsxReader.h"
#include "platform/Encoding.h"

#include <libxml/xmlreader.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "filesources/SheetGrid.h"
#include "filesources/XmlErrors.h"

namespace tolvane {
namespace {

// No part of a real workbook comes near this; a zip bomb stops here.
constexpr uint64_t kMaxPartBytes = 2ull << 30;

// zip_discard frees the archive without writing anything back, which fits an archive opened
// read-only.
struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

// One part of the archive read as a stream by the XML reader.
struct PartStream {
  // The open member of the archive; Xml's destructor closes it.
  zip_file_t* file = nullptr;
  // Uncompressed bytes of this part read so far, checked against kMaxPartBytes.
  uint64_t total = 0;
  // Set by ReadPart so that Xml::Next reports damage even when libxml's own return code does not
  // show it.
  bool failed = false;
  uint64_t* read = nullptr;  // bytes of all sheet parts read, for progress
};

// libxml's input callback: returns the bytes read, or -1 on a zip read error or once the part
// passes kMaxPartBytes.
int ReadPart(void* ctx, char* buf, int len) {
  auto* s = static_cast<PartStream*>(ctx);
  zip_int64_t n = zip_fread(s->file, buf, static_cast<zip_uint64_t>(len));
  if (n < 0) {
    s->failed = true;
    return -1;
  }
  s->total += static_cast<uint64_t>(n);
  // The shared counter only grows for sheet parts, since only ReadSheet passes a counter in.
  if (s->read) *s->read += static_cast<uint64_t>(n);
  if (s->total > kMaxPartBytes) {
    s->failed = true;
    return -1;
  }
  return static_cast<int>(n);
}

// Nothing to do here; the zip file is closed in Xml's destructor.
int ClosePart(void*) { return 0; }

class Xml {
 public:
  // A missing part raises Damaged when it is required; otherwise reader_ stays null and Present()
  // is false, so callers must check Present() before calling Next().
  Xml(zip_t* zip, const std::string& part, const std::string& path, bool required,
      uint64_t* read = nullptr)
      : path_(path), part_(part) {
    stream_.read = read;
    stream_.file = zip_fopen(zip, part.c_str(), 0);
    if (!stream_.file) {
      if (required) Damaged("「" + part + "」がありません");
      return;
    }
    reader_ = xmlReaderForIO(ReadPart, ClosePart, &stream_, nullptr, nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                                 XML_PARSE_COMPACT);
    if (!reader_) Damaged("「" + part + "」を読めません");
    // Parser messages are collected in errors_; Damaged shows the first one.
    xmlTextReaderSetStructuredErrorHandler(reader_, &XmlErrors::Handler, &errors_);
  }
  // The reader is freed before the zip file it reads through is closed.
  ~Xml() {
    if (reader_) xmlFreeTextReader(reader_);
    if (stream_.file) zip_fclose(stream_.file);
  }
  Xml(const Xml&) = delete;
  Xml& operator=(const Xml&) = delete;

  bool Present() const { return reader_ != nullptr; }

  // The next node; false at the end of the part.
  bool Next() {
    // rc is 1 for a node, 0 at the end of the part and negative on a parse error.
    int rc = xmlTextReaderRead(reader_);
    if (rc < 0 || stream_.failed)
      Damaged("「" + part_ + "」が壊れています" + (errors_.first.empty() ? "" : ": " + errors_.first));
    return rc == 1;
  }
  bool IsStart(const char* name) const {
    return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_ELEMENT && NameIs(name);
  }
  bool IsEnd(const char* name) const {
    return xmlTextReaderNodeType(reader_) == XML_READER_TYPE_END_ELEMENT && NameIs(name);
  }
  // An element like <v/> gets no end node, so callers must not wait for IsEnd after it.
  bool IsEmpty() const { return xmlTextReaderIsEmptyElement(reader_) == 1; }
  bool IsText() const {
    const int t = xmlTextReaderNodeType(reader_);
    return t == XML_READER_TYPE_TEXT || t == XML_READER_TYPE_CDATA ||
           t == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || t == XML_READER_TYPE_WHITESPACE;
  }
  const char* Value() const {
    const xmlChar* v = xmlTextReaderConstValue(reader_);
    return v ? reinterpret_cast<const char*>(v) : "";
  }
  // An attribute by its local name ("id" finds "r:id"); empty when absent.
  std::string Attr(const char* name) const {
    std::string out;
    // Attributes are visited by moving the cursor; MoveToElement puts it back so that node type
    // and IsEmpty refer to the element again.
    if (xmlTextReaderMoveToFirstAttribute(reader_) != 1) return out;
    do {
      const xmlChar* local = xmlTextReaderConstLocalName(reader_);
      if (local && std::strcmp(reinterpret_cast<const char*>(local), name) == 0) {
        out = Value();
        break;
      }
    } while (xmlTextReaderMoveToNextAttribute(reader_) == 1);
    xmlTextReaderMoveToElement(reader_);
    return out;
  }
  // The text content up to the end of the element the reader stands on.
  std::string ElementText(const char* name) {
    std::string out;
    if (IsEmpty()) return out;
    while (Next()) {
      if (IsText()) out += Value();
      else if (IsEnd(name)) break;
    }
    return out;
  }

  [[noreturn]] void Damaged(const std::string& what) const {
    FileError(path_, "は Excel ブックとして読めません (" + what + ")。");
  }

 private:
  bool NameIs(const char* name) const {
    const xmlChar* local = xmlTextReaderConstLocalName(reader_);
    return local && std::strcmp(reinterpret_cast<const char*>(local), name) == 0;
  }

  std::string path_;
  std::string part_;
  XmlErrors errors_;  // declared first of the parser's: it outlives the reader
  PartStream stream_;
  xmlTextReaderPtr reader_ = nullptr;
};

// Decodes the "_xHHHH_" escapes Excel writes for characters XML cannot hold
// (a UTF-16 unit in hex; "_x005F_" is the underscore itself).
std::string Unescape(std::string text) {
  // Text with no "_x" cannot contain an escape and is returned unchanged.
  if (text.find("_x") == std::string::npos) return text;
  auto hex = [&](size_t at, uint32_t& unit) {
    // An escape is exactly seven characters: "_x", four hex digits, then "_". For example,
    // "_x0041_" gives unit 0x41, which is "A".
    if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_')
      return false;
    unit = 0;
    for (size_t k = at + 2; k < at + 6; ++k) {
      const char c = text[k];
      // `c | 0x20` lowercases a letter, so both "A" and "a" give 10.
      const int v = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
      if (v < 0) return false;
      unit = unit * 16 + static_cast<uint32_t>(v);
    }
    return true;
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t u = 0;
    if (!hex(i, u)) {
      out += text[i++];
      continue;
    }
    i += 7;
    uint32_t lo = 0;
    // A high surrogate followed by a low one forms a single code point. For example,
    // "_xD83D__xDE00_" gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && hex(i, lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
      u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
      i += 7;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      // A surrogate without a partner becomes U+FFFD.
      u = 0xFFFD;
    }
    AppendCodePoint(u, out);
  }
  return out;
}

// Shared strings: the text of each <si>, phonetic runs (<rPh>) left out.
std::vector<std::string> SharedStrings(zip_t* zip, const std::string& path) {
  // The vector's index is the <si> position that type-"s" cells refer to. A missing part gives an
  // empty list, so any such reference then fails in ReadSheet.
  std::vector<std::string> out;
  Xml x(zip, "xl/sharedStrings.xml", path, false);
  if (!x.Present()) return out;
  std::string current;
  int phonetic = 0;
  bool inT = false;
  while (x.Next()) {
    if (x.IsStart("si")) {
      current.clear();
      // <si/> has no end node, so its empty string is pushed here to keep the indexes aligned.
      if (x.IsEmpty()) out.push_back(current);
    } else if (x.IsEnd("si")) {
      out.push_back(Unescape(std::move(current)));
    } else if (x.IsStart("rPh") && !x.IsEmpty()) {
      ++phonetic;
    } else if (x.IsEnd("rPh")) {
      if (phonetic) --phonetic;
    } else if (x.IsStart("t") && !x.IsEmpty()) {
      inT = true;
    } else if (x.IsEnd("t")) {
      inT = false;
    } else if (inT && !phonetic && x.IsText()) {
      // Text of every <t> in the item, including those inside rich-text runs, is joined together.
      current += x.Value();
    }
  }
  return out;
}

// For each cell style, how it shows numbers: 0 as numbers, 'd' as dates or
// times, 'h', 'm' or 's' as elapsed times.
std::vector<char> DateStyles(zip_t* zip, const std::string& path) {
  // The vector's index is an xf's position inside <cellXfs>, which a cell's "s" attribute refers
  // to; <xf> elements in <cellStyleXfs> are skipped by the inCellXfs flag.
  std::vector<char> out;
  Xml x(zip, "xl/styles.xml", path, false);
  if (!x.Present()) return out;
  std::map<int, std::string> formats;
  bool inCellXfs = false;
  while (x.Next()) {
    if (x.IsStart("numFmt")) {
      // Custom formats must be known before cellXfs is read; the styles schema places numFmts
      // first.
      formats[std::atoi(x.Attr("numFmtId").c_str())] = x.Attr("formatCode");
    } else if (x.IsStart("cellXfs") && !x.IsEmpty()) {
      inCellXfs = true;
    } else if (x.IsEnd("cellXfs")) {
      inCellXfs = false;
    } else if (inCellXfs && x.IsStart("xf")) {
      const int id = std::atoi(x.Attr("numFmtId").c_str());
      auto f = formats.find(id);
      // A built-in format id has no entry here, so ElapsedUnit and IsDateFormat judge it by its id
      // and an empty code.
      const std::string_view code = f == formats.end() ? std::string_view() : f->second;
      const char unit = ElapsedUnit(id, code);
      out.push_back(unit ? unit : IsDateFormat(id, code) ? 'd' : 0);
    }
  }
  return out;
}

struct Sheet {
  std::string name;
  std::string part;
};

std::vector<Sheet> Sheets(zip_t* zip, const std::string& path, bool& date1904) {
  // Maps each relationship Id to its part path; a non-worksheet maps to "".
  std::map<std::string, std::string> targets;
  {
    Xml rels(zip, "xl/_rels/workbook.xml.rels", path, true);
    while (rels.Next())
      if (rels.IsStart("Relationship")) {
        // Chart sheets, dialog and macro sheets are no tables.
        const std::string type = rels.Attr("Type");
        const bool worksheet = type.size() >= 10 && type.compare(type.size() - 10, 10, "/worksheet") == 0;
        std::string target = rels.Attr("Target");
        // A target starting with "/" is relative to the package root, and anything else is
        // relative to xl/. For example, "worksheets/sheet1.xml" becomes
        // "xl/worksheets/sheet1.xml".
        if (!target.empty() && target[0] == '/') target = target.substr(1);
        else target = "xl/" + target;
        targets[rels.Attr("Id")] = worksheet ? target : std::string();
      }
  }
  std::vector<Sheet> out;
  Xml wb(zip, "xl/workbook.xml", path, true);
  while (wb.Next()) {
    if (wb.IsStart("workbookPr")) {
      // Excel for Mac adds an x14:workbookPr of its own in the extensions,
      // without the date system: only the attribute itself counts.
      const std::string d = wb.Attr("date1904");
      if (!d.empty()) date1904 = d == "1" || d == "true";
    } else if (wb.IsStart("sheet")) {
      // The sheet's "r:id" is found by its local name "id".
      auto t = targets.find(wb.Attr("id"));
      if (t == targets.end()) wb.Damaged("シート「" + wb.Attr("name") + "」の場所がありません");
      if (t->second.empty()) continue;  // a chart, dialog or macro sheet
      out.push_back({Unescape(wb.Attr("name")), t->second});
    }
  }
  return out;
}

// "BC12" gives column 54 (0-based) and row 11 (0-based); false when malformed.
bool CellRef(const std::string& ref, uint32_t& row, uint32_t& col) {
  size_t i = 0;
  uint64_t c = 0, r = 0;
  // Letters count in base 26 with A=1: "BC" is 2*26+3 = 55, so column 54.
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    c = c * 26 + static_cast<uint64_t>((ref[i] | 0x20) - 'a' + 1);
    // 16384 columns and 1048576 rows are Excel's sheet limits; larger references are malformed.
    if (c > 16384) return false;
    ++i;
  }
  const size_t digits = i;
  while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
    r = r * 10 + static_cast<uint64_t>(ref[i] - '0');
    if (r > 1048576) return false;
    ++i;
  }
  // At least one letter and one digit are required, in that order and with nothing after them.
  if (i != ref.size() || c == 0 || r == 0 || digits == 0) return false;
  row = static_cast<uint32_t>(r - 1);
  col = static_cast<uint32_t>(c - 1);
  return true;
}

struct Progress {
  LoadProgress* p = nullptr;
  // `read` counts bytes of all sheet parts and `rows` counts rows over all sheets, so progress
  // runs across the whole workbook.
  uint64_t read = 0, rows = 0;
};

void ReadSheet(zip_t* zip, const Sheet& sheet, const std::vector<std::string>& strings,
               const std::vector<char>& dateStyles, bool date1904, const std::string& path,
               Progress& progress, EmptyCellBudget& budget, const TableSink& sink) {
  Xml x(zip, sheet.part, path, true, &progress.read);
  SheetGrid grid;
  // `nextRow` and `nextCol` place rows and cells that carry no "r" attribute, right after the
  // previous one.
  uint32_t row = 0, nextRow = 0, nextCol = 0;
  while (x.Next()) {
    if (x.IsStart("row")) {
      const std::string ref = x.Attr("r");
      const long n = ref.empty() ? 0 : std::strtol(ref.c_str(), nullptr, 10);
      // A missing or out-of-range row number falls back to the row after the previous one. For
      // example, after row index 4 it gives index 5.
      row = n >= 1 && n <= 1048576 ? static_cast<uint32_t>(n - 1) : nextRow;
      nextRow = row + 1;
      nextCol = 0;
      // The progress callback is reported once every 4096 rows.
      if (progress.p && (++progress.rows & 0xFFF) == 0) progress.p->At(progress.read, progress.rows);
    } else if (x.IsStart("c")) {
      uint32_t r = row, col = nextCol;
      const std::string ref = x.Attr("r");
      if (!ref.empty() && !CellRef(ref, r, col)) x.Damaged("セル番地「" + ref + "」が不正です");
      // nextCol advances before an empty cell is skipped, so later cells without "r" still land in
      // the right column.
      nextCol = col + 1;
      const std::string type = x.Attr("t");
      const std::string style = x.Attr("s");
      if (x.IsEmpty()) continue;
      std::string value;
      bool haveValue = false;
      while (x.Next()) {
        if (x.IsEnd("c")) break;
        if (x.IsStart("v")) {
          value = x.ElementText("v");
          haveValue = true;
        } else if (x.IsStart("is")) {
          // An inline string: its <t> texts, phonetic runs left out.
          int phonetic = 0;
          bool inT = false;
          while (x.Next() && !x.IsEnd("is")) {
            if (x.IsStart("rPh") && !x.IsEmpty()) ++phonetic;
            else if (x.IsEnd("rPh") && phonetic) --phonetic;
            else if (x.IsStart("t") && !x.IsEmpty()) inT = true;
            else if (x.IsEnd("t")) inT = false;
            else if (inT && !phonetic && x.IsText()) value += x.Value();
          }
          haveValue = true;
        }
      }
      if (!haveValue) continue;
      // "s" cells hold an index into the shared strings.
      if (type == "s") {
        if (value.empty()) continue;  // no string: an empty cell, as Excel shows it
        char* end = nullptr;
        const unsigned long i = std::strtoul(value.c_str(), &end, 10);
        if (value.empty() || *end || i >= strings.size())
          x.Damaged("共有文字列の番号「" + value + "」が範囲外です");
        grid.Add(r, col, CellKind::Text, strings[i]);
      } else if (type == "inlineStr" || type == "str") {
        grid.Add(r, col, CellKind::Text, Unescape(std::move(value)));
      } else if (type == "e") {
        grid.Add(r, col, CellKind::Text, value);
      } else if (type == "b") {
        // A boolean's cached value is "1" or "0".
        grid.Add(r, col, CellKind::Text, value == "1" ? "TRUE" : "FALSE");
      } else if (type == "d") {
        // An ISO date such as "2020-01-02T03:04:05Z" becomes "2020-01-02 03:04:05".
        for (char& ch : value)
          if (ch == 'T') ch = ' ';
        if (!value.empty() && value.back() == 'Z') value.pop_back();
        grid.Add(r, col, CellKind::Date, value);
      } else {
        // Number cells: style index 0 is used when "s" is absent.
        const size_t s = style.empty() ? 0 : std::strtoul(style.c_str(), nullptr, 10);
        char* end = nullptr;
        const double d = std::strtod(value.c_str(), &end);
        // A value that does not parse entirely as a number is kept as text.
        if (value.empty() || *end) {
          grid.Add(r, col, CellKind::Text, value);
        } else if (s < dateStyles.size() && dateStyles[s] == 'd') {
          grid.Add(r, col, CellKind::Date, ExcelDateText(d, date1904));
        } else if (s < dateStyles.size() && dateStyles[s]) {
          grid.Add(r, col, CellKind::Date, ElapsedText(d, dateStyles[s]));
        } else {
          grid.Add(r, col, LooksLikeNumber(value) ? CellKind::Number : CellKind::Text, value);
        }
      }
    }
  }
  // The budget is checked across sheets before the grid is built and passed to the sink.
  budget.Check(grid, sheet.name + "$", path);
  grid.Build(sheet.name + "$", path, sink);
}

// Order matters: sheets and date1904 first, then the strings and styles that every sheet needs.
void ReadWorkbook(zip_t* zip, const std::string& path, LoadProgress* p, const TableSink& sink) {
  bool date1904 = false;
  const std::vector<Sheet> sheets = Sheets(zip, path, date1904);
  // This also happens when every sheet is a chart, dialog or macro sheet.
  if (sheets.empty()) FileError(path, "はシートを含んでいません。");
  const std::vector<std::string> strings = SharedStrings(zip, path);
  const std::vector<char> dateStyles = DateStyles(zip, path);
  Progress progress;
  progress.p = p;
  if (p) {
    // Progress counts the bytes of the sheets' XML.
    uint64_t total = 0;
    for (const auto& s : sheets) {
      zip_stat_t st;
      // Progress total is the uncompressed size of each sheet part; parts whose size libzip does
      // not report are left out.
      if (zip_stat(zip, s.part.c_str(), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) total += st.size;
    }
    p->total = total;
  }
  EmptyCellBudget budget;
  for (const auto& s : sheets)
    ReadSheet(zip, s, strings, dateStyles, date1904, path, progress, budget, sink);
}

[[noreturn]] void ZipError(const std::string& path, int code) {
  // A file that is not a zip gets the hint that it may not be an .xlsx workbook; open and read
  // errors read as "cannot open".
  if (code == ZIP_ER_NOZIP)
    FileError(path, "は壊れています (zip として読めません。Excel 2007 以降のブック (.xlsx) ではないのかもしれません)。");
  if (code == ZIP_ER_NOENT || code == ZIP_ER_OPEN || code == ZIP_ER_READ)
    FileError(path, "を開けません。");
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  // Any other code is shown with libzip's own message.
  FileError(path, "は壊れています (zip: " + text + ")。");
}

}  // namespace

std::vector<SourceTable> ReadXlsx(std::string_view bytes, const std::string& path) {
  zip_error_t err;
  zip_error_init(&err);
  // Passing 0 means libzip never frees `bytes`, so the buffer must outlive the archive.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  if (!src) ZipError(path, zip_error_code_zip(&err));
  zip_t* z = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err);
  if (!z) {
    // When opening fails, the source still belongs to the caller and is freed here.
    zip_source_free(src);
    const int code = zip_error_code_zip(&err);
    zip_error_fini(&err);
    ZipError(path, code);
  }
  Zip zip(z);
  std::vector<SourceTable> out;
  // Tables are collected in memory with no progress reporting.
  ReadWorkbook(zip.get(), path, nullptr, [&](SourceTable&& t) { out.push_back(std::move(t)); });
  return out;
}

// Opens the file by path and streams each sheet's tables to `sink` while reporting progress.
void ReadXlsxFile(const std::string& path, LoadProgress* progress, const TableSink& sink) {
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!z) ZipError(path, code);
  Zip zip(z);
  ReadWorkbook(zip.get(), path, progress, sink);
}

}  // namespace tolvane

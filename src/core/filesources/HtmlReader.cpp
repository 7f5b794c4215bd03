#include "filesources/HtmlReader.h"

#include <fcntl.h>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_set>

#include "filesources/CsvReader.h"
#include "filesources/SheetGrid.h"
#include "filesources/XmlErrors.h"
#include "sqltext/cText.h"

namespace tolvane {
namespace {

// Nested elements a page may hold, as libxml2 bounds the tree it builds.
constexpr size_t kMaxHtmlDepth = 256;

bool NameIs(const xmlChar* name, const char* what) {
  return xmlStrcasecmp(name, reinterpret_cast<const xmlChar*>(what)) == 0;
}

// A cell's column span; a huge span in a broken page must not make a huge table.
int Span(const xmlChar** atts) {
  for (const xmlChar** a = atts; a && a[0]; a += 2) {
    if (!NameIs(a[0], "colspan") || !a[1]) continue;
    const long n = std::strtol(reinterpret_cast<const char*>(a[1]), nullptr, 10);
    return n < 1 ? 1 : static_cast<int>(std::min<long>(n, 1000));
  }
  return 1;
}

// The tables of a page as the parser meets them, one SheetGrid each. A
// table's first row gives the field names (even when it has no cells);
// rows without cells are left out; a cell spanning n columns gives its
// value to each. Text counts where it is visible: in a cell or a caption,
// outside nested tables, scripts and styles, a line break element as a
// blank and the end of a paragraph, division or list item as another.
// Tables are passed on in the order they begin, once the outermost one
// around them has ended, so that names are given in that order.
class Tables : public XmlErrors {
 public:
  Tables(const std::string& path, const TableSink& sink) : path_(path), sink_(sink) {}

  static void Start(void* ctx, const xmlChar* name, const xmlChar** atts) {
    Of(ctx).Guarded(ctx, [&](Tables& t) { t.StartElement(ctx, name, atts); });
  }
  static void End(void* ctx, const xmlChar* name) {
    Of(ctx).Guarded(ctx, [&](Tables& t) { t.EndElement(name); });
  }
  static void Characters(void* ctx, const xmlChar* ch, int len) {
    Of(ctx).Text(reinterpret_cast<const char*>(ch), static_cast<size_t>(len));
  }

  // After the parse: the tables still open (a parse that stopped) passed
  // on, and what went wrong raised.
  void Finish() {
    if (failure_) std::rethrow_exception(failure_);
    if (tooDeep_ || tooDeep)
      FileError(path_, "は入れ子が深すぎます (要素の深さが " + std::to_string(kMaxHtmlDepth) +
                           " を超えています)。表を読めません。");
    while (!open_.empty()) CloseTable();
    if (numbered_ == 0) FileError(path_, "は表 (<table>) を含んでいません。");
  }

 private:
  struct Table {
    size_t number = 0;    // 1-based, in the order tables begin
    size_t depth = 0;     // the <table> element's depth
    SheetGrid grid{"表"};
    std::string caption;
    bool captionSeen = false;
    size_t captionDepth = 0;  // of the open <caption>, 0 when none
    size_t rowDepth = 0;      // of the open <tr>, 0 when none
    uint32_t row = 0;         // the open row's index
    uint32_t nextRow = 0;     // the index the next row with cells gets
    uint32_t col = 0;         // the next column of the open row
    size_t cellDepth = 0;     // of the open <td> or <th>, 0 when none
    int span = 1;
    std::string cell;
    size_t hiddenDepth = 0;  // of a script or style in a cell or caption, 0 when none
    std::string* Visible() { return cellDepth ? &cell : captionDepth ? &caption : nullptr; }
  };

  static Tables& Of(void* ctx) {
    return *static_cast<Tables*>(static_cast<XmlErrors*>(static_cast<xmlParserCtxtPtr>(ctx)->_private));
  }

  // Nothing may be thrown through the parser: a failure stops it and is
  // raised once it has returned.
  template <typename Fn>
  void Guarded(void* ctx, Fn&& fn) {
    if (failure_ || tooDeep_) return;
    try {
      fn(*this);
    } catch (...) {
      failure_ = std::current_exception();
      xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
    }
  }

  void StartElement(void* ctx, const xmlChar* name, const xmlChar** atts) {
    if (depth_ > kMaxHtmlDepth) {
      tooDeep_ = true;
      xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
      return;
    }
    const size_t d = ++depth_;
    if (NameIs(name, "table")) {
      auto t = std::make_unique<Table>();
      t->number = ++numbered_;
      t->depth = d;
      open_.push_back(std::move(t));
      return;
    }
    if (open_.empty()) return;
    Table& t = *open_.back();
    if (t.hiddenDepth) return;
    if (std::string* visible = t.Visible()) {
      if (NameIs(name, "script") || NameIs(name, "style")) t.hiddenDepth = d;
      else if (NameIs(name, "br")) *visible += ' ';
      return;
    }
    if (NameIs(name, "caption") && d == t.depth + 1 && !t.captionSeen) {
      t.captionSeen = true;
      t.captionDepth = d;
    } else if (NameIs(name, "tr") && !t.rowDepth) {
      t.rowDepth = d;
      t.row = t.nextRow;
      t.col = 0;
      if (t.row == 0) t.grid.Reach(0, 0);  // the header row, cells or not
    } else if ((NameIs(name, "td") || NameIs(name, "th")) && t.rowDepth && d == t.rowDepth + 1) {
      t.cellDepth = d;
      t.span = Span(atts);
      t.cell.clear();
    }
  }

  void EndElement(const xmlChar* name) {
    const size_t d = depth_;
    if (depth_ > 0) --depth_;
    if (open_.empty()) return;
    Table& t = *open_.back();
    if (d == t.depth) {
      CloseTable();
      return;
    }
    if (t.hiddenDepth) {
      if (d == t.hiddenDepth) t.hiddenDepth = 0;
      return;
    }
    if (d == t.cellDepth) {
      EndCell(t);
    } else if (d == t.captionDepth) {
      t.captionDepth = 0;
    } else if (d == t.rowDepth) {
      EndRow(t);
    } else if (std::string* visible = t.Visible()) {
      if (NameIs(name, "p") || NameIs(name, "div") || NameIs(name, "li")) *visible += ' ';
    }
  }

  void Text(const char* text, size_t len) {
    if (open_.empty() || failure_) return;
    Table& t = *open_.back();
    if (t.hiddenDepth) return;
    if (std::string* visible = t.Visible()) visible->append(text, len);
  }

  void EndCell(Table& t) {
    const std::string text = CollapseSpace(t.cell);
    const CellKind kind = LooksLikeNumber(text) ? CellKind::Number : CellKind::Text;
    for (int k = 0; k < t.span; ++k) t.grid.Add(t.row, t.col++, kind, text);
    t.cellDepth = 0;
  }

  void EndRow(Table& t) {
    if (t.cellDepth) EndCell(t);
    // The first row is the header whatever it holds; later rows count only
    // with cells, and reach as far as their cells do, empty ones too.
    if (t.col > 0) t.grid.Reach(t.row, t.col - 1);
    if (t.nextRow == 0 || t.col > 0) t.nextRow = t.row + 1;
    t.rowDepth = 0;
  }

  void CloseTable() {
    Table& t = *open_.back();
    if (t.rowDepth) EndRow(t);
    pending_.push_back(std::move(open_.back()));
    open_.pop_back();
    if (!open_.empty()) return;
    std::sort(pending_.begin(), pending_.end(),
              [](const auto& a, const auto& b) { return a->number < b->number; });
    for (auto& p : pending_) {
      std::string name = CollapseSpace(p->caption);
      if (name.empty()) name = "Table" + std::to_string(p->number);
      std::string lower = name;
      for (char& ch : lower)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      // Two tables with the same caption: the later one gets its number.
      if (!used_.insert(lower).second) {
        name += "_" + std::to_string(p->number);
        for (char& ch : lower = name)
          if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
        used_.insert(lower);
      }
      p->grid.Build(name, path_, sink_);
      p.reset();
    }
    pending_.clear();
  }

  const std::string& path_;
  const TableSink& sink_;
  std::vector<std::unique_ptr<Table>> open_, pending_;
  std::unordered_set<std::string> used_;
  size_t numbered_ = 0;
  size_t depth_ = 0;
  bool tooDeep_ = false;
  std::exception_ptr failure_;
};

struct CtxtFree {
  void operator()(htmlParserCtxt* c) const { htmlFreeParserCtxt(c); }
};

// The encoding to read a page in when it declares none: libxml2 would take
// Latin-1, which garbles the Japanese pages that often carry no declaration.
// A byte-order mark, a charset in the head (meta or the XML declaration's
// encoding) is the page's own say and wins; otherwise the bytes are read in
// the code `guess` gives (UTF-8, Shift-JIS or EUC-JP), found as the editor
// finds a file's.
template <typename Guess>
const char* UndeclaredEncoding(std::string_view opening, Guess&& guess) {
  if (opening.substr(0, 3) == "\xEF\xBB\xBF" || opening.substr(0, 2) == "\xFF\xFE" ||
      opening.substr(0, 2) == "\xFE\xFF")
    return nullptr;
  std::string head(opening.substr(0, 4096));
  for (char& ch : head)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  if (head.find("charset") != std::string::npos ||
      (head.find("<?xml") != std::string::npos && head.find("encoding") != std::string::npos))
    return nullptr;
  switch (guess()) {
    case TextFileCode::EucJp: return "EUC-JP";
    case TextFileCode::ShiftJis: return "CP932";
    default: return "UTF-8";
  }
}

// Parses with `read` (htmlCtxtReadMemory or htmlCtxtReadIO on the context)
// into `sink`, the parser building no tree: only the cells of the tables
// open at a time are held.
template <typename Read>
void Parse(const std::string& path, const TableSink& sink, Read&& read,
           const std::exception_ptr* inputFailure = nullptr) {
  Tables tables(path, sink);
  std::unique_ptr<htmlParserCtxt, CtxtFree> ctxt(htmlNewParserCtxt());
  if (!ctxt) FileError(path, "を読むためのメモリが足りません。");
  xmlSAXHandler* sax = ctxt->sax;
  std::memset(sax, 0, sizeof *sax);
  sax->initialized = XML_SAX2_MAGIC;
  sax->startElement = &Tables::Start;
  sax->endElement = &Tables::End;
  sax->characters = &Tables::Characters;
  sax->ignorableWhitespace = &Tables::Characters;
  sax->cdataBlock = &Tables::Characters;
  // The parser's messages come here, never to standard error.
  sax->serror = &XmlErrors::ContextHandler;
  ctxt->_private = static_cast<XmlErrors*>(&tables);
  const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  if (xmlDocPtr doc = read(ctxt.get(), options)) xmlFreeDoc(doc);
  if (inputFailure && *inputFailure) std::rethrow_exception(*inputFailure);
  tables.Finish();
}

// The file as the parser reads it, a piece at a time, with progress and
// cancel; a failure (a read error, a cancel) ends the input and is raised
// once the parser has returned.
struct FileInput {
  int fd = -1;
  uint64_t position = 0, size = 0;
  LoadProgress* progress = nullptr;
  std::exception_ptr failure;
  std::string path;

  static int Read(void* ctx, char* buffer, int len) {
    auto* in = static_cast<FileInput*>(ctx);
    try {
      for (;;) {
        const ssize_t r = ::read(in->fd, buffer, static_cast<size_t>(len));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) FileError(in->path, std::string("を読み込めません。(") + std::strerror(errno) + ")");
        in->position += static_cast<uint64_t>(r);
        if (in->progress) in->progress->At(in->size / 10 + in->position * 9 / 10, 0);
        return static_cast<int>(r);
      }
    } catch (...) {
      in->failure = std::current_exception();
      return -1;
    }
  }
  static int Close(void*) { return 0; }
};

}  // namespace

std::vector<SourceTable> ReadHtml(std::string_view bytes, const std::string& path) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) FileError(path, "は大きすぎて読めません。");
  std::vector<SourceTable> out;
  const char* encoding = UndeclaredEncoding(bytes, [&] {
    switch (cText::DetectCharCode(bytes)) {
      case kCodeEuc: return TextFileCode::EucJp;
      case kCodeSjis: return TextFileCode::ShiftJis;
      default: return TextFileCode::Utf8;
    }
  });
  Parse(path, [&](SourceTable&& t) { out.push_back(std::move(t)); }, [&](htmlParserCtxt* ctxt, int options) {
    return htmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, encoding, options);
  });
  return out;
}

void ReadHtmlFile(const std::string& path, LoadProgress* progress, const TableSink& sink) {
  FileInput in;
  in.path = path;
  in.progress = progress;
  in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) FileError(path, std::string("を開けません。(") + std::strerror(errno) + ")");
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{in.fd};
  struct stat st {};
  if (::fstat(in.fd, &st) != 0 || S_ISDIR(st.st_mode))
    FileError(path, "はフォルダです。ファイルを指定してください。");
  in.size = static_cast<uint64_t>(st.st_size);
  std::string opening(4096, '\0');
  const ssize_t got = ::pread(in.fd, opening.data(), opening.size(), 0);
  opening.resize(got > 0 ? static_cast<size_t>(got) : 0);
  // The whole file is looked at only for a page that declares no encoding.
  const char* encoding =
      UndeclaredEncoding(opening, [&] { return GuessFileCode(path, progress, false).code; });
  Parse(
      path, sink,
      [&](htmlParserCtxt* ctxt, int options) {
        return htmlCtxtReadIO(ctxt, &FileInput::Read, &FileInput::Close, &in, nullptr, encoding, options);
      },
      &in.failure);
}

}  // namespace tolvane

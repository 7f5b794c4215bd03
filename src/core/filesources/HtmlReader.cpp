#include "filesources/HtmlReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "filesources/CsvReader.h"
#include "filesources/XmlErrors.h"
#include "sqltext/cText.h"

namespace tolvane {
namespace {

bool Is(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE &&
         xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// The visible text under a node; nested tables, scripts and styles are left
// out, and a line break element counts as white space.
void VisibleText(const xmlNode* n, std::string& out) {
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE) {
      if (Is(c, "table") || Is(c, "script") || Is(c, "style")) continue;
      if (Is(c, "br")) {
        out += ' ';
        continue;
      }
      VisibleText(c, out);
      if (Is(c, "p") || Is(c, "div") || Is(c, "li")) out += ' ';
    }
  }
}

// The rows of `table`: <tr> elements whose nearest table is this one.
void Rows(const xmlNode* n, std::vector<const xmlNode*>& rows) {
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || Is(c, "table")) continue;
    if (Is(c, "tr")) rows.push_back(c);
    else Rows(c, rows);
  }
}

const xmlNode* Caption(const xmlNode* table) {
  for (const xmlNode* c = table->children; c; c = c->next)
    if (Is(c, "caption")) return c;
  return nullptr;
}

int Span(const xmlNode* cell, const char* attr) {
  xmlChar* v = xmlGetProp(cell, reinterpret_cast<const xmlChar*>(attr));
  if (!v) return 1;
  long n = std::strtol(reinterpret_cast<const char*>(v), nullptr, 10);
  xmlFree(v);
  // A huge span in a broken page must not make a huge table.
  return n < 1 ? 1 : static_cast<int>(std::min<long>(n, 1000));
}

struct Cell {
  std::string text;
};

void CollectTables(const xmlNode* n, std::vector<const xmlNode*>& tables) {
  for (const xmlNode* c = n; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE && c->type != XML_DOCUMENT_NODE &&
        c->type != XML_HTML_DOCUMENT_NODE)
      continue;
    if (Is(c, "table")) tables.push_back(c);
    if (c->children) CollectTables(c->children, tables);
  }
}

SourceTable ReadTable(const xmlNode* table, const std::string& name) {
  std::vector<const xmlNode*> rows;
  Rows(table, rows);
  // Lay the cells out on a grid: column spans repeat the value.
  std::vector<std::vector<std::string>> grid;
  std::vector<std::vector<bool>> isHead;
  for (const xmlNode* tr : rows) {
    std::vector<std::string> line;
    std::vector<bool> head;
    for (const xmlNode* c = tr->children; c; c = c->next) {
      if (!Is(c, "td") && !Is(c, "th")) continue;
      std::string raw;
      VisibleText(c, raw);
      std::string text = CollapseSpace(raw);
      const int span = Span(c, "colspan");
      for (int k = 0; k < span; ++k) {
        line.push_back(text);
        head.push_back(Is(c, "th"));
      }
    }
    grid.push_back(std::move(line));
    isHead.push_back(std::move(head));
  }
  size_t width = 0;
  for (const auto& r : grid) width = std::max(width, r.size());
  SourceTable out;
  out.name = name;
  if (width == 0) {
    out.fields = {"F1"};
    return out;
  }
  std::vector<std::string> header = grid.empty() ? std::vector<std::string>() : grid.front();
  header.resize(width);
  out.fields = FieldNames(std::move(header));
  for (size_t r = 1; r < grid.size(); ++r) {
    if (grid[r].empty()) continue;  // a row without cells
    for (size_t c = 0; c < width; ++c) {
      if (c >= grid[r].size() || grid[r][c].empty()) {
        out.Add(CellKind::Null, {});
      } else {
        const std::string& v = grid[r][c];
        out.Add(LooksLikeNumber(v) ? CellKind::Number : CellKind::Text, v);
      }
    }
  }
  return out;
}

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};

// libxml2's bound on nested elements without XML_PARSE_HUGE.
constexpr int kMaxHtmlDepth = 256;

struct CtxtFree {
  void operator()(htmlParserCtxt* c) const { htmlFreeParserCtxt(c); }
};

// The encoding to read a page in when it declares none: libxml2 would take
// Latin-1, which garbles the Japanese pages that often carry no declaration.
// A byte-order mark, a charset in the head (meta or the XML declaration's
// encoding) is the page's own say and wins; otherwise the bytes are guessed
// as the editor guesses a file (UTF-8, Shift-JIS or EUC-JP).
const char* UndeclaredEncoding(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF" || bytes.substr(0, 2) == "\xFF\xFE" ||
      bytes.substr(0, 2) == "\xFE\xFF")
    return nullptr;
  std::string head(bytes.substr(0, 4096));
  for (char& ch : head)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
  if (head.find("charset") != std::string::npos ||
      (head.find("<?xml") != std::string::npos && head.find("encoding") != std::string::npos))
    return nullptr;
  switch (cText::DetectCharCode(bytes)) {
    case kCodeUtf8: return "UTF-8";
    case kCodeEuc: return "EUC-JP";
    default: return "CP932";
  }
}

}  // namespace

std::vector<SourceTable> ReadHtml(std::string_view bytes, const std::string& path) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) FileError(path, "は大きすぎて読めません。");
  // The parser's messages come here, never to standard error. Its depth
  // bound (256 nested elements, libxml2's own) is kept: past it the page is
  // refused, not read in part.
  XmlErrors errors;
  std::unique_ptr<htmlParserCtxt, CtxtFree> ctxt(htmlNewParserCtxt());
  if (!ctxt) FileError(path, "を読むためのメモリが足りません。");
  ctxt->sax->serror = &XmlErrors::ContextHandler;
  ctxt->_private = &errors;
  std::unique_ptr<xmlDoc, DocFree> doc(htmlCtxtReadMemory(
      ctxt.get(), bytes.data(), static_cast<int>(bytes.size()), nullptr, UndeclaredEncoding(bytes),
      HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
          HTML_PARSE_NOBLANKS));
  if (errors.tooDeep)
    FileError(path, "は入れ子が深すぎます (要素の深さが " + std::to_string(kMaxHtmlDepth) +
                        " を超えています)。表を読めません。");
  if (!doc) FileError(path, "は HTML として読めません。" + (errors.first.empty() ? "" : "(" + errors.first + ")"));
  std::vector<const xmlNode*> tables;
  CollectTables(reinterpret_cast<xmlNode*>(doc.get()), tables);
  if (tables.empty()) FileError(path, "は表 (<table>) を含んでいません。");
  std::vector<SourceTable> out;
  std::unordered_set<std::string> used;
  size_t numbered = 0;
  for (const xmlNode* t : tables) {
    ++numbered;
    std::string name;
    if (const xmlNode* cap = Caption(t)) {
      std::string raw;
      VisibleText(cap, raw);
      name = CollapseSpace(raw);
    }
    if (name.empty()) name = "Table" + std::to_string(numbered);
    std::string lower = name;
    for (char& ch : lower)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    // Two tables with the same caption: the later one gets its number.
    if (!used.insert(lower).second) {
      name += "_" + std::to_string(numbered);
      for (char& ch : lower = name)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
      used.insert(lower);
    }
    out.push_back(ReadTable(t, name));
  }
  return out;
}

std::vector<SourceTable> ReadHtmlFile(const std::string& path, LoadProgress* progress) {
  std::string bytes;
  ReadWholeFile(path, bytes, progress);
  return ReadHtml(bytes, path);
}

}  // namespace tolvane

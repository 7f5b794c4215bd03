#pragma once
// libxml2's messages caught for the reader that causes them: while an
// XmlErrors lives, every message libxml2 raises on this thread (through a
// parser context or without one) is kept here instead of going to standard
// error. Readers pass Handler/this to their own contexts as well.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <string>

namespace tolvane {

class XmlErrors {
 public:
  XmlErrors() : oldHandler_(xmlStructuredError), oldContext_(xmlStructuredErrorContext) {
    xmlSetStructuredErrorFunc(this, &XmlErrors::Handler);
  }
  ~XmlErrors() { xmlSetStructuredErrorFunc(oldContext_, oldHandler_); }
  XmlErrors(const XmlErrors&) = delete;
  XmlErrors& operator=(const XmlErrors&) = delete;

  static void Handler(void* self, xmlErrorPtr e) {
    auto* me = static_cast<XmlErrors*>(self);
    if (!e) return;
    if (e->code == XML_ERR_INTERNAL_ERROR && e->message &&
        std::string(e->message).find("Excessive depth") != std::string::npos)
      me->tooDeep = true;
    // The first message of the worst level is the one worth telling.
    if (me->first.empty() || e->level > me->level) me->Keep(e);
  }

  // For a parser context's serror: libxml2 passes the context, whose
  // _private points at the XmlErrors.
  static void ContextHandler(void* ctxt, xmlErrorPtr e) {
    if (ctxt) Handler(static_cast<xmlParserCtxtPtr>(ctxt)->_private, e);
  }

  std::string first;  // "message (line N)", without the final line break
  int level = 0;
  bool tooDeep = false;

 private:
  void Keep(xmlErrorPtr e) {
    level = e->level;
    first = e->message ? e->message : "";
    while (!first.empty() && (first.back() == '\n' || first.back() == ' ')) first.pop_back();
    for (char& c : first)
      if (c == '\n' || c == '\r') c = ' ';
    if (e->line > 0) first += " (" + std::to_string(e->line) + " 行目)";
  }
  xmlStructuredErrorFunc oldHandler_;
  void* oldContext_;
};

}  // namespace tolvane

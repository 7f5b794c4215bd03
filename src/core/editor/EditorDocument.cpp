#include "editor/EditorDocument.h"

#include <cstdio>

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/cFileIO.h"
#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "sqltext/cText.h"

namespace tolvane {
namespace {

// "U+00E9" for the first character of a UTF-8 text.
std::string CodePointName(std::string_view utf8) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  unsigned long cp = 0;
  size_t n = utf8.size();
  if (n >= 1 && p[0] < 0x80) cp = p[0];
  else if (n >= 2 && (p[0] & 0xE0) == 0xC0) cp = ((p[0] & 0x1Ful) << 6) | (p[1] & 0x3F);
  else if (n >= 3 && (p[0] & 0xF0) == 0xE0)
    cp = ((p[0] & 0x0Ful) << 12) | ((p[1] & 0x3Ful) << 6) | (p[2] & 0x3F);
  else if (n >= 4)
    cp = ((p[0] & 0x07ul) << 18) | ((p[1] & 0x3Ful) << 12) | ((p[2] & 0x3Ful) << 6) | (p[3] & 0x3F);
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04lX", cp);
  return buf;
}

}  // namespace

std::string EditorMisfitMessageUtf8(const Cp932Misfit& misfit, std::string_view notDoneUtf8) {
  return std::to_string(misfit.line) + " 行 " + std::to_string(misfit.column) + " 列の文字" +
         DescribeMisfitUtf8(misfit) + " は Shift-JIS で表せないため、" + std::string(notDoneUtf8);
}

const std::string& EditorDocument::UntitledName() {
  static const std::string name = "Untitled";
  return name;
}

void EditorDocument::New() {
  path_ = UntitledName();
  charCode_ = kCodeSjis;
}

std::string EditorDocument::SaveAsFolder() const {
  if (IsUntitled()) return {};
  const size_t slash = path_.rfind('/');
  return slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
}

std::string EditorDocument::Load(const std::string& path) {
  cText text;
  text.LoadFile(path);  // a failure is shown by the reader
  path_ = path;
  charCode_ = text.GetCharCode();
  return text.GetSjisText();
}

bool EditorDocument::Write(const std::string& path, int code, std::string_view utf8,
                           SaveResult& result) const {
  const std::string crlf = ToCrLf(utf8);
  std::string bad;
  if (!Utf8FitsCp932(crlf, &bad)) {
    // Saving would turn the character into "?": say which one and keep the file.
    result.refusal = J("文字 ") + CodePointName(bad) + J(" は Shift-JIS で表せないため、") +
                     Utf8ToCp932(path) + J(" は保存しませんでした。");
    return false;
  }
  const std::string sjis = Utf8ToCp932(crlf);
  bool ok = false;
  if (code == kCodeSjis) ok = cFileIO::WriteText(path, sjis);
  else if (code == kCodeEuc) ok = cFileIO::WriteText(path, cText::SjisToEuc(sjis));
  if (ok) result.written.push_back(path);
  return ok;
}

EditorDocument::SaveResult EditorDocument::Save(std::string_view utf8) {
  SaveResult r;
  if (IsUntitled()) return r;
  r.ok = Write(path_, charCode_, utf8, r);
  return r;
}

EditorDocument::SaveResult EditorDocument::SaveAs(const std::string& path, std::string_view utf8) {
  const bool untitled = IsUntitled();
  path_ = path;
  if (untitled) charCode_ = GetSaveType();
  SaveResult r;
  if (GetSaveBoth()) {
    const bool sjis = Write(AddFileNameSuffix(path_, "_SJIS"), kCodeSjis, utf8, r);
    const bool euc = Write(AddFileNameSuffix(path_, "_EUC"), kCodeEuc, utf8, r);
    r.ok = sjis && euc;
  } else {
    r.ok = Write(path_, charCode_, utf8, r);
  }
  return r;
}

}  // namespace tolvane

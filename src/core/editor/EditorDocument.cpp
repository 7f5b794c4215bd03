/*
 * Holds the editor file's path, character code and byte-order-mark flag, and moves text between
 * the UTF-8 editor and the file. Load records the code and BOM that cText found, so a later Save
 * writes the same code. Every save goes through Write, which makes line ends CR LF, refuses text
 * the target code cannot hold, and only then encodes and writes.
 */
#include "editor/EditorDocument.h"

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/cFileIO.h"
#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "sqltext/cText.h"

namespace tolvane {
// Builds the same line-and-column wording that Write uses for a refusal, but always names
// Shift-JIS and lets the caller supply the closing clause.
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
  bom_ = false;
}

std::string EditorDocument::SaveAsFolder() const {
  if (IsUntitled()) return {};
  // Keeps the trailing slash: "/work/a.sql" gives "/work/", and a path with no slash gives an
  // empty folder.
  const size_t slash = path_.rfind('/');
  return slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
}

std::string EditorDocument::Load(const std::string& path) {
  cText text;
  text.LoadFile(path);  // a failure is shown by the reader
  path_ = path;
  charCode_ = text.GetCharCode();
  bom_ = text.HasBom();
  return text.GetText();
}

std::string EditorDocument::Load(const std::string& path, std::string_view bytes) {
  cText text(bytes);
  path_ = path;
  charCode_ = text.GetCharCode();
  bom_ = text.HasBom();
  return text.GetText();
}

bool EditorDocument::Write(const std::string& path, int code, std::string_view utf8,
                           SaveResult& result) const {
  const std::string crlf = ToCrLf(utf8);
  Cp932Misfit misfit;
  // The name only appears in the refusal text: any code other than EUC-JP is called Shift-JIS, and
  // UTF-8 is never checked because it holds every character.
  const char* name = code == kCodeEuc ? "EUC-JP" : "Shift-JIS";
  if (code != kCodeUtf8 &&
      (code == kCodeEuc ? FindEucJpMisfit(crlf, misfit) : FindCp932Misfit(crlf, misfit))) {
    // Saving would turn the character into the geta mark: say which one and
    // keep the file.
    result.refusal = std::to_string(misfit.line) + " 行 " + std::to_string(misfit.column) +
                     " 列の文字" + DescribeMisfitUtf8(misfit) + " は " + name + " で表せないため、" +
                     path + " は保存しませんでした。";
    return false;
  }
  const bool ok = cFileIO::WriteText(path, cText::Encode(crlf, code, bom_));
  if (ok) result.written.push_back(path);
  return ok;
}

EditorDocument::SaveResult EditorDocument::Save(std::string_view utf8) {
  SaveResult r;
  if (IsUntitled()) return r;
  r.ok = Write(path_, charCode_, utf8, r);
  r.canSaveAsUtf8 = !r.refusal.empty();
  return r;
}

EditorDocument::SaveResult EditorDocument::SaveAs(const std::string& path, std::string_view utf8) {
  const bool untitled = IsUntitled();
  path_ = path;
  if (untitled) charCode_ = SaveTypeCode(GetSaveType());
  SaveResult r;
  if (GetSaveBoth()) {
    const bool sjis = Write(AddFileNameSuffix(path_, "_SJIS"), kCodeSjis, utf8, r);
    // Both files are tried even when the first is refused. If both are refused, result.refusal
    // keeps the EUC-JP one, and written lists each file that was written. canSaveAsUtf8 stays
    // false here.
    const bool euc = Write(AddFileNameSuffix(path_, "_EUC"), kCodeEuc, utf8, r);
    r.ok = sjis && euc;
  } else {
    r.ok = Write(path_, charCode_, utf8, r);
    r.canSaveAsUtf8 = !r.refusal.empty();
  }
  return r;
}

EditorDocument::SaveResult EditorDocument::SaveAsUtf8(std::string_view utf8) {
  // The code and BOM flag change before writing, so later Saves stay UTF-8 even if this write
  // fails.
  charCode_ = kCodeUtf8;
  bom_ = false;
  SaveResult r;
  if (IsUntitled()) return r;
  r.ok = Write(path_, charCode_, utf8, r);
  return r;
}

}  // namespace tolvane

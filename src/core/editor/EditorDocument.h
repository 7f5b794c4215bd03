#pragma once
// The file behind the editor pane: its path, its character code and the rules
// of opening and saving it. The window shows the text; this decides what is
// read and written, and says what a save did.
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct Cp932Misfit;

// Why a command did not use the editor text (UTF-8, as the message box shows
// it): "<line> 行 <column> 列の文字「é」(U+00E9) は Shift-JIS で表せないため、"
// followed by what was not done ("SQL を実行しませんでした。").
std::string EditorMisfitMessageUtf8(const Cp932Misfit& misfit, std::string_view notDoneUtf8);

class EditorDocument {
 public:
  // The path of a document that has never been saved.
  static const std::string& UntitledName();

  EditorDocument() { New(); }

  // Untitled, in the code of the SaveType setting.
  void New();
  const std::string& Path() const { return path_; }
  bool IsUntitled() const { return path_ == UntitledName(); }
  int CharCode() const { return charCode_; }
  // Whether the file (UTF-8) began with a byte-order mark; a save keeps it.
  bool HasBom() const { return bom_; }
  // The folder Save As starts in: the file's own, or empty when untitled.
  std::string SaveAsFolder() const;

  // Reads the file (UTF-8, Shift-JIS or EUC-JP, guessed) and makes it the
  // document's; the text comes back in UTF-8. A file that cannot be read is
  // reported by the reader and gives an empty text; the path is taken all
  // the same, so that a save writes it.
  std::string Load(const std::string& path);
  // The same for bytes already read from `path` (no reader, no message):
  // what a thread of its own may do with a large file.
  std::string Load(const std::string& path, std::string_view bytes);

  struct SaveResult {
    bool ok = false;
    std::vector<std::string> written;  // the files written, in order
    // Set when the text holds a character the file's code cannot hold:
    // nothing was written, and this says which character (line, column,
    // code point) and which file. The document may then be saved as UTF-8.
    std::string refusal;
    // The refusal was the document's own file's: saving it as UTF-8 helps.
    bool canSaveAsUtf8 = false;
  };

  // Writes `utf8` (lines ended by LF) to the document's file in its code,
  // lines ended by CR LF. An untitled document writes nothing: Save As it.
  SaveResult Save(std::string_view utf8);

  // Makes `path` the document's and writes it. An untitled document takes the
  // code of the SaveType setting first; with SaveBoth set, the file is
  // written twice beside `path`, "<name>_SJIS<ext>" in Shift-JIS and
  // "<name>_EUC<ext>" in EUC-JP, and the document's code stays as it is.
  SaveResult SaveAs(const std::string& path, std::string_view utf8);

  // Makes the document UTF-8 (without a byte-order mark) and saves it: the
  // way out of a refusal.
  SaveResult SaveAsUtf8(std::string_view utf8);

 private:
  bool Write(const std::string& path, int code, std::string_view utf8, SaveResult& result) const;

  std::string path_;
  int charCode_ = 0;
  bool bom_ = false;
};

}  // namespace tolvane

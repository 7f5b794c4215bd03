#pragma once
// Positions in an editor pane as the commands count them: a line break is
// two characters (CR LF), while the control itself holds one (LF).
#include <QPlainTextEdit>
#include <QString>

#include "editor/FindReplace.h"

namespace tolvane {

class PaneText : public ITextPane {
 public:
  explicit PaneText(QPlainTextEdit* pane);
  const QString& Text() const { return crlf_; }
  int Length() const override { return static_cast<int>(crlf_.size()); }
  int SelStart() const override;
  int SelLength() const override;
  // Selects `length` characters from `pos` (CR LF positions).
  void Select(int pos, int length) override;
  // Replaces the selection with `text` (line breaks as LF or CR LF).
  void ReplaceSelection(const QString& text);

  // The first occurrence of `what` lying within [start, start + length), or -1.
  int Search(const QString& what, int start, int length, int options) const;

  // Replaces every occurrence from the start of the text, each search going
  // on after the text just inserted, in one edit; the caret ends after the
  // last replacement. Returns how many were replaced.
  int ReplaceAll(const QString& what, const QString& with, int options);

  // The same, for find and replace.
  void ReplaceSelection(const std::u16string& text) override {
    ReplaceSelection(QString::fromStdU16String(text));
  }
  int Search(const std::u16string& what, int start, int length, int options) const override {
    return Search(QString::fromStdU16String(what), start, length, options);
  }
  int ReplaceAll(const std::u16string& what, const std::u16string& with, int options) override {
    return ReplaceAll(QString::fromStdU16String(what), QString::fromStdU16String(with), options);
  }

 private:
  int ToDoc(int crlfPos) const;
  int ToCrlf(int docPos) const;
  void Reload();
  QPlainTextEdit* pane_;
  QString doc_;   // as the control holds it (LF)
  QString crlf_;  // as the commands count it (CR LF)
};

}  // namespace tolvane

#pragma once
// Find and replace over a pane's text: which occurrence is found next or
// before the caret, and how replacing one at a time or all at once goes.
// The window supplies the pane (its text and selection) and the questions.
// Positions count a line break as two characters (CR LF); texts are UTF-16.
#include <string>

namespace tolvane {

enum FindOption { kFindWholeWord = 1, kFindMatchCase = 2 };

class ITextPane {
 public:
  virtual ~ITextPane() = default;
  virtual int Length() const = 0;
  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;
  virtual void Select(int pos, int length) = 0;
  // Replaces the selection with `text` (line breaks as LF or CR LF).
  virtual void ReplaceSelection(const std::u16string& text) = 0;
  // The first occurrence of `what` lying within [start, start + length), or -1.
  virtual int Search(const std::u16string& what, int start, int length, int options) const = 0;
  // Replaces every occurrence from the start of the text in one edit; the
  // number replaced.
  virtual int ReplaceAll(const std::u16string& what, const std::u16string& with, int options) = 0;
};

// What find and replace say to the user.
class IFindPrompts {
 public:
  virtual ~IFindPrompts() = default;
  // "検索が終了しました。": nothing more was found.
  virtual void SearchEnded() = 0;
  // "置換しますか？" for the selected occurrence: kIdYes, kIdNo or kIdCancel.
  virtual int AskReplace() = 0;
  // "置換完了" after replacing all.
  virtual void ReplacedAll() = 0;
};

// Answers of AskReplace, numbered as message boxes number them.
enum FindAnswer { kFindYes = 6, kFindNo = 7, kFindCancel = 2 };

class FindReplace {
 public:
  std::u16string findText;
  std::u16string replaceText;

  // Selects the next occurrence after the selection.
  void FindNext(ITextPane& pane, IFindPrompts& prompts, int options) const;
  // Selects the last occurrence that starts before the selection.
  void FindPrevious(ITextPane& pane, IFindPrompts& prompts, int options) const;
  // Replaces from the selection on, asking for each occurrence; with `all`,
  // every occurrence from the start of the text without asking.
  void Replace(ITextPane& pane, IFindPrompts& prompts, int options, bool all) const;
};

}  // namespace tolvane

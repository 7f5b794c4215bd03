#include "editor/FindReplace.h"

namespace tolvane {
namespace {

// The length of `text` once its line breaks are CR LF.
int CrLfLength(const std::u16string& text) {
  int n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
    n += text[i] == u'\n' ? 2 : 1;
  }
  return n;
}

}  // namespace

void FindReplace::FindNext(ITextPane& pane, IFindPrompts& prompts, int options) const {
  const int pos = pane.Search(findText, pane.SelStart() + pane.SelLength(), pane.Length(), options);
  if (pos < 0) prompts.SearchEnded();
  else pane.Select(pos, static_cast<int>(findText.size()));
}

void FindReplace::FindPrevious(ITextPane& pane, IFindPrompts& prompts, int options) const {
  const int l = static_cast<int>(findText.size());
  const int caret = pane.SelStart();
  // Repeated forward searches from the top; the last match that starts
  // before the caret is the one selected.
  int from = 0, last = -1;
  for (;;) {
    const int pos = pane.Search(findText, from, caret, options);
    if (pos < 0 || pos >= caret) break;
    last = pos;
    from = pos + l;
  }
  if (last < 0) prompts.SearchEnded();
  else pane.Select(last, l);
}

void FindReplace::Replace(ITextPane& pane, IFindPrompts& prompts, int options, bool all) const {
  if (all) {
    // From the start of the text, whatever the caret; inserted text is not
    // searched again.
    pane.ReplaceAll(findText, replaceText, options);
    prompts.ReplacedAll();
    return;
  }
  const int l = static_cast<int>(findText.size());
  const int n = pane.Length();
  const int insertedLength = CrLfLength(replaceText);
  int from = pane.SelStart() + pane.SelLength();
  for (;;) {
    const int pos = pane.Search(findText, from, n, options);
    if (pos < 0) return;
    pane.Select(pos, l);
    const int answer = prompts.AskReplace();
    if (answer == kFindYes) {
      pane.ReplaceSelection(replaceText);
      from = pos + insertedLength;
    } else if (answer == kFindNo) {
      from = pos + l;
    } else {
      return;
    }
  }
}

}  // namespace tolvane

/*
 * Drives FindReplace through a string-backed pane and through prompts that record what was said
 * and answer replace questions from a list. The tests check that finding moves the selection from
 * the caret and leaves it when nothing is found, that one-at-a-time replacing asks per match and
 * skips the text it just inserted, and that replace-all starts at the beginning.
 */
#include "editor/FindReplace.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace tolvane;

namespace {

// A pane over a plain UTF-16 text whose line breaks are CR LF already;
// searches are case-sensitive and ignore the whole-word option, which the
// window's pane handles.
class StringPane : public ITextPane {
 public:
  explicit StringPane(std::u16string t) : text(std::move(t)) {}
  int Length() const override { return static_cast<int>(text.size()); }
  int SelStart() const override { return start; }
  int SelLength() const override { return length; }
  void Select(int pos, int len) override { start = pos, length = len; }
  // Inserted line breaks are counted as CR LF, as in the window's pane.
  void ReplaceSelection(const std::u16string& lf) override {
    std::u16string with;
    for (char16_t c : lf) with += c == u'\n' ? std::u16string(u"\r\n") : std::u16string(1, c);
    text.replace(static_cast<size_t>(start), static_cast<size_t>(length), with);
    start += static_cast<int>(with.size());
    length = 0;
  }
  // A match counts only if it ends inside both the window from..from+len and the text; the flags
  // argument is ignored.
  int Search(const std::u16string& what, int from, int len, int) const override {
    const size_t at = text.find(what, static_cast<size_t>(std::max(0, from)));
    if (at == std::u16string::npos || static_cast<int>(at + what.size()) > std::min(Length(), from + len))
      return -1;
    return static_cast<int>(at);
  }
  // Resuming after the inserted text keeps a replacement that holds the search text, like a to aa,
  // from being matched again.
  int ReplaceAll(const std::u16string& what, const std::u16string& with, int) override {
    int n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::u16string::npos; at += with.size(), ++n)
      text.replace(at, what.size(), with);
    return n;
  }
  std::u16string text;
  int start = 0, length = 0;
};

class Prompts : public IFindPrompts {
 public:
  void SearchEnded() override { said.push_back("ended"); }
  // Answers are used in order; each test gives one per question it expects.
  int AskReplace() override {
    said.push_back("ask");
    int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void ReplacedAll() override { said.push_back("all"); }
  std::vector<std::string> said;
  std::vector<int> answers;
};

// Caret at 1: the next match is at 3, the previous one before 3 is at 0, and none lies before 0.
TEST(FindReplace, NextAndPreviousFromTheSelection) {
  StringPane pane(u"ab ab ab");
  Prompts p;
  FindReplace f;
  f.findText = u"ab";
  pane.Select(1, 0);
  f.FindNext(pane, p, 0);
  EXPECT_EQ(pane.SelStart(), 3);
  f.FindPrevious(pane, p, 0);
  EXPECT_EQ(pane.SelStart(), 0) << "the last match starting before the caret";
  f.FindPrevious(pane, p, 0);
  EXPECT_EQ(p.said, std::vector<std::string>{"ended"});
  EXPECT_EQ(pane.SelStart(), 0) << "the selection stays when nothing is found";
}

// Yes replaces and moves on, No skips to the next match, Cancel stops with the text unchanged;
// exactly one question is asked per answer.
TEST(FindReplace, OneAtATimeSkipsInsertedTextAndStopsOnCancel) {
  struct Case {
    const char* name;
    std::vector<int> answers;
    std::u16string result;
  } cases[] = {
      {"yes_yes", {kFindYes, kFindYes}, u"aXa\r\nb aXa\r\nb"},
      {"no_then_yes", {kFindNo, kFindYes}, u"ab aXa\r\nb"},
      {"cancel", {kFindCancel}, u"ab ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StringPane pane(u"ab ab");
    Prompts p;
    p.answers = c.answers;
    FindReplace f;
    f.findText = u"b";
    // The replacement holds "b" again: it must not be found a second time.
    f.replaceText = u"Xa\nb";
    f.Replace(pane, p, 0, false);
    EXPECT_TRUE(pane.text == c.result);
    EXPECT_EQ(p.said.size(), c.answers.size());
  }
}

// The caret at 4 does not limit it: all three a become aa, and only the all-done prompt is made.
TEST(FindReplace, AllReplacesFromTheStartAndSaysSo) {
  StringPane pane(u"a.a.a");
  Prompts p;
  FindReplace f;
  f.findText = u"a";
  f.replaceText = u"aa";
  pane.Select(4, 0);
  f.Replace(pane, p, 0, true);
  EXPECT_EQ(pane.text, u"aa.aa.aa");
  EXPECT_EQ(p.said, std::vector<std::string>{"all"});
}

}  // namespace

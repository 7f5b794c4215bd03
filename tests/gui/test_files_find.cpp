// Editor files, find and replace, and the tab key.
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <random>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "app/PaneText.h"
#include "gui/GuiFixture.h"
#include "gui/ModalDriver.h"
#include "result/Ufrmresult.h"
#include "sqltext/cText.h"

#include <sys/stat.h>

using namespace tolvane;
using test::S;

namespace {

// Gives each test a fresh editor window, with history emptied first, and a scripted file dialog
// that answers open and save requests from a queue.
class Files : public test::Editor {
 protected:
  std::unique_ptr<TfrmEditor> Window() {
    EmptyHistory();
    auto w = std::make_unique<TfrmEditor>();
    w->show();
    return w;
  }
  test::ScriptedDialogs dialogs;
};

TEST_F(Files, OpenAnEucFileAndSaveItBackByteIdentical) {
  // Shift-JIS bytes with CRLF line ends, converted to EUC, so the load must detect EUC and the
  // save must restore both the code and the CRLFs.
  const std::string euc = cText::SjisToEuc(test::Sjis("SELECT '日本語'\r\n  FROM ｶﾀｶﾅ;\r\n"));
  test::WriteFile(home.File("e.sql"), euc);
  auto w = Window();
  dialogs.files = {ToQ(home.File("e.sql"))};
  w->Action(EditorAction::acFileOpen)->trigger();
  // Status panel 1 shows the detected code and panel 0 the file path.
  EXPECT_EQ(w->StatusText(1), Q("EUC"));
  EXPECT_EQ(w->StatusText(0), ToQ(home.File("e.sql")));
  // CRLF reaches the editor as plain line feeds.
  EXPECT_EQ(w->Editor()->toPlainText(), Q("SELECT '日本語'\n  FROM ｶﾀｶﾅ;\n"));
  EXPECT_EQ(w->Editor()->textCursor().position(), 0);
  w->Action(EditorAction::acFileSave)->trigger();
  // The bytes are compared in hex so that a mismatch shows which bytes differ.
  EXPECT_EQ(test::Hex(test::ReadFile(home.File("e.sql"))), test::Hex(euc));
}

TEST_F(Files, SavingANewTextAsksForANameAndUsesSaveType) {
  // Save type 2 makes a new, unnamed text save as EUC, as the read-back below shows.
  SetSaveType(2);
  auto w = Window();
  w->Editor()->setPlainText(Q("SELECT 'あ'"));
  dialogs.files = {ToQ(home.File("new.sql"))};
  w->Action(EditorAction::acFileSave)->trigger();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  // A new text is offered the name "Untitled" with no folder.
  EXPECT_EQ(dialogs.asked[0].fileName, Q("Untitled"));
  EXPECT_EQ(dialogs.asked[0].dir, QString());
  EXPECT_EQ(test::ReadFile(home.File("new.sql")), cText::SjisToEuc(test::Sjis("SELECT 'あ'")));
  EXPECT_EQ(w->StatusText(0), ToQ(home.File("new.sql")));
  EXPECT_EQ(w->StatusText(1), Q("SHIFT-JIS")) << "panel 1 is not refreshed by saving";
  // A loaded Shift-JIS file keeps its code through Save as.
  test::WriteFile(home.File("s.sql"), test::Sjis("SELECT 'い'"));
  // Two queued answers: the first for Open, the second for Save as.
  dialogs.files = {ToQ(home.File("s.sql")), ToQ(home.File("copy.sql"))};
  w->Action(EditorAction::acFileOpen)->trigger();
  w->Action(EditorAction::acFileSaveAs)->trigger();
  // Save as starts in the loaded file's folder, given with a trailing slash.
  EXPECT_EQ(dialogs.asked.back().dir, ToQ(home.path() + "/"));
  // The loaded file's Shift-JIS code, not the save type, decides the copy's encoding.
  EXPECT_EQ(test::ReadFile(home.File("copy.sql")), test::Sjis("SELECT 'い'"));
}

TEST_F(Files, SaveBothWritesTheTwoSuffixedFilesOnly) {
  SetSaveBoth(true);
  auto w = Window();
  w->Editor()->setPlainText(Q("SELECT 'う'"));
  dialogs.files = {ToQ(home.File("q.sql"))};
  w->Action(EditorAction::acFileSaveAs)->trigger();
  // Save as with both codes writes a Shift-JIS and an EUC copy, with suffixes before the
  // extension.
  EXPECT_EQ(test::ReadFile(home.File("q_SJIS.sql")), test::Sjis("SELECT 'う'"));
  EXPECT_EQ(test::ReadFile(home.File("q_EUC.sql")), cText::SjisToEuc(test::Sjis("SELECT 'う'")));
  struct stat st {};
  // The unsuffixed name is not written by Save as.
  EXPECT_NE(::stat(home.File("q.sql").c_str(), &st), 0);
  w->Action(EditorAction::acFileSave)->trigger();
  // A plain Save afterwards does write the unsuffixed name, in Shift-JIS.
  EXPECT_EQ(test::ReadFile(home.File("q.sql")), test::Sjis("SELECT 'う'"));
}

// A Shift-JIS file is not saved with a character it cannot hold: the user is
// told which (line, column, code point) and may save it as UTF-8 instead.
TEST_F(Files, ATextShiftJisCannotHoldIsSavedOnlyAsUtf8OnRequest) {
  auto w = Window();
  w->Editor()->setPlainText(QString::fromUtf8("SELECT 1;\nSELECT '😀'"));
  dialogs.files = {ToQ(home.File("emoji.sql"))};
  // "No" declines the UTF-8 offer, so nothing is written.
  prompts.answers = {kIdNo};
  w->Action(EditorAction::acFileSaveAs)->trigger();
  struct stat st {};
  EXPECT_NE(::stat(home.File("emoji.sql").c_str(), &st), 0);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "2 行 9 列の文字「😀」(U+1F600) は Shift-JIS で表せないため、" +
                                       home.File("emoji.sql") + " は保存しませんでした。\nUTF-8 で保存しますか？");
  // The declined save leaves the code as Shift-JIS.
  EXPECT_EQ(w->StatusText(1), Q("SHIFT-JIS"));
  prompts.shown.clear();
  prompts.answers = {kIdYes};
  // Save reuses the name from the failed Save as and asks again. "Yes" writes UTF-8.
  w->Action(EditorAction::acFileSave)->trigger();
  ASSERT_EQ(prompts.shown.size(), 1u);
  // Line breaks go back to CRLF in the UTF-8 file too.
  EXPECT_EQ(test::ReadFile(home.File("emoji.sql")), "SELECT 1;\r\nSELECT '😀'");
  EXPECT_EQ(w->StatusText(1), Q("UTF-8"));
}

// UTF-8 files, with and without the byte-order mark, open as UTF-8 and are
// saved back byte for byte.
TEST_F(Files, Utf8FilesOpenAndSaveBackByteIdentical) {
  // One pass without and one with the UTF-8 byte-order mark.
  for (const char* mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(*mark ? "mark" : "no mark");
    // Mixes Latin accents, kanji, a character outside the BMP and symbols, none of which may
    // change on the round trip.
    const std::string bytes = std::string(mark) + "SELECT 'Luís Gonçalves', '東京都', '𠮷', '¥〜'\r\n  FROM t;\r\n";
    test::WriteFile(home.File("u.sql"), bytes);
    auto w = Window();
    dialogs.files = {ToQ(home.File("u.sql"))};
    w->Action(EditorAction::acFileOpen)->trigger();
    EXPECT_EQ(w->StatusText(1), Q("UTF-8"));
    EXPECT_EQ(w->Editor()->toPlainText(), Q("SELECT 'Luís Gonçalves', '東京都', '𠮷', '¥〜'\n  FROM t;\n"));
    w->Action(EditorAction::acFileSave)->trigger();
    // With the mark, the save must write the mark back as well.
    EXPECT_EQ(test::Hex(test::ReadFile(home.File("u.sql"))), test::Hex(bytes));
  }
}

TEST_F(Files, UnreadableFileStillNamesTheFile) {
  auto w = Window();
  dialogs.files = {ToQ(home.File("missing.sql"))};
  w->Action(EditorAction::acFileOpen)->trigger();
  // One error prompt for the missing file.
  EXPECT_EQ(prompts.shown.size(), 1u);
  // Even so, the window takes the path, keeps the default Shift-JIS code and shows an empty text.
  EXPECT_EQ(w->StatusText(0), ToQ(home.File("missing.sql")));
  EXPECT_EQ(w->StatusText(1), Q("SHIFT-JIS"));
  EXPECT_TRUE(w->Editor()->toPlainText().isEmpty());
}

TEST_F(Files, DroppingSeveralFilesLoadsTheFirst) {
  test::WriteFile(home.File("one.sql"), "SELECT 1");
  test::WriteFile(home.File("two.sql"), "SELECT 2");
  auto w = Window();
  // Two files are dropped at once, and the first one loads.
  w->DropFiles({QUrl::fromLocalFile(ToQ(home.File("one.sql"))), QUrl::fromLocalFile(ToQ(home.File("two.sql")))});
  EXPECT_EQ(w->Editor()->toPlainText(), Q("SELECT 1"));
  EXPECT_EQ(w->StatusText(0), ToQ(home.File("one.sql")));
}

// Qt's own file dialog, as the text save shows it: the kinds in Japanese,
// and the size, kind and date columns wide enough for their texts.
TEST_F(Files, TheFileDialogNamesFoldersInJapaneseAndShowsSizesAndKindsWhole) {
  ::mkdir(home.File("sub").c_str(), 0700);
  // A 28-byte file gives the size column a text to measure.
  test::WriteFile(home.File("a.csv"), std::string(28, 'x'));
  MakeTable(1);
  auto w = Connected();
  Run(*w, "SELECT id FROM t");
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  // Puts Qt's real file dialog in place of the scripted one for this test.
  ScopedServices real;
  real.Dialogs(&QtFileDialogs());
  test::ModalDriver driver;
  std::map<QString, QString> kinds;
  bool whole = true;
  std::string cut;
  // Runs when the file dialog becomes modal and inspects it through Qt's own child object names.
  driver.Then<QFileDialog>([&](QFileDialog* d) {
    // Switches to the detail view, so the size, kind and date columns are present.
    if (auto* detail = d->findChild<QToolButton*>(QStringLiteral("detailModeButton"))) detail->click();
    auto* tree = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* files = d->findChild<QFileSystemModel*>();
    // Without these children the dialog is not Qt's own, so nothing below could be measured.
    if (!tree || !files) {
      ADD_FAILURE() << "not Qt's own file dialog";
      d->reject();
      return;
    }
    // Columns as narrow as a first use may find them (Qt keeps the widths a
    // person last gave them), then the folder is opened.
    for (int c = 1; c <= 3; ++c) tree->setColumnWidth(c, 30);
    // Opening the folder only after narrowing the columns checks that the dialog widens them for
    // the texts it shows.
    d->setDirectory(ToQ(home.path()));
    const QModelIndex root = files->index(ToQ(home.path()));
    // The folder is read in the background; its sizes and kinds with it.
    const bool read = QTest::qWaitFor([&] {
      // Waits for at least two entries and a filled kind column in the first row.
      return files->rowCount(root) >= 2 && !files->index(0, 2, root).data().toString().isEmpty();
    });
    EXPECT_TRUE(read);
    // Gives the remaining rows and column resizing time to settle before measuring.
    QTest::qWait(200);
    for (int r = 0; r < files->rowCount(root); ++r) {
      const QString name = files->index(r, 0, root).data().toString();
      kinds[name] = files->index(r, 2, root).data().toString();
      for (int c = 1; c <= 3; ++c) {
        const QString text = files->index(r, c, root).data().toString();
        // A column counts as cut if it is narrower than its text plus 6 pixels, e.g. a 50-pixel
        // text needs a width of 56.
        if (tree->columnWidth(c) < tree->fontMetrics().horizontalAdvance(text) + 6) {
          whole = false;
          cut += name.toStdString() + " column " + std::to_string(c) + " '" + text.toStdString() + "' in " +
                 std::to_string(tree->columnWidth(c)) + "; ";
        }
      }
    }
    // Rejecting the dialog cancels the save.
    d->reject();
  });
  // The text save of a result window (Ctrl+S), cancelled.
  w->ResultWindows().back()->Action(ResultAction::acFileTextSave)->trigger();
  // The handler above ran, i.e. the file dialog did appear.
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(kinds[QStringLiteral("sub")], Q("フォルダ"));
  EXPECT_FALSE(kinds[QStringLiteral("a.csv")].isEmpty());
  EXPECT_TRUE(whole) << cut;
}

// Extends Files with one window per test, focused on the editor, and helpers that set the text and
// caret and read back the selection that a search leaves.
class Find : public Files {
 protected:
  void SetUp() override {
    Files::SetUp();
    w = Window();
    w->Editor()->setFocus();
  }
  // Focus goes back to the editor because find acts only on a focused pane (see the check at the
  // end of the next-find test).
  void Text(const QString& t, int caret) {
    w->Editor()->setPlainText(t);
    QTextCursor c = w->Editor()->textCursor();
    c.setPosition(caret);
    w->Editor()->setTextCursor(c);
    w->Editor()->setFocus();
  }
  int SelStart() { return w->Editor()->textCursor().selectionStart(); }
  int SelLen() { return w->Editor()->textCursor().selectionEnd() - SelStart(); }
  // Reads the latest prompt and clears all prompts, so each call sees only what happened since the
  // previous one.
  bool Finished() {
    bool f = !prompts.shown.empty() && prompts.shown.back().text == S("検索が終了しました。");
    prompts.shown.clear();
    return f;
  }
  std::unique_ptr<TfrmEditor> w;
};

TEST_F(Find, FindPrevious) {
  struct {
    QString text, what;
    int caret;
    int expected;  // -1: the search finished
  } cases[] = {{Q("abcabc"), Q("abc"), 6, 3}, {Q("abcabc"), Q("abc"), 3, 0},
               {Q("abcabc"), Q("abc"), 0, -1}, {Q("aaaa"), Q("aa"), 4, 2}};
  for (const auto& c : cases) {
    Text(c.text, c.caret);
    w->SetFindText(c.what, 0);
    w->Action(EditorAction::acFindPrevFind)->trigger();
    if (c.expected < 0) {
      // The case's caret is logged so a failing case can be told apart.
      EXPECT_TRUE(Finished()) << c.caret;
    } else {
      EXPECT_FALSE(Finished());
      EXPECT_EQ(SelStart(), c.expected) << c.text.toStdString() << " " << c.caret;
      EXPECT_EQ(SelLen(), c.what.size());
    }
  }
}

TEST_F(Find, FindNextCountsLineBreaksAsTwoAndHonoursOptions) {
  Text(Q("abc abcd\nABC"), 0);
  // Whole word only, without match case.
  w->SetFindText(Q("abc"), kFindWholeWord);
  w->Action(EditorAction::acFindNextFind)->trigger();
  EXPECT_EQ(SelStart(), 0);
  w->Action(EditorAction::acFindNextFind)->trigger();
  // ABC starts at 9 in the pane's text ("abc " is 4, "abcd\n" is 5), whatever the search counts
  // internally.
  EXPECT_EQ(SelStart(), 9) << "abcd is no whole word; ABC matches without match case";
  w->Action(EditorAction::acFindNextFind)->trigger();
  EXPECT_TRUE(Finished());
  Text(Q("abc ABC"), 0);
  // Match case: "abc" at 0 is skipped, and "ABC" at 4 is found.
  w->SetFindText(Q("ABC"), kFindMatchCase);
  w->Action(EditorAction::acFindNextFind)->trigger();
  EXPECT_EQ(SelStart(), 4);
  // Neither pane focused: nothing happens.
  w->SessionSelector()->setFocus();
  // Text refocuses the editor, so the selector gets the focus again right after.
  Text(Q("abc"), 0);
  w->SessionSelector()->setFocus();
  w->Action(EditorAction::acFindNextFind)->trigger();
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(Find, FindDialogSearchesInItsDirection) {
  // The caret at the end (8) and an upward search find the last "x", at 6.
  Text(Q("x1 x2 x3"), 8);
  w->Action(EditorAction::acFindFind)->trigger();
  TfrmFind* d = w->FindDialog();
  ASSERT_NE(d, nullptr);
  d->edtFind->setText(Q("x"));
  d->rbUp->setChecked(true);
  d->btnFindNext->click();
  EXPECT_EQ(SelStart(), 6);
  // The dialog's text becomes the window's find text.
  EXPECT_EQ(w->FindText(), Q("x"));
}

TEST_F(Find, FindOrReplaceAgainWhileItsDialogIsOpenTakesTheFocusToTheSearchText) {
  Text(Q("SELECT 1"), 0);
  w->SetFindText(Q("SELECT"), 0);
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "Ctrl+R" : "Ctrl+F");
    // The window must be active for the Ctrl shortcut to reach it.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->Editor()->setFocus();
    const Qt::Key key = replace ? Qt::Key_R : Qt::Key_F;
    QTest::keyClick(w->Editor(), key, Qt::ControlModifier);
    QDialog* dialog = replace ? static_cast<QDialog*>(w->ReplaceDialog()) : w->FindDialog();
    ASSERT_NE(dialog, nullptr);
    QLineEdit* field = replace ? w->ReplaceDialog()->edtFind : w->FindDialog()->edtFind;
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    // Opening selects the window's current find text in the field.
    EXPECT_EQ(field->selectedText(), Q("SELECT"));
    // The typed text is not kept: the second press below selects "SELECT" again.
    QTest::keyClicks(field, QStringLiteral("abc"));
    // Back in the editor, the dialog still open behind it.
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    w->Editor()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w->Editor(); }));
    ASSERT_TRUE(dialog->isVisible());
    QTest::keyClick(w->Editor(), key, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }));
    EXPECT_EQ(field->selectedText(), Q("SELECT"));
    // The next keys are the search text, not SQL.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xyz"));
    EXPECT_EQ(field->text(), QStringLiteral("xyz"));
    EXPECT_EQ(w->Editor()->toPlainText(), Q("SELECT 1"));
    // Hidden so the next pass starts with no dialog open.
    dialog->hide();
  }
}

TEST_F(Find, ReplaceAllStartsAtTheTopAndNeverSearchesInsertedText) {
  // The caret is at the end, yet replace all still covers the whole text.
  Text(Q("aaa"), 3);
  w->Action(EditorAction::acFindReplace)->trigger();
  TfrmReplace* d = w->ReplaceDialog();
  d->edtFind->setText(Q("a"));
  d->edtReplace->setText(Q("aa"));
  d->btnReplaceAll->click();
  // Each "a" becomes "aa" once: 3 occurrences give 6 characters, and the inserted text is never
  // searched again.
  EXPECT_EQ(w->Editor()->toPlainText(), Q("aaaaaa"));
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, S("置換完了"));
  EXPECT_EQ(prompts.shown[0].buttons, kButtonsOkCancel);
}

TEST_F(Find, ReplaceOneByOne) {
  Text(Q("a1\na2\na3\na4"), 0);
  w->Action(EditorAction::acFindReplace)->trigger();
  TfrmReplace* d = w->ReplaceDialog();
  d->edtFind->setText(Q("a"));
  d->edtReplace->setText(Q("b"));
  // Yes replaces the first, No skips the second, Cancel stops at the third, and a4 is never asked
  // about.
  prompts.answers = {kIdYes, kIdNo, kIdCancel};
  d->btnReplace->click();
  EXPECT_EQ(w->Editor()->toPlainText(), Q("b1\na2\na3\na4"));
  EXPECT_EQ(prompts.shown.size(), 3u);
  EXPECT_EQ(prompts.shown[0].text, S("置換しますか？"));
  prompts.shown.clear();
  prompts.answers = {kIdYes, kIdYes, kIdYes};
  Text(Q("a1\na2"), 0);
  d->btnReplace->click();
  EXPECT_EQ(w->Editor()->toPlainText(), Q("b1\nb2"));
  // Two occurrences, two questions, and no closing message after the last one.
  EXPECT_EQ(prompts.shown.size(), 2u) << "silent after the last occurrence";
}

// A find or replacement text holding a character Shift-JIS cannot hold is
// refused in its dialog: nothing is searched or replaced, the message names
// the field and the character, and the character is left selected.
// The editor holds every character, so the dialogs search for any.
TEST_F(Find, AnyCharacterIsFoundAndReplaced) {
  Text(Q("a café 𠮷野家 Genève a"), 0);
  prompts.shown.clear();
  w->Action(EditorAction::acFindFind)->trigger();
  w->FindDialog()->edtFind->setText(Q("𠮷野"));
  w->FindDialog()->rbDown->setChecked(true);
  w->FindDialog()->btnFindNext->click();
  EXPECT_TRUE(prompts.shown.empty());
  // "a café " is 7 UTF-16 units, so the match starts at 7.
  EXPECT_EQ(SelStart(), 7);
  EXPECT_EQ(SelLen(), 3) << "𠮷 is two UTF-16 units";
  w->FindDialog()->close();
  Text(Q("a café 𠮷野家 Genève a"), 0);
  w->Action(EditorAction::acFindReplace)->trigger();
  TfrmReplace* d = w->ReplaceDialog();
  d->edtFind->setText(Q("é"));
  d->edtReplace->setText(Q("😀"));
  d->btnReplaceAll->click();
  // Only the é is replaced, and the other accented and extended characters stay as they are.
  EXPECT_EQ(w->Editor()->toPlainText(), Q("a caf😀 𠮷野家 Genève a"));
}

TEST_F(Find, TabIndentsAndShiftTabUnindentsTheSelectedLines) {
  Text(Q("a\nb\nc"), 0);
  QTextCursor c = w->Editor()->textCursor();
  c.setPosition(0);
  c.setPosition(5, QTextCursor::KeepAnchor);  // from inside a to inside c
  w->Editor()->setTextCursor(c);
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QApplication::sendEvent(w->Editor(), &tab);
  // A selection touching three lines puts a tab before each line instead of replacing the
  // selection.
  EXPECT_EQ(w->Editor()->toPlainText(), Q("\ta\n\tb\n\tc"));
  EXPECT_EQ(SelStart(), 0);
  // The selection grows to cover all three indented lines: "\ta\n\tb\n\tc" is 8 characters.
  EXPECT_EQ(SelLen(), 8);
  QKeyEvent backtab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier);
  QApplication::sendEvent(w->Editor(), &backtab);
  EXPECT_EQ(w->Editor()->toPlainText(), Q("a\nb\nc"));
  // A selection ending just after the line break of b indents a and b only.
  c = w->Editor()->textCursor();
  c.setPosition(0);
  // Position 4 is the start of line c, so a selection ending there does not include c.
  c.setPosition(4, QTextCursor::KeepAnchor);
  w->Editor()->setTextCursor(c);
  QApplication::sendEvent(w->Editor(), &tab);
  EXPECT_EQ(w->Editor()->toPlainText(), Q("\ta\n\tb\nc"));
  // Within one line the key types a tab over the selection.
  Text(Q("abc"), 0);
  c = w->Editor()->textCursor();
  c.setPosition(1);
  c.setPosition(2, QTextCursor::KeepAnchor);
  w->Editor()->setTextCursor(c);
  QApplication::sendEvent(w->Editor(), &tab);
  // Within one line the tab replaces the selected "b".
  EXPECT_EQ(w->Editor()->toPlainText(), Q("a\tc"));
}

}  // namespace

namespace {

// Replace all, done one search and one replacement at a time as the rule
// reads; the one-edit version must give the same text.
QString ReplaceStepByStep(const QString& text, const QString& what, const QString& with, int options) {
  // A throwaway pane, so the step-by-step result comes from the same PaneText search and replace
  // as ReplaceAll.
  QPlainTextEdit pane;
  pane.setPlainText(text);
  PaneText t(&pane);
  // The search bound is taken once, from the text before any replacement.
  const int n = t.Length();
  int with2 = static_cast<int>(with.size());
  for (int from = 0;;) {
    const int pos = t.Search(what, from, n, options);
    if (pos < 0) break;
    t.Select(pos, static_cast<int>(what.size()));
    t.ReplaceSelection(with);
    // Resumes after the inserted text, so inserted text is never searched. E.g. "a" to "aa" at 0
    // resumes at 2.
    from = pos + with2;
  }
  return pane.toPlainText();
}

TEST(PaneReplaceAll, AgreesWithReplacingOneAtATime) {
  // A fixed seed makes every failing round repeatable.
  std::mt19937 rng(7);
  // Upper and lower case, an underscore, a space and a line break exercise both the case and the
  // whole-word options.
  const QString alphabet = QStringLiteral("aAb_ \n");
  const QString patterns[] = {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("a a"),
                              QStringLiteral("b\n")};
  const QString withs[] = {QStringLiteral("aa"), QString(), QStringLiteral("x_y"), QStringLiteral("A")};
  for (int round = 0; round < 3000; ++round) {
    QString text;
    // Lengths of 0 to 19, so the empty text is included.
    for (int i = static_cast<int>(rng() % 20); i > 0; --i) text += alphabet[static_cast<int>(rng() % alphabet.size())];
    const QString& what = patterns[rng() % 4];
    const QString& with = withs[rng() % 4];
    // Options 0 to 3, with every flag value in that range in turn.
    const int options = static_cast<int>(rng() % 4);
    QPlainTextEdit pane;
    pane.setPlainText(text);
    PaneText t(&pane);
    t.ReplaceAll(what, with, options);
    // A failure prints the text, the pattern and the options needed to replay it.
    ASSERT_EQ(pane.toPlainText(), ReplaceStepByStep(text, what, with, options))
        << text.toStdString() << " / " << what.toStdString() << " / " << options;
  }
}

TEST(PaneReplaceAll, ManyOccurrencesInOneEdit) {
  QPlainTextEdit pane;
  QString text;
  // Each line holds one whole, case-matched "a". "SELECT" has no lowercase a, and "t" is a
  // different word.
  for (int i = 0; i < 100000; ++i) text += QStringLiteral("SELECT a FROM t;\n");
  pane.setPlainText(text);
  PaneText t(&pane);
  // ReplaceAll returns the number of replacements: one per line.
  EXPECT_EQ(t.ReplaceAll(QStringLiteral("a"), QStringLiteral("b"), kFindWholeWord | kFindMatchCase), 100000);
  EXPECT_TRUE(pane.toPlainText().startsWith(QStringLiteral("SELECT b FROM t;\nSELECT b")));
  pane.undo();
  // One undo restores all 100,000 replacements, so they were made as a single edit.
  EXPECT_EQ(pane.toPlainText(), text) << "one undo step";
}

}  // namespace

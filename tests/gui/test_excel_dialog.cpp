// The spreadsheet link dialog on a real result window, with a recording
// spreadsheet application: the menu command, the field states, the paste
// with the window hidden, Esc and closing, and a missing application.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "GuiFixture.h"
#include "excel/FakeSpreadsheet.h"
#include "excel/SpreadsheetFactory.h"
#include "excel/Ufrmexcellink.h"
#include "platform/ScopedOverride.h"
#include "result/Ufrmresult.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A fixture whose spreadsheet factory hands every link the dialog makes a copy of `app` that
// records its calls into `calls`. A test sets up `app` (files, failures, hooks) before opening the
// dialog and reads `calls` and `prompts` afterwards.
class ExcelDialog : public Editor {
 protected:
  // Expects exactly one result window from the query. It is shown because the paste test checks
  // that it is hidden during the paste and visible again after.
  TfrmResult& Result(TfrmEditor& w) {
    Run(w, "SELECT id, name FROM t ORDER BY id");
    EXPECT_EQ(w.ResultWindows().size(), 1u);
    TfrmResult& r = *w.ResultWindows()[0];
    r.show();
    return r;
  }
  // Runs the result window's command; `act` works the dialog while it is
  // shown modally. Returns whether a dialog was shown.
  bool OpenDialog(TfrmResult& r, std::function<void(TfrmExcel&)> act) {
    // Stays false when no link dialog becomes the active modal widget, as when the application
    // cannot be loaded.
    bool shown = false;
    // The trigger below blocks while the dialog runs modally, so the work is queued with a zero
    // timer and runs inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
      // Any other modal widget, or none, makes the queued work a no-op, and `shown` stays false.
      auto* d = qobject_cast<TfrmExcel*>(QApplication::activeModalWidget());
      if (!d) return;
      shown = true;
      act(*d);
      if (d->isVisible()) d->reject();  // never leave the test hanging
    });
    r.Action(ResultAction::acExcelExcel)->trigger();
    // Lets the zero timer fire even when no modal loop ran. The lambda holds `shown` and `act` by
    // reference, so it must not run after this function returns.
    QApplication::processEvents();
    return shown;
  }
  template <class W>
  static W* Find(TfrmExcel& d, const char* name) {
    W* w = d.findChild<W*>(QString::fromLatin1(name));
    // A missing widget is reported under its object name, so a renamed control points straight at
    // the name.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The dialog marks a field as usable by its white Base colour. The tests check that colour
  // together with the enabled state.
  static bool White(QWidget* w) { return w->palette().color(QPalette::Base) == QColor(Qt::white); }

  // Each link gets its own copy, made when the factory runs, so a test must set `files`, `onPut`
  // or `failOn` before it triggers the command.
  FakeSpreadsheet app;  // what every new application starts as
  // One log shared by every copy, in call order, across all the links of a test. A test clears it
  // itself between dialogs.
  std::vector<std::string> calls;
  // Answers file dialogs from `files` in order and records each request in `asked`.
  ScriptedDialogs dialogs;
  // Every link of the test gets a recording application.
  ScopedOverride<SpreadsheetFactory> factory_{SetSpreadsheetFactory, [this] {
    auto f = std::make_unique<FakeSpreadsheet>(app);
    // Every copy writes into the same fixture log, so a sheet-name lookup and the later paste show
    // up as one sequence.
    f->mirror = &calls;
    return f;
  }};
};

// Joins the calls with a trailing space after each, e.g. {"Start", "Release"} gives "Start Release
// ".
std::string Calls(const std::vector<std::string>& calls) {
  std::string s;
  for (const auto& c : calls) s += c + " ";
  return s;
}

TEST_F(ExcelDialog, FieldStatesFollowTheFileAndSheetChoices) {
  MakeTable(3);
  auto w = Connected();
  TfrmResult& r = Result(*w);
  ASSERT_TRUE(OpenDialog(r, [&](TfrmExcel& d) {
    EXPECT_EQ(d.windowTitle(), Q("ｴｸｾﾙ連携"));
    // The dialog opens at a fixed size.
    EXPECT_EQ(d.size(), QSize(419, 330));
    auto* src = Find<QLineEdit>(d, "edSrcFile");
    auto* dest = Find<QLineEdit>(d, "edDestFile");
    auto* srcSheet = Find<QComboBox>(d, "cbSrcSheet");
    auto* destSheet = Find<QLineEdit>(d, "edDestSheet");
    auto* sheets = Find<QWidget>(d, "grExcelSheet");
    EXPECT_TRUE(Find<QRadioButton>(d, "rdAll")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(d, "rdFile1")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(d, "ckTitle")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(d, "ckAutoEnd")->isChecked());
    // The option stays checked even though it is never shown, so it still affects the link.
    EXPECT_TRUE(Find<QCheckBox>(d, "ckAutoEnd")->isHidden());
    // With the new-file choice (rdFile1), the source file field is disabled and loses its white
    // base, and the sheet group is off.
    EXPECT_FALSE(src->isEnabled());
    EXPECT_FALSE(sheets->isEnabled());
    EXPECT_FALSE(White(src));

    // The existing-file choice enables only the source side. The destination field and its button
    // stay off, and the sheet list waits for a sheet choice.
    QTest::mouseClick(Find<QRadioButton>(d, "rdFile2"), Qt::LeftButton);
    EXPECT_TRUE(src->isEnabled());
    EXPECT_TRUE(White(src));
    EXPECT_FALSE(dest->isEnabled());
    EXPECT_FALSE(Find<QPushButton>(d, "btDestFile")->isEnabled());
    EXPECT_TRUE(sheets->isEnabled());
    EXPECT_FALSE(srcSheet->isEnabled());

    // rdSheet3 needs both a source sheet and a destination sheet name, while rdSheet2 needs only
    // the source sheet.
    QTest::mouseClick(Find<QRadioButton>(d, "rdSheet3"), Qt::LeftButton);
    EXPECT_TRUE(srcSheet->isEnabled());
    EXPECT_TRUE(destSheet->isEnabled());
    QTest::mouseClick(Find<QRadioButton>(d, "rdSheet2"), Qt::LeftButton);
    EXPECT_TRUE(srcSheet->isEnabled());
    EXPECT_FALSE(destSheet->isEnabled());
    EXPECT_FALSE(White(destSheet));

    // rdFile3 uses both a source file and a destination file, so both sides are enabled.
    QTest::mouseClick(Find<QRadioButton>(d, "rdFile3"), Qt::LeftButton);
    EXPECT_TRUE(dest->isEnabled());
    EXPECT_TRUE(Find<QPushButton>(d, "btSrcFile")->isEnabled());

    // Back to a new file: the sheet choice goes back to a new sheet.
    QTest::mouseClick(Find<QRadioButton>(d, "rdFile1"), Qt::LeftButton);
    EXPECT_TRUE(Find<QRadioButton>(d, "rdSheet1")->isChecked());
    EXPECT_FALSE(sheets->isEnabled());
    EXPECT_FALSE(dest->isEnabled());
  }));
}

TEST_F(ExcelDialog, PastesIntoAnExistingSheetWithTheResultWindowHiddenMeanwhile) {
  MakeTable(3);
  const std::string book = home.File("book.xls");
  WriteFile(book, "a workbook");
  // Sheet names the fake returns for this path. Index 1 is the one the paste picks.
  app.files[book] = {"S1", "売上"};
  auto w = Connected();
  TfrmResult& r = Result(*w);
  bool hiddenDuringPaste = false, okDisabledDuringPaste = false, progressShown = false;
  // Runs inside Put, while the paste is under way, and samples the window, modal and button states
  // at that moment.
  app.onPut = [&] {
    hiddenDuringPaste = !r.isVisible();
    // The paste's progress dialog is in front of the link dialog.
    QWidget* modal = QApplication::activeModalWidget();
    progressShown = modal && modal->objectName() == QStringLiteral("dlgProgress");
    // The progress dialog's parent is the link dialog, which is how the OK button is reached while
    // the paste runs.
    auto* d = qobject_cast<TfrmExcel*>(modal ? modal->parentWidget() : nullptr);
    okDisabledDuringPaste = d && !d->findChild<QPushButton*>(QStringLiteral("btOk"))->isEnabled();
  };
  int result = -1;
  ASSERT_TRUE(OpenDialog(r, [&](TfrmExcel& d) {
    // Records the dialog's result code, since the dialog closes itself on success.
    QObject::connect(&d, &QDialog::finished, [&](int code) { result = code; });
    QTest::mouseClick(Find<QRadioButton>(d, "rdFile2"), Qt::LeftButton);
    dialogs.files = {QString::fromStdString(book)};
    QTest::mouseClick(Find<QPushButton>(d, "btSrcFile"), Qt::LeftButton);
    auto* list = Find<QComboBox>(d, "cbSrcSheet");
    // Picking the file fills the list from SheetNames, with no sheet preselected (index -1).
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->itemText(1), Q("売上"));
    EXPECT_EQ(list->currentIndex(), -1);
    QTest::mouseClick(Find<QRadioButton>(d, "rdSheet2"), Qt::LeftButton);
    list->setCurrentIndex(1);
    // With the title row, 3 rows and 2 columns become the range A1:B4, i.e. 1 header row plus 3
    // data rows.
    Find<QCheckBox>(d, "ckTitle")->setChecked(true);
    QTest::mouseClick(Find<QPushButton>(d, "btOk"), Qt::LeftButton);
  }));
  EXPECT_EQ(result, QDialog::Accepted);
  // Only the row-count confirmation is shown, and it is answered with the default.
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, S("3件をｴｸｾﾙに貼り付けます。よろしいですか？"));
  // The file is opened once to read its sheets and once to paste. Alerts are off around the paste,
  // and the application is made visible and released without Quit, so it stays open with the data.
  EXPECT_EQ(Calls(calls),
            "Start Visible(0) Open(" + book +
                ") SheetNames CloseWorkbook Visible(0) "
                "Alerts(0) Open(" +
                book +
                ") Activate(売上) Clear(売上) "
                "Put(売上,A1:B4) Select(売上,A1) Alerts(1) ReleaseWorkbook Visible(1) Release ");
  EXPECT_TRUE(hiddenDuringPaste);
  EXPECT_TRUE(okDisabledDuringPaste);
  EXPECT_TRUE(progressShown);
  EXPECT_TRUE(r.isVisible());
}

TEST_F(ExcelDialog, AFailedPasteBringsTheWindowAndControlsBack) {
  MakeTable(2);
  auto w = Connected();
  TfrmResult& r = Result(*w);
  app.failOn = "Put";
  app.failDetail = "disk full";
  ASSERT_TRUE(OpenDialog(r, [&](TfrmExcel& d) {
    QTest::mouseClick(Find<QPushButton>(d, "btOk"), Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());  // stays open for another try
    EXPECT_TRUE(Find<QPushButton>(d, "btOk")->isEnabled());
    EXPECT_TRUE(Find<QWidget>(d, "grExcelFile")->isEnabled());
    EXPECT_TRUE(r.isVisible());
    QTest::mouseClick(Find<QPushButton>(d, "btCancel"), Qt::LeftButton);
  }));
  // The confirmation first, then the failure message, with the fake's detail on its own line.
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[1].text, S("ｴｸｾﾙ連携に失敗しました。") + "\ndisk full");
  EXPECT_EQ(calls.back(), "Release");
  EXPECT_EQ(calls[calls.size() - 2], "Quit");  // nothing pasted: Cancel quits
}

TEST_F(ExcelDialog, EscLeavesTheApplicationRunningTheTitleBarQuitsIt) {
  MakeTable(1);
  auto w = Connected();
  TfrmResult& r = Result(*w);
  ASSERT_TRUE(OpenDialog(r, [&](TfrmExcel& d) { QTest::keyClick(&d, Qt::Key_Escape); }));
  // Esc rejects the dialog and only releases the application, which keeps running hidden.
  EXPECT_EQ(Calls(calls), "Start Visible(0) Release ");
  calls.clear();
  ASSERT_TRUE(OpenDialog(r, [&](TfrmExcel& d) { d.close(); }));
  // Closing by the title bar quits the application before releasing it.
  EXPECT_EQ(Calls(calls), "Start Visible(0) Quit Release ");
}

TEST_F(ExcelDialog, TheDestinationFileIsCheckedAndAnExistingOneAskedAbout) {
  MakeTable(1);
  const std::string existing = home.File("old.xls");
  WriteFile(existing, "a workbook");
  auto w = Connected();
  TfrmResult& r = Result(*w);
  ASSERT_TRUE(OpenDialog(r, [&](TfrmExcel& d) {
    QTest::mouseClick(Find<QRadioButton>(d, "rdFile3"), Qt::LeftButton);
    auto* dest = Find<QLineEdit>(d, "edDestFile");
    // Cancel is the answer to the overwrite question for the existing file.
    prompts.answers = {kIdCancel};
    dialogs.files = {QString::fromStdString(existing)};
    QTest::mouseClick(Find<QPushButton>(d, "btDestFile"), Qt::LeftButton);
    EXPECT_TRUE(dest->text().isEmpty());  // declined: the name is not taken
    // This file does not exist, so there is no overwrite question. The second message names it,
    // and the field still takes the path.
    dialogs.files = {QString::fromStdString(home.File("new.xlsx"))};
    QTest::mouseClick(Find<QPushButton>(d, "btDestFile"), Qt::LeftButton);
    EXPECT_EQ(dest->text().toStdString(), home.File("new.xlsx"));
  }));
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[0].text,
            existing + S("は既に存在します。") + "\n" + S("上書きしますか？"));
  EXPECT_EQ(prompts.shown[1].text,
            S("指定されたﾌｧｲﾙはExcelﾌｧｲﾙではありません。(") + home.File("new.xlsx") + ")");
  ASSERT_FALSE(dialogs.asked.empty());
  EXPECT_TRUE(dialogs.asked[0].filter.contains(QStringLiteral("*.xls")));
  // The file dialog is offered an .xls filter and XLS as its default suffix.
  EXPECT_EQ(dialogs.asked[0].suffix, QStringLiteral("XLS"));
}

TEST_F(ExcelDialog, AMissingApplicationIsReportedAndNoDialogShows) {
  MakeTable(1);
  auto w = Connected();
  TfrmResult& r = Result(*w);
  // Puts back the real, module-loading factory over the fixture's recording one for this test
  // only.
  ScopedOverride loaded(SetSpreadsheetFactory, SpreadsheetFactory());  // the module, as installed
  ::setenv("TOLVANE_CALC_MODULE", "/nonexistent/libtolvane_calc.so", 1);
  // No dialog appears, and the queued lambda runs harmlessly during OpenDialog's own
  // processEvents.
  const bool shown = OpenDialog(r, [](TfrmExcel&) {});
  ::unsetenv("TOLVANE_CALC_MODULE");
  EXPECT_FALSE(shown);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, S("このﾌﾟﾛｸﾞﾗﾑの実行にはLibreOffice Calcが必要です。"));
  EXPECT_EQ(prompts.shown[0].caption, S("警告"));
}

}  // namespace

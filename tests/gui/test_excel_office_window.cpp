// The spreadsheet link's long paste in the real dialog against LibreOffice
// Calc itself, headless (label office): 100,000 rows x 4 columns go in pieces
// with a progress dialog, and a real Esc key on that dialog stops the paste
// between two pieces, leaving the rows pasted so far in the sheet.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>

#include "CalcSpreadsheet.h"
#include "data/cAdo.h"
#include "excel/SpreadsheetFactory.h"
#include "excel/Ufrmexcellink.h"
#include "gui/GuiFixture.h"
#include "result/Ufrmresult.h"

using namespace tolvane;
using Clock = std::chrono::steady_clock;

namespace {

// The test's own office, handed to the dialog; the workbook is kept (not let
// go of) so that the test can read the sheet afterwards.
class Kept : public ISpreadsheet {
 public:
  explicit Kept(CalcSpreadsheet& calc) : c_(calc) {}
  void Start(const SpreadsheetStart& o) override { c_.Start(o); }
  void SetVisible(bool v) override { c_.SetVisible(v); }
  void SetDisplayAlerts(bool on) override { c_.SetDisplayAlerts(on); }
  void AddWorkbook() override { c_.AddWorkbook(); }
  void OpenWorkbook(const std::string& p) override { c_.OpenWorkbook(p); }
  void SaveCopyAs(const std::string& p) override { c_.SaveCopyAs(p); }
  void CloseWorkbook() override { c_.CloseWorkbook(); }
  void ReleaseWorkbook() override {}
  std::vector<std::string> SheetNames() override { return c_.SheetNames(); }
  std::string ActiveSheetName() override { return c_.ActiveSheetName(); }
  std::string AddSheet() override { return c_.AddSheet(); }
  void DeleteSheet(const std::string& n) override { c_.DeleteSheet(n); }
  void RenameSheet(const std::string& n, const std::string& m) override { c_.RenameSheet(n, m); }
  void ActivateSheet(const std::string& n) override { c_.ActivateSheet(n); }
  void ClearSheet(const std::string& n) override { c_.ClearSheet(n); }
  void PutValues(const std::string& s, const std::string& a, const SheetTable& v) override {
    c_.PutValues(s, a, v);
  }
  void SelectRange(const std::string& s, const std::string& a) override { c_.SelectRange(s, a); }
  void Quit() override {}
  void Release() override {}

 private:
  CalcSpreadsheet& c_;
};

class ExcelOffice : public test::Editor {
 protected:
  void TearDown() override {
    SetSpreadsheetFactory(nullptr);
    calc.Terminate();
    Editor::TearDown();
  }
  CalcSpreadsheet calc;
};

TEST_F(ExcelOffice, TheHundredThousandRowPasteShowsItsProgressAndStopsOnEsc) {
  const int rows = 100000;
  {
    cAdo ado(Db());
    ASSERT_TRUE(ado.Connect());
    int n = 0;
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE p (id INTEGER, name TEXT, amount REAL, code TEXT)", n));
    ASSERT_TRUE(ado.ExecuteCommand(
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
            std::to_string(rows) + ") INSERT INTO p SELECT i, '名前' || i, i * 0.5, '00' || i FROM s",
        n));
  }
  auto w = Connected();
  Run(*w, "SELECT * FROM p ORDER BY id");
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  TfrmResult& r = *w->ResultWindows()[0];
  r.show();
  SetSpreadsheetFactory([this] { return std::make_unique<Kept>(calc); });

  // Esc once the dialog shows rows pasted; the time from the key to the end
  // of the paste.
  QPointer<TfrmExcel> dialog;
  QString shownText;
  uint64_t doneAtEsc = 0;
  Clock::time_point escAt{}, endAt{};
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (escAt != Clock::time_point{} || !dialog) return;
    auto* progress = dialog->findChild<QDialog*>(QStringLiteral("dlgProgress"));
    if (!progress || !progress->isVisible()) return;
    if (dialog->Link().Progress().Done() < 1000) return;
    shownText = progress->findChild<QLabel*>(QStringLiteral("lblProgress"))->text();
    doneAtEsc = dialog->Link().Progress().Done();
    escAt = Clock::now();
    QTest::keyClick(progress, Qt::Key_Escape);
  });
  watch.start(20);
  // The dialog shows once the office has started (events run meanwhile).
  int result = -1;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* shown = qobject_cast<TfrmExcel*>(QApplication::activeModalWidget());
    if (dialog || !shown) return;
    dialog = shown;
    driver.stop();
    QObject::connect(shown, &QDialog::finished, [&](int code) {
      result = code;
      endAt = Clock::now();
    });
    QTest::mouseClick(shown->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
    if (dialog && dialog->isVisible()) dialog->reject();  // never leave the test hanging
  });
  driver.start(50);
  r.Action(ResultAction::acExcelExcel)->trigger();
  watch.stop();
  driver.stop();

  ASSERT_NE(escAt, Clock::time_point{}) << "no progress seen";
  EXPECT_EQ(result, QDialog::Accepted);
  const double stopSeconds = std::chrono::duration<double>(endAt - escAt).count();
  std::printf("Esc at %llu of %d rows (%s); the paste stopped %.3f s after Esc\n",
              static_cast<unsigned long long>(doneAtEsc), rows, shownText.toUtf8().constData(),
              stopSeconds);
  EXPECT_TRUE(shownText.startsWith(Q("ｴｸｾﾙに貼り付け中 "))) << shownText.toStdString();
  EXPECT_TRUE(shownText.endsWith(Q(" / 100,000 行"))) << shownText.toStdString();
  EXPECT_LT(stopSeconds, 1.0);
  // The rows pasted so far are in the sheet, and nothing after them.
  const std::string sheet = calc.ActiveSheetName();
  const SheetTable all = calc.ReadValues(sheet, "A1:D" + std::to_string(rows));
  size_t filled = 0;
  while (filled < all.size() && (all[filled][0].isNumber || !all[filled][0].text.empty())) ++filled;
  EXPECT_GE(filled, doneAtEsc);
  EXPECT_LT(filled, static_cast<size_t>(rows));
  ASSERT_GT(filled, 0u);
  EXPECT_EQ(all[filled - 1][0].number, static_cast<double>(filled));
  EXPECT_EQ(all[filled - 1][3].text, "00" + std::to_string(filled));
  for (size_t i = filled; i < all.size(); ++i) ASSERT_TRUE(all[i][0].text.empty() && !all[i][0].isNumber) << i;
}

}  // namespace

// The result window's tools in the real window: copy, copy with field
// names, masking, text save, the program-code page and the difference
// dialog. Prompts, file dialogs and the clipboard are answered or read
// through their seams.
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "data/cAdo.h"
#include "platform/Clipboard.h"
#include "result/GridView.h"
#include "run/SqlRunner.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultdif.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cText.h"
#include "gui/GuiFixture.h"

using namespace tolvane;
using test::S;

namespace {

class ResultTools : public test::Editor {
 protected:
  // Table m: five rows of mixed single-byte, double-byte and katakana texts.
  void MakeMixed() {
    cAdo ado(Db());
    ASSERT_TRUE(ado.Connect());
    int n = 0;
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE m (id INTEGER, a TEXT, b TEXT)", n));
    ASSERT_TRUE(ado.ExecuteCommand(
        "INSERT INTO m VALUES (1, 'abc', '" + S("漢字") + "'), (2, '" + S("ｱｲ") + "', '" + S("Aあｱ1") +
            "'), (3, 'x', NULL), (4, 'p,q', 'say \"hi\"'), (5, 'r' || char(13, 10) || 's', 't' || char(9) || 'u')",
        n));
  }
  TfrmResult& RunOne(TfrmEditor& w, const std::string& sql) {
    const size_t before = w.ResultWindows().size();
    Run(w, sql);
    auto all = w.ResultWindows();
    EXPECT_EQ(all.size(), before + 1);
    TfrmResult& r = *all.back();
    r.show();
    QApplication::setActiveWindow(&r);
    return r;
  }
  // Drags over the grid from (row, col) to (rowSel, colSel), data cells only.
  static void Drag(TfrmResult& r, int row, int col, int rowSel, int colSel) {
    GridView* grid = r.VSFlexGrid1();
    grid->setFocus();
    auto* m = grid->model();
    auto* sm = grid->selectionModel();
    sm->setCurrentIndex(m->index(row - 1, col - 1), QItemSelectionModel::ClearAndSelect);
    sm->select(QItemSelection(m->index(std::min(row, rowSel) - 1, std::min(col, colSel) - 1),
                              m->index(std::max(row, rowSel) - 1, std::max(col, colSel) - 1)),
               QItemSelectionModel::ClearAndSelect);
    sm->setCurrentIndex(m->index(rowSel - 1, colSel - 1), QItemSelectionModel::NoUpdate);
  }
  static QPlainTextEdit* Page(TfrmResult& r, const char* name) {
    return r.findChild<QPlainTextEdit*>(QString::fromLatin1(name));
  }
  test::ScriptedDialogs dialogs;
};

TEST_F(ResultTools, CopyAndCopyWithFieldNamesFromTheGrid) {
  MakeTable(8);
  auto w = Connected();
  TfrmResult& r = RunOne(*w, "SELECT id, name, id * 2 AS twice FROM t ORDER BY id");
  // Columns 2 to 3, rows 5 to 7, dragged from the bottom right.
  Drag(r, 7, 3, 5, 2);
  Clipboard().SetText("unchanged");
  QTest::keyClick(r.VSFlexGrid1(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(Clipboard().GetText(), "name\ttwice\r" + S("名前5") + "\t10\r\t12\r" + S("名前7") + "\t14");
  // The selection looks as it did.
  GridStore& g = r.Grid();
  EXPECT_EQ(g.Row(), 7);
  EXPECT_EQ(g.Col(), 3);
  EXPECT_EQ(g.RowSel(), 5);
  EXPECT_EQ(g.ColSel(), 2);
  EXPECT_EQ(r.VSFlexGrid1()->selectionModel()->selectedIndexes().size(), 6);
  r.Action("acEditCopy")->trigger();
  EXPECT_EQ(Clipboard().GetText(), S("名前5") + "\t10\r\t12\r" + S("名前7") + "\t14");
}

TEST_F(ResultTools, SqlPagesCopyTheirSelectedTextAndTheMemoNothing) {
  MakeTable(1);
  auto w = Connected();
  TfrmResult& r = RunOne(*w, "SELECT id\r\nFROM t");
  r.Pages()->setCurrentIndex(1);
  QPlainTextEdit* sql = Page(r, "redSql");
  sql->setFocus();
  sql->selectAll();
  Clipboard().SetText("unchanged");
  r.Action("acEditCopyWithField")->trigger();
  EXPECT_EQ(Clipboard().GetText(), "SELECT id\nFROM t");
  r.Pages()->setCurrentIndex(2);
  QPlainTextEdit* code = Page(r, "redSqlCode");
  code->setFocus();
  QTextCursor c = code->textCursor();
  c.setPosition(2);  // after the operator's two spaces
  c.setPosition(8, QTextCursor::KeepAnchor);
  code->setTextCursor(c);
  r.Action("acEditCopy")->trigger();
  EXPECT_EQ(Clipboard().GetText(), "SELECT");
  // The memo has the focus: neither command copies anything.
  r.Pages()->setCurrentIndex(3);
  QPlainTextEdit* memo = Page(r, "redMemo");
  memo->setFocus();
  memo->selectAll();
  Clipboard().SetText("unchanged");
  r.Action("acEditCopy")->trigger();
  r.Action("acEditCopyWithField")->trigger();
  EXPECT_EQ(Clipboard().GetText(), "unchanged");
}

TEST_F(ResultTools, MaskingMixedTextsWithTheConfiguredMasks) {
  MakeMixed();
  auto w = Connected();
  SetCensoredWords1("#");
  SetCensoredWords2(S("■"));
  SetDispNull(true);
  TfrmResult& r = RunOne(*w, "SELECT a, b FROM m ORDER BY id");
  Drag(r, 3, 2, 1, 1);  // from the bottom right up to the top left
  QTest::keyClick(r.VSFlexGrid1(), Qt::Key_W, Qt::ControlModifier);
  GridStore& g = r.Grid();
  EXPECT_EQ(g.TextAt(1, 1), "###");
  EXPECT_EQ(g.TextAt(1, 2), S("■■"));
  EXPECT_EQ(g.TextAt(2, 1), S("■"));  // two katakana bytes: one pair
  EXPECT_EQ(g.TextAt(2, 2), "#" + S("■■"));
  EXPECT_EQ(g.TextAt(3, 2), "######");  // the shown <NULL>
  EXPECT_EQ(g.TextAt(4, 1), "p,q");     // outside the block
  EXPECT_EQ(g.TextAt(0, 1), "a");
  // The current cell is the one the drag started from, alone selected.
  EXPECT_EQ(g.Row(), 3);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.RowSel(), 3);
  EXPECT_EQ(g.ColSel(), 2);
  // The view shows the masked texts.
  EXPECT_EQ(r.VSFlexGrid1()->model()->index(0, 0).data().toString(), QStringLiteral("###"));
  // Cells stay editable afterwards.
  EXPECT_TRUE(r.VSFlexGrid1()->model()->flags(r.VSFlexGrid1()->model()->index(0, 0)) & Qt::ItemIsEditable);
}

TEST_F(ResultTools, TextSaveCleanDirtyCancelAndFailure) {
  MakeMixed();
  auto w = Connected();
  TfrmResult& clean = RunOne(*w, "SELECT id, a FROM m WHERE id <= 2 ORDER BY id");
  dialogs.files = {std::nullopt, QString::fromStdString(home.File("clean.csv"))};
  clean.Action("acFileTextSave")->trigger();  // cancelled: nothing written
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].suffix, QStringLiteral("csv"));
  EXPECT_EQ(dialogs.asked[0].filter, Q("ｶﾝﾏ区切り CSV形式 (*.csv)"));
  QTest::keyClick(clean.VSFlexGrid1(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(test::ReadFile(home.File("clean.csv")), "id,a\r1,abc\r2," + test::Sjis("ｱｲ"));

  // Values with a comma, a quote, CR LF and a TAB are quoted; EUC-JP by the setting.
  SetSaveType(2);
  TfrmResult& dirty = RunOne(*w, "SELECT a, b FROM m WHERE id >= 4 ORDER BY id");
  dialogs.files = {QString::fromStdString(home.File("dirty.csv"))};
  dirty.Action("acFileTextSave")->trigger();
  EXPECT_EQ(test::ReadFile(home.File("dirty.csv")),
            "a,b\r\"p,q\",\"say \"\"hi\"\"\"\r\"r\r\ns\",\"t\tu\"");

  // The file cannot be made: the writer's message, nothing else.
  dialogs.files = {QString::fromStdString(home.File("no/such/dir.csv"))};
  prompts.shown.clear();
  dirty.Action("acFileTextSave")->trigger();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.shown[0].text.find("dir.csv"), std::string::npos);
}

TEST_F(ResultTools, TextSaveOfAnEmptyResultWritesTheFieldNames) {
  MakeTable(1);
  auto w = Connected();
  TfrmResult& r = RunOne(*w, "SELECT id, name FROM t WHERE id > 9");
  dialogs.files = {QString::fromStdString(home.File("e.csv"))};
  r.Action("acFileTextSave")->trigger();
  EXPECT_EQ(test::ReadFile(home.File("e.csv")), "id,name");
}

TEST_F(ResultTools, SqlCodePageFollowsTheSettings) {
  MakeTable(1);
  auto w = Connected();
  SetVariable("sql");
  SetMerge("&");
  SetSiege("\"");
  SetCloseSpace(true);
  TfrmResult& r = RunOne(*w, "SELECT id,\r\n\r\n   name\r\nFROM t");
  EXPECT_EQ(Page(r, "redSqlCode")->toPlainText(),
            QStringLiteral("sql = sql & \"SELECT id, \"\nsql = sql & \"name \"\nsql = sql & \"FROM t \""));
  EXPECT_EQ(r.Pages()->tabText(2), Q("SQLｺｰﾄﾞ"));
  // No variable: each line starts with a space and the operator.
  SetVariable("");
  SetCloseSpace(false);
  SetPeriod(";");
  TfrmResult& r2 = RunOne(*w, "SELECT 1 AS one");
  EXPECT_EQ(Page(r2, "redSqlCode")->toPlainText(), QStringLiteral(" & \"SELECT 1 AS one\";"));
}

TEST_F(ResultTools, DifferenceOfTwoResultsOfOtherSizesAndColumnNames) {
  MakeTable(5);
  auto w = Connected();
  TfrmResult& a = RunOne(*w, "SELECT id, name FROM t ORDER BY id");
  // The second result is made in a later second, so the two differ in time.
  QTRY_VERIFY_WITH_TIMEOUT(SqlRunner::DateTimeText() != a.DateTimeText(), 2000);
  TfrmResult& b = RunOne(*w, "SELECT id, CASE WHEN id = 2 THEN 'changed' ELSE name END AS label FROM t "
                             "WHERE id <= 3 ORDER BY id");
  ASSERT_EQ(b.Grid().Rows(), 4);
  a.Grid().Select(1, 1, 1, 1);
  std::vector<std::string> listed;
  std::vector<bool> green;
  services.RunModal(test::Driving<TfrmResultDif>([&](TfrmResultDif& d) {
    TfrmResultDif* dif = &d;
    EXPECT_EQ(d.windowTitle(), Q("差分検索"));
    GridStore& list = dif->vfgResult->Store();
    for (int k = 1; k < list.Rows(); ++k) {
      listed.push_back(list.TextAt(k, 0) + "|" + list.TextAt(k, 2));
      green.push_back(list.FormatAt(k, 1).hasBackColor && list.FormatAt(k, 1).backColor == 0x00AA00 &&
                      list.FormatAt(k, 2).backColor == 0x00AA00);
    }
    // Double-click the second entry.
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    QRect cell = dif->vfgResult->visualRect(dif->vfgResult->model()->index(1, 1));
    QTest::mouseClick(dif->vfgResult->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(dif->vfgResult->viewport(), Qt::LeftButton, {}, cell.center());
    return d.result();
  }));
  QApplication::setActiveWindow(&a);
  a.VSFlexGrid1()->setFocus();
  QTest::keyClick(a.VSFlexGrid1(), Qt::Key_D, Qt::ControlModifier);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], "1|SELECT id, name FROM t ORDER BY id\r\n");
  EXPECT_EQ(listed[1].substr(0, 2), "2|");
  // The owner's entry is green, the other's not.
  EXPECT_TRUE(green[0]);
  EXPECT_FALSE(green[1]);

  for (TfrmResult* r : {&a, &b}) {
    GridStore& g = r->Grid();
    EXPECT_TRUE(g.IsMarked(0, 2)) << "the renamed column";
    EXPECT_TRUE(g.IsMarked(0, 0));
    EXPECT_FALSE(g.IsMarked(0, 1));
    EXPECT_TRUE(g.IsMarked(2, 2));
    EXPECT_TRUE(g.IsMarked(2, 0));
    EXPECT_FALSE(g.IsMarked(2, 1));
    EXPECT_FALSE(g.IsMarked(1, 0));
    EXPECT_FALSE(g.IsMarked(3, 2));
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.Col(), 2);
    // Shown in red: the cell, its row number and the field name.
    GridView* v = r->VSFlexGrid1();
    EXPECT_EQ(v->model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(v->model()->headerData(1, Qt::Vertical, Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_EQ(v->model()->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
              QColor(255, 0, 0));
  }
  // The rows only the larger result has stay unmarked.
  EXPECT_FALSE(a.Grid().IsMarked(4, 0));
  EXPECT_FALSE(a.Grid().IsMarked(5, 2));
}

TEST_F(ResultTools, DifferenceWithItsOwnEntryMarksNothing) {
  MakeTable(2);
  auto w = Connected();
  TfrmResult& a = RunOne(*w, "SELECT id, name FROM t ORDER BY id");
  services.RunModal(test::Driving<TfrmResultDif>([&](TfrmResultDif& d) {
    d.vfgResult->Store().Select(1, 1, 1, 1);
    d.vfgResultDblClick();
    return d.result();
  }));
  a.Action("acEditDif")->trigger();
  for (int r = 0; r < a.Grid().Rows(); ++r)
    for (int c = 0; c < a.Grid().Cols(); ++c) EXPECT_FALSE(a.Grid().IsMarked(r, c)) << r << "," << c;
  EXPECT_EQ(a.Grid().Row(), 2);
  EXPECT_EQ(a.Grid().Col(), 2);
}

}  // namespace

// A copy or a save of many rows runs with its progress in the status bar; an
// Esc pressed meanwhile stops it: nothing reaches the clipboard, the old file
// stays, and the window takes commands again afterwards.
TEST_F(ResultTools, LongCopyAndSaveShowTheirProgressAndStopOnEsc) {
  MakeTable(200000);
  auto w = Connected();
  TfrmResult& r = RunOne(*w, "SELECT id, name FROM t");
  r.VSFlexGrid1()->setFocus();
  r.Grid().Select(1, 1, 200000, 2);
  const std::string file = home.File("old.csv");
  test::WriteFile(file, "old");
  struct {
    const char* task;
    std::function<void()> start;
  } cases[] = {
      {"ｺﾋﾟｰ中 0 / 200,000 行", [&] { QTest::keyClick(r.VSFlexGrid1(), Qt::Key_C, Qt::ControlModifier); }},
      {"保存中 0 / 200,001 行", [&] {
         dialogs.files = {QString::fromStdString(file)};
         QTest::keyClick(r.VSFlexGrid1(), Qt::Key_S, Qt::ControlModifier);
       }},
  };
  for (const auto& c : cases) {
    Clipboard().SetText("unchanged");
    // Waiting in the queue as the task begins: a look at the status bar,
    // then Esc.
    QString shown;
    QMetaObject::invokeMethod(
        &r,
        [&] {
          auto* label = r.findChild<QLabel*>(QStringLiteral("lblProgress"));
          shown = label ? label->text() : QStringLiteral("no progress shown");
        },
        Qt::QueuedConnection);
    QCoreApplication::postEvent(r.VSFlexGrid1(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    c.start();
    EXPECT_EQ(shown, Q(c.task));
    EXPECT_EQ(Clipboard().GetText(), "unchanged");
    EXPECT_EQ(test::ReadFile(file), "old");
    EXPECT_EQ(r.findChild<QLabel*>(QStringLiteral("lblProgress")), nullptr);  // gone
  }
  // Without Esc both finish.
  r.Grid().Select(1, 1, 200000, 2);
  QTest::keyClick(r.VSFlexGrid1(), Qt::Key_C, Qt::ControlModifier);
  const std::string copied = Clipboard().GetText();
  EXPECT_EQ(copied.substr(0, 12), "1\t" + S("名前1") + "\r2\t");
  EXPECT_EQ(copied.substr(copied.size() - 8), "\r200000\t");
  dialogs.files = {QString::fromStdString(file)};
  r.Action("acFileTextSave")->trigger();
  EXPECT_EQ(test::ReadFile(file).substr(0, 8), "id,name\r");
}

// The result window's tools in the real window: copy, copy with field
// names, masking, text save, the program-code page and the difference
// dialog. Prompts, file dialogs and the clipboard are answered or read
// through their seams.
#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "data/cAdo.h"
#include "platform/Clipboard.h"
#include "result/GridView.h"
#include "run/SqlRunner.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultdif.h"
#include "result/Ufrmresultsearch.h"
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
  r.Action(ResultAction::acEditCopy)->trigger();
  EXPECT_EQ(Clipboard().GetText(), S("名前5") + "\t10\r\t12\r" + S("名前7") + "\t14");
}

// The whole grid as the clipboard gets it: rows 1..n of id, name, twice
// (the name empty on even rows), cells by TAB, rows by CR.
std::string AllRows(int first, int last, bool twice = true) {
  std::string out;
  for (int i = first; i <= last; ++i) {
    if (i > first) out += '\r';
    out += std::to_string(i) + '\t' + (i % 2 ? S("名前") + std::to_string(i) : std::string());
    if (twice) out += '\t' + std::to_string(i * 2);
  }
  return out;
}

void ClickCell(GridView* grid, int row, int col) {
  const QModelIndex i = grid->model()->index(row - 1, col - 1);
  grid->scrollTo(i);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
}

TEST_F(ResultTools, SelectAllThenCopyCopyWithFieldNamesOrMaskCoversTheWholeGrid) {
  MakeTable(300);
  auto w = Connected();
  enum Command { kCopy, kCopyWithNames, kMask };
  enum How { kCtrlA, kCorner };
  struct Case {
    int row, col;
    How how;
    Command command;
  } cases[] = {
      {3, 2, kCtrlA, kCopy},          {250, 3, kCtrlA, kCopy},     {3, 2, kCorner, kCopyWithNames},
      {120, 1, kCtrlA, kCopyWithNames}, {3, 2, kCtrlA, kMask},   {300, 3, kCorner, kMask},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("cell " + std::to_string(c.row) + "," + std::to_string(c.col) + " command " +
                 std::to_string(c.command) + (c.how == kCtrlA ? " Ctrl+A" : " corner"));
    TfrmResult& r = RunOne(*w, "SELECT id, name, id * 2 AS twice FROM t ORDER BY id");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
    GridView* grid = r.VSFlexGrid1();
    ClickCell(grid, c.row, c.col);
    ASSERT_EQ(grid->currentIndex(), grid->model()->index(c.row - 1, c.col - 1));
    if (c.how == kCtrlA) {
      QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    } else {
      auto* corner = grid->findChild<QAbstractButton*>();
      ASSERT_NE(corner, nullptr);
      QTest::mouseClick(corner, Qt::LeftButton);
    }
    const int top = grid->rowAt(0);
    Clipboard().SetText("unchanged");
    switch (c.command) {
      case kCopy:
        QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(Clipboard().GetText(), AllRows(1, 300));
        break;
      case kCopyWithNames:
        QTest::keyClick(grid, Qt::Key_O, Qt::ControlModifier);
        EXPECT_EQ(Clipboard().GetText(), "id\tname\ttwice\r" + AllRows(1, 300));
        break;
      case kMask: {
        QTest::keyClick(grid, Qt::Key_W, Qt::ControlModifier);
        GridStore& g = r.Grid();
        int unmasked = 0;
        for (int row = 1; row < g.Rows(); ++row)
          for (int col = 1; col < g.Cols(); ++col)
            if (g.TextAt(row, col).find_first_not_of(S("*※")) != std::string::npos) ++unmasked;
        EXPECT_EQ(unmasked, 0);
        EXPECT_EQ(g.TextAt(299, 3), "***");
        EXPECT_EQ(g.TextAt(0, 2), "name");  // the field names stay
        break;
      }
    }
    if (c.command != kMask) {
      // The whole grid stays highlighted, the current cell and the scroll
      // position where they were.
      const QItemSelection sel = grid->selectionModel()->selection();
      ASSERT_EQ(sel.size(), 1);
      EXPECT_EQ(sel[0].top(), 0);
      EXPECT_EQ(sel[0].left(), 0);
      EXPECT_EQ(sel[0].bottom(), 299);
      EXPECT_EQ(sel[0].right(), 2);
      EXPECT_EQ(grid->currentIndex(), grid->model()->index(c.row - 1, c.col - 1));
      EXPECT_EQ(grid->rowAt(0), top);
      // Copying again copies the same.
      Clipboard().SetText("unchanged");
      QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
      EXPECT_EQ(Clipboard().GetText(), AllRows(1, 300));
    }
  }
}

TEST_F(ResultTools, AHeaderClickSelectsTheWholeColumnOrRow) {
  MakeTable(200);
  auto w = Connected();
  TfrmResult& r = RunOne(*w, "SELECT id, name FROM t ORDER BY id");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
  GridView* grid = r.VSFlexGrid1();
  grid->scrollTo(grid->model()->index(150, 0));  // the column's first rows out of view
  QHeaderView* columns = grid->horizontalHeader();
  QTest::mouseClick(columns->viewport(), Qt::LeftButton, {},
                    QPoint(columns->sectionViewportPosition(0) + columns->sectionSize(0) / 2, columns->height() / 2));
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  std::string ids;
  for (int i = 1; i <= 200; ++i) ids += (i > 1 ? "\r" : "") + std::to_string(i);
  EXPECT_EQ(Clipboard().GetText(), ids);
  // A whole row, clicked on its number.
  QHeaderView* rows = grid->verticalHeader();
  const int row = rows->logicalIndexAt(rows->height() / 2);
  ASSERT_GT(row, 100);
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                    QPoint(rows->width() / 2, rows->sectionViewportPosition(row) + rows->sectionSize(row) / 2));
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard().GetText(), AllRows(row + 1, row + 1, false));
}

TEST_F(ResultTools, ShiftWithAMovingKeyStretchesTheSelectionFromItsFixedCorner) {
  MakeTable(300);
  auto w = Connected();
  TfrmResult& r = RunOne(*w, "SELECT id, name, id * 2 AS twice FROM t ORDER BY id");
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r));
  GridView* grid = r.VSFlexGrid1();
  GridStore& g = r.Grid();
  struct Step {
    int key;
    Qt::KeyboardModifiers mods;
    int row, col, rowSel, colSel;  // the store's selection afterwards
  };
  const Qt::KeyboardModifiers shift = Qt::ShiftModifier, ctrlShift = Qt::ShiftModifier | Qt::ControlModifier;
  struct Case {
    int row, col;  // the clicked cell
    std::vector<Step> steps;
  } cases[] = {
      {2, 1, {{Qt::Key_End, ctrlShift, 2, 1, 300, 3}}},
      {5, 2, {{Qt::Key_Home, ctrlShift, 5, 2, 1, 1}}},
      {1, 1, {{Qt::Key_Down, shift, 1, 1, 2, 1}, {Qt::Key_Right, shift, 1, 1, 2, 2},
              {Qt::Key_End, shift, 1, 1, 2, 3}, {Qt::Key_Up, shift, 1, 1, 1, 3}}},
      {10, 3, {{Qt::Key_End, ctrlShift, 10, 3, 300, 3}, {Qt::Key_Home, ctrlShift, 10, 3, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.row) + "," + std::to_string(c.col));
    ClickCell(grid, c.row, c.col);
    for (const Step& s : c.steps) {
      QTest::keyClick(grid, static_cast<Qt::Key>(s.key), s.mods);
      EXPECT_EQ(g.Row(), s.row);
      EXPECT_EQ(g.Col(), s.col);
      EXPECT_EQ(g.RowSel(), s.rowSel);
      EXPECT_EQ(g.ColSel(), s.colSel);
      // The far corner is in view.
      EXPECT_TRUE(grid->viewport()->rect().intersects(
          grid->visualRect(grid->model()->index(s.rowSel - 1, s.colSel - 1))));
    }
  }
  // Shift+PageDown from the first row: a page of rows, further each time.
  ClickCell(grid, 1, 1);
  QTest::keyClick(grid, Qt::Key_PageDown, shift);
  const int page = g.RowSel();
  EXPECT_GT(page, 5);
  EXPECT_EQ(g.Row(), 1);
  QTest::keyClick(grid, Qt::Key_PageDown, shift);
  EXPECT_GT(g.RowSel(), page);
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  std::string ids;
  for (int i = 1; i <= g.RowSel(); ++i) ids += (i > 1 ? "\r" : "") + std::to_string(i);
  EXPECT_EQ(Clipboard().GetText(), ids);
  // Ctrl+Shift+End then copy: every row from the clicked one on.
  ClickCell(grid, 2, 1);
  QTest::keyClick(grid, Qt::Key_End, ctrlShift);
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Clipboard().GetText(), AllRows(2, 300));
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
  r.Action(ResultAction::acEditCopyWithField)->trigger();
  EXPECT_EQ(Clipboard().GetText(), "SELECT id\nFROM t");
  r.Pages()->setCurrentIndex(2);
  QPlainTextEdit* code = Page(r, "redSqlCode");
  code->setFocus();
  QTextCursor c = code->textCursor();
  c.setPosition(2);  // after the operator's two spaces
  c.setPosition(8, QTextCursor::KeepAnchor);
  code->setTextCursor(c);
  r.Action(ResultAction::acEditCopy)->trigger();
  EXPECT_EQ(Clipboard().GetText(), "SELECT");
  // The memo has the focus: neither command copies anything.
  r.Pages()->setCurrentIndex(3);
  QPlainTextEdit* memo = Page(r, "redMemo");
  memo->setFocus();
  memo->selectAll();
  Clipboard().SetText("unchanged");
  r.Action(ResultAction::acEditCopy)->trigger();
  r.Action(ResultAction::acEditCopyWithField)->trigger();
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
  clean.Action(ResultAction::acFileTextSave)->trigger();  // cancelled: nothing written
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].suffix, QStringLiteral("csv"));
  EXPECT_EQ(dialogs.asked[0].filter, Q("ｶﾝﾏ区切り CSV形式 (*.csv)"));
  QTest::keyClick(clean.VSFlexGrid1(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(test::ReadFile(home.File("clean.csv")), "id,a\r1,abc\r2," + test::Sjis("ｱｲ"));

  // Values with a comma, a quote, CR LF and a TAB are quoted; EUC-JP by the setting.
  SetSaveType(2);
  TfrmResult& dirty = RunOne(*w, "SELECT a, b FROM m WHERE id >= 4 ORDER BY id");
  dialogs.files = {QString::fromStdString(home.File("dirty.csv"))};
  dirty.Action(ResultAction::acFileTextSave)->trigger();
  EXPECT_EQ(test::ReadFile(home.File("dirty.csv")),
            "a,b\r\"p,q\",\"say \"\"hi\"\"\"\r\"r\r\ns\",\"t\tu\"");

  // The file cannot be made: the writer's message, nothing else.
  dialogs.files = {QString::fromStdString(home.File("no/such/dir.csv"))};
  prompts.shown.clear();
  dirty.Action(ResultAction::acFileTextSave)->trigger();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(prompts.shown[0].text.find("dir.csv"), std::string::npos);
}

TEST_F(ResultTools, TextSaveOfAnEmptyResultWritesTheFieldNames) {
  MakeTable(1);
  auto w = Connected();
  TfrmResult& r = RunOne(*w, "SELECT id, name FROM t WHERE id > 9");
  dialogs.files = {QString::fromStdString(home.File("e.csv"))};
  r.Action(ResultAction::acFileTextSave)->trigger();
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

// Whether the colour painted at the right end of the part of a list cell in
// view, past its text, is the green of the opener's entry (the style may
// blend in a little of a focus frame).
bool PaintedGreen(GridView* list, int row, int col) {
  const QImage shot = list->viewport()->grab().toImage();
  const QRect cell = list->visualRect(list->model()->index(row, col)) & list->viewport()->rect();
  const QColor c = shot.pixelColor(cell.right() - 5, cell.center().y());
  return std::abs(c.red()) < 24 && std::abs(c.green() - 170) < 24 && c.blue() < 40;
}

TEST_F(ResultTools, ResultListsShowTheFirstColumnMemosOnOneLineAndTheOwnerInGreen) {
  MakeTable(2);
  auto w = Connected();
  TfrmResult& a = RunOne(*w, "SELECT id, name\r\nFROM t ORDER BY id");
  ASSERT_TRUE(QTest::qWaitFor([&] { return SqlRunner::DateTimeText() != a.DateTimeText(); }, 2000));
  TfrmResult& b = RunOne(*w, "SELECT name FROM t");
  // A memo the user wrote on two lines.
  Page(b, "redMemo")->setPlainText(QStringLiteral("first line\nsecond line"));

  // F4: the result search.
  bool searched = false;
  services.RunModal(test::Driving<TfrmResultSearch>([&](TfrmResultSearch& d) {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    GridView* list = d.vfgResult;
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    EXPECT_GE(list->visualRect(list->model()->index(0, 0)).left(), 0) << "the date and time whole in view";
    EXPECT_TRUE(list->verticalHeader()->isVisible());
    EXPECT_EQ(list->model()->index(0, 1).data().toString(), QStringLiteral("SELECT id, name FROM t ORDER BY id"));
    EXPECT_EQ(list->model()->index(1, 1).data().toString(), QStringLiteral("first line second line"));
    // The cells keep the memos as they are.
    EXPECT_EQ(list->Store().TextAt(2, 2), "first line\r\nsecond line\r\n");
    searched = true;
    return QDialog::Rejected;
  }));
  QApplication::setActiveWindow(w.get());
  QTest::keyClick(w->Editor(), Qt::Key_F4);
  EXPECT_TRUE(searched);

  // Ctrl+D in the second window: its entry green, selected or not.
  bool compared = false;
  services.RunModal(test::Driving<TfrmResultDif>([&](TfrmResultDif& d) {
    d.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
    GridView* list = d.vfgResult;
    EXPECT_EQ(list->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(list->currentIndex().row(), 1) << "the opener's entry is the current one";
    EXPECT_TRUE(list->selectionModel()->isRowSelected(1));
    EXPECT_TRUE(PaintedGreen(list, 1, 0));
    EXPECT_TRUE(PaintedGreen(list, 1, 1));
    const QModelIndex other = list->model()->index(0, 0);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(other).center());
    EXPECT_TRUE(list->selectionModel()->isRowSelected(0));
    EXPECT_TRUE(PaintedGreen(list, 1, 0));
    EXPECT_TRUE(PaintedGreen(list, 1, 1));
    EXPECT_FALSE(PaintedGreen(list, 0, 0));
    compared = true;
    return QDialog::Rejected;
  }));
  QApplication::setActiveWindow(&b);
  b.VSFlexGrid1()->setFocus();
  QTest::keyClick(b.VSFlexGrid1(), Qt::Key_D, Qt::ControlModifier);
  EXPECT_TRUE(compared);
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
  a.Action(ResultAction::acEditDif)->trigger();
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
  r.Action(ResultAction::acFileTextSave)->trigger();
  EXPECT_EQ(test::ReadFile(file).substr(0, 8), "id,name\r");
}

// Comparing two large results runs with its progress in the owner's status
// bar once the dialog has closed; Esc stops it with nothing marked, and
// without Esc every differing cell is marked.
TEST_F(ResultTools, LongDifferenceShowsItsProgressAndStopsOnEsc) {
  MakeTable(200000);
  auto w = Connected();
  TfrmResult& a = RunOne(*w, "SELECT id, name FROM t ORDER BY id");
  QTRY_VERIFY_WITH_TIMEOUT(SqlRunner::DateTimeText() != a.DateTimeText(), 2000);
  TfrmResult& b = RunOne(*w, "SELECT id, CASE WHEN id % 1000 = 0 THEN 'x' ELSE name END FROM t ORDER BY id");
  ASSERT_EQ(b.Grid().Rows(), 200001);
  auto marked = [](GridStore& g) {
    int n = 0;
    for (int row = 1; row < g.Rows(); ++row) n += g.IsMarked(row, 2) ? 1 : 0;
    return n;
  };
  // As the progress shows in the owner's status bar: a look at it, then an
  // Esc in the owner's grid (when `esc`).
  struct EscOnProgress : QObject {
    TfrmResult* owner;
    bool esc = false;
    QString shown;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && o->objectName() == QStringLiteral("lblProgress") &&
          static_cast<QWidget*>(o)->window() == owner && shown.isEmpty()) {
        shown = static_cast<QLabel*>(o)->text();
        if (esc)
          QCoreApplication::postEvent(owner->VSFlexGrid1(),
                                      new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
      }
      return false;
    }
  } watch;
  watch.owner = &a;
  qApp->installEventFilter(&watch);
  for (const bool esc : {true, false}) {
    watch.esc = esc;
    watch.shown.clear();
    services.RunModal(test::Driving<TfrmResultDif>([&](TfrmResultDif& d) {
      d.show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
      const QRect cell = d.vfgResult->visualRect(d.vfgResult->model()->index(1, 1));
      QTest::mouseClick(d.vfgResult->viewport(), Qt::LeftButton, {}, cell.center());
      QTest::mouseDClick(d.vfgResult->viewport(), Qt::LeftButton, {}, cell.center());
      return d.result();
    }));
    QApplication::setActiveWindow(&a);
    a.VSFlexGrid1()->setFocus();
    QTest::keyClick(a.VSFlexGrid1(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(a.findChild<QLabel*>(QStringLiteral("lblProgress")), nullptr);  // gone
    if (esc) {
      EXPECT_EQ(watch.shown, Q("差分検索中 0 / 200,001 行"));
      EXPECT_EQ(marked(a.Grid()), 0);
      EXPECT_EQ(marked(b.Grid()), 0);
    } else {
      EXPECT_EQ(marked(a.Grid()), 200);
      EXPECT_EQ(marked(b.Grid()), 200);
      EXPECT_FALSE(watch.shown.isEmpty()) << "no progress shown";
      EXPECT_TRUE(a.Grid().IsMarked(1000, 0));
      EXPECT_FALSE(a.Grid().IsMarked(999, 0));
    }
    // Both take commands again: the grids can be edited.
    EXPECT_TRUE(a.VSFlexGrid1()->model()->flags(a.VSFlexGrid1()->model()->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(b.VSFlexGrid1()->model()->flags(b.VSFlexGrid1()->model()->index(1, 1)) & Qt::ItemIsEditable);
  }
  qApp->removeEventFilter(&watch);
}


/*
 * Builds the list of result windows that a dialog shows, then fills and sizes it and maps a chosen
 * row back to a window. The call order is MakeResultList, FillResultList, FitResultListColumns;
 * ChosenResultWindow is used afterwards. A row is matched to a window only by its date and time
 * text.
 */
#include "result/ResultList.h"

#include <QDialog>
#include <QVBoxLayout>
#include <algorithm>

#include "common/QtText.h"
#include "common/WindowKinds.h"
#include "result/Ufrmresult.h"

namespace tolvane {

GridView* MakeResultList(QDialog* dialog) {
  auto* list = new GridView(dialog);
  list->setObjectName(QStringLiteral("vfgResult"));
  list->Model()->SetEditable(false);
  list->Model()->SetSingleLine(true);  // a memo's line breaks would show as a cut second line
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  MakeFixedDialog(dialog);
  list->setFixedSize(394, 260);  // the designed client area

  GridStore& g = list->Store();
  // Only the header row exists until FillResultList sets the row count.
  g.SetRows(1);
  g.SetCols(3);
  SetCellText(g, 0, 1, std::string("処理日時"));
  SetCellText(g, 0, 2, std::string("メモ"));
  g.SetColAlignment(0, kAlignCenterCenter);
  g.Select(0, 0, 0, 2);
  g.SetFillStyle(1);
  g.SetCellAlignment(kAlignCenterCenter);
  g.SetColWidth(0, 600);
  g.SetColWidth(1, 1800);
  g.SetColWidth(2, 3440);
  return list;
}

void FillResultList(GridStore& g, const std::vector<QPointer<TfrmResult>>& windows) {
  // An empty window list leaves the grid with its previous rows.
  if (windows.empty()) return;
  g.SetRows(static_cast<int>(windows.size()) + 1);
  int k = 1;
  for (const auto& w : windows) {
    // Column 0 holds k, the 1-based position. A closed window still gets its number but empty date
    // and memo cells.
    SetCellText(g, k, 0, std::to_string(k));
    if (w) {
      SetCellText(g, k, 1, w->DateTimeText());
      SetCellText(g, k, 2, w->GetMemoText());
    }
    ++k;
  }
}

void FitResultListColumns(GridView* list) {
  // Every column at least as wide as its longest text.
  GridStore& g = list->Store();
  for (int c = 0; c < g.Cols(); ++c) {
    int widest = g.ColWidth(c);
    // Row 0 counts, so the header texts are measured too. Starting from the current width means
    // columns only grow.
    for (int r = 0; r < g.Rows(); ++r) widest = std::max(widest, list->MeasureTwips(g.TextAt(r, c)));
    g.SetColWidth(c, widest);
  }
}

TfrmResult* ChosenResultWindow(GridStore& g, const std::vector<QPointer<TfrmResult>>& windows) {
  // Row 0 is the header, so no window is chosen.
  if (g.Row() < 1) return nullptr;
  const std::string when = GetCellText(g, g.Row(), 1);
  for (const auto& w : windows)
    if (w && w->DateTimeText() == when) return w.data();
  return nullptr;
}

void BringToFront(TfrmResult* window) {
  if (window->isMinimized()) window->showNormal();
  window->raise();
  window->activateWindow();
}

}  // namespace tolvane

#include "result/GridMasking.h"

#include <algorithm>

#include "sqltext/cText.h"

namespace tolvane {

namespace {

// `cells` runs every few thousand cells, `within` inside long texts.
void Mask(GridStore& grid, const std::string& halfMask, const std::string& fullMask,
          const ProgressFn& cells, const ProgressFn& within) {
  const int row = grid.Row(), col = grid.Col();
  int r1, c1, r2, c2;
  grid.SelectionBlock(r1, c1, r2, c2);
  grid.TransformBlock(
      r1, c1, r2, c2,
      [&](std::string_view text) { return cText::MaskText(text, halfMask, fullMask, within); },
      cells);
  grid.SetCol(col);
  grid.SetRow(row);
}

}  // namespace

void MaskSelection(GridStore& grid, const std::string& halfMask, const std::string& fullMask,
                   const ProgressFn& progress) {
  Mask(grid, halfMask, fullMask, progress, progress);
}

void MaskSelection(GridStore& grid, const std::string& halfMask, const std::string& fullMask,
                   TaskProgress& progress) {
  int r1, c1, r2, c2;
  grid.SelectionBlock(r1, c1, r2, c2);
  progress.Start(static_cast<uint64_t>(r2 - r1 + 1) * static_cast<uint64_t>(c2 - c1 + 1));
  Mask(
      grid, halfMask, fullMask, [&] { progress.Add(GridStore::kTransformTick); },
      [&] { progress.Add(0); });
  progress.Add(progress.Total() - std::min(progress.Done(), progress.Total()));
}

void MarkDifferences(GridStore& a, GridStore& b) {
  const int rows = std::min(a.Rows(), b.Rows());
  const int cols = std::min(a.Cols(), b.Cols());
  std::string sa, sb;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < cols; ++j) {
      if (a.TextViewAt(i, j, sa) == b.TextViewAt(i, j, sb)) continue;
      a.MarkCell(i, 0);
      a.MarkCell(i, j);
      b.MarkCell(i, 0);
      b.MarkCell(i, j);
    }
  }
  if (rows > 0 && cols > 0) {
    a.NotifyCellsChanged(0, 0, rows - 1, cols - 1);
    b.NotifyCellsChanged(0, 0, rows - 1, cols - 1);
    // As reading the last compared cell through the grid functions leaves it.
    for (GridStore* g : {&a, &b}) {
      g->SetRow(rows - 1);
      g->SetCol(cols - 1);
    }
  }
}

}  // namespace tolvane

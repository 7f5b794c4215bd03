/*
 * Masks the selected cells of a grid with cText::MaskText and compares two grids cell by cell.
 * Masking saves the current cell, transforms the selection block through
 * GridStore::TransformBlock, and moves back, which shrinks the selection to that cell. Comparison
 * is split into FindDifferences, which only reads and packs each differing cell as row << 32 |
 * column, and MarkFound, which writes the marks and moves the current cell of both grids.
 */
#include "result/GridMasking.h"

#include <algorithm>

#include "sqltext/cText.h"

namespace tolvane {

namespace {

// `cells` runs every few thousand cells, `within` inside long texts.
void Mask(GridStore& grid, const std::string& halfMask, const std::string& fullMask,
          const ProgressFn& cells, const ProgressFn& within) {
  // Saved before the transform so the cursor can be restored; SetCol and then SetRow each pull the
  // selection end onto the current cell.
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
  // Example: rows 2 to 4 and columns 1 to 3 give 3 × 3 = 9 cells.
  progress.Start(static_cast<uint64_t>(r2 - r1 + 1) * static_cast<uint64_t>(c2 - c1 + 1));
  Mask(
      grid, halfMask, fullMask, [&] { progress.Add(GridStore::kTransformTick); },
      [&] { progress.Add(0); });
  // Adds the cells after the last full tick; the min makes this 0 if Done already reached Total.
  progress.Add(progress.Total() - std::min(progress.Done(), progress.Total()));
}

GridDifferences FindDifferences(const GridStore& a, const GridStore& b, TaskProgress* progress) {
  GridDifferences found;
  found.rows = std::min(a.Rows(), b.Rows());
  found.cols = std::min(a.Cols(), b.Cols());
  if (progress) progress->Start(static_cast<uint64_t>(std::max(found.rows, 0)));
  std::string sa, sb;
  for (int i = 0; i < found.rows; ++i) {
    // Progress is checked and advanced once every kProgressRows rows, not for every cell.
    if (progress && i > 0 && i % kProgressRows == 0) {
      progress->Check();
      progress->Add(kProgressRows);
    }
    for (int j = 0; j < found.cols; ++j) {
      // Each grid gets its own scratch string because both views must stay valid for the
      // comparison, and a row-number cell's text lives in scratch.
      if (a.TextViewAt(i, j, sa) != b.TextViewAt(i, j, sb))
        found.cells.push_back(static_cast<uint64_t>(i) << 32 | static_cast<uint32_t>(j));
    }
  }
  if (progress) progress->Check();
  return found;
}

void MarkFound(GridStore& a, GridStore& b, const GridDifferences& found) {
  for (uint64_t cell : found.cells) {
    // Unpacks the key: 3 << 32 | 5 gives row 3, column 5.
    const int i = static_cast<int>(cell >> 32), j = static_cast<int>(cell & 0xFFFFFFFFu);
    for (GridStore* g : {&a, &b}) {
      // Marking column 0 as well makes the row number show that its row differs.
      g->MarkCell(i, 0);
      g->MarkCell(i, j);
    }
  }
  if (found.rows > 0 && found.cols > 0) {
    // One notification covers the whole compared area instead of one per cell.
    a.NotifyCellsChanged(0, 0, found.rows - 1, found.cols - 1);
    b.NotifyCellsChanged(0, 0, found.rows - 1, found.cols - 1);
    // As reading the last compared cell through the grid functions leaves it.
    for (GridStore* g : {&a, &b}) {
      g->SetRow(found.rows - 1);
      g->SetCol(found.cols - 1);
    }
  }
}

void MarkDifferences(GridStore& a, GridStore& b) { MarkFound(a, b, FindDifferences(a, b)); }

}  // namespace tolvane

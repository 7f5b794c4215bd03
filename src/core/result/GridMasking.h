#pragma once
// Masking the selected cells of a grid so that a result can be shown
// without its values, and marking the cells in which two grids differ.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "result/GridStore.h"

namespace tolvane {

// Masks every cell of the selected block, whichever corner the user started
// from: each byte below 0x80 becomes the first byte of halfMask, every other
// byte together with the one after it the two bytes of fullMask (single-byte
// katakana included). Afterwards the current cell is where it was and the
// selection is that one cell. `progress` runs at a bounded interval.
void MaskSelection(GridStore& grid, const std::string& halfMask, const std::string& fullMask,
                   const ProgressFn& progress = {});
// The same, counting the cells in `progress` (whose steps are the moments to
// let a window's events run). Masking cannot be undone, so it runs to its end.
void MaskSelection(GridStore& grid, const std::string& halfMask, const std::string& fullMask,
                   TaskProgress& progress);

// Compares two grids cell by cell by position over the rows and columns both
// have, the header row and the row-number column included. A cell whose
// texts differ byte for byte is marked in both grids together with the
// row-number cell of its row. Marks already there stay. Afterwards the
// current cell of both grids is the last compared one.
void MarkDifferences(GridStore& a, GridStore& b);

// The same in two steps, so that the comparison (which only reads) can run
// off a window's thread: FindDifferences lists the differing cells, counting
// rows in `progress` and stopping on its cancel (nothing marked then);
// MarkFound marks them as MarkDifferences does.
struct GridDifferences {
  int rows = 0, cols = 0;           // the rows and columns compared
  std::vector<uint64_t> cells;      // row << 32 | column, in order
};
GridDifferences FindDifferences(const GridStore& a, const GridStore& b,
                                TaskProgress* progress = nullptr);
void MarkFound(GridStore& a, GridStore& b, const GridDifferences& found);

}  // namespace tolvane

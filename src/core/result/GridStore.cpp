/*
 * Holds a grid's texts, formats, marks, column settings and selection without drawing anything,
 * and tells a listener what changed. A cell's text comes, in this order, from a text held for that
 * one cell in cells_ (key row << 32 | column), from an adopted TextColumn (grid column c + 1, grid
 * row i + 1 for index i, up to bulkRows_[c] rows), or from a generated row number in column 0 for
 * rows 1 to rowNumbers_; otherwise it is empty. Row 0 is the header row. Listener calls are
 * skipped while redraw_ is off.
 */
#include "result/GridStore.h"

#include <algorithm>

#include "platform/Clipboard.h"
#include "platform/Encoding.h"

namespace tolvane {
namespace {

constexpr int kDefaultColWidth = 960;  // twips: 64 pixels at 96 dpi
// AutoSize measures at most this many first rows of each column.
constexpr size_t kSampleRows = 1000;
// AutoSize also measures this many longest values of an adopted column that has more than
// kSampleRows rows.
constexpr size_t kLongestRows = 64;

}  // namespace

// A negative count becomes 0. On shrinking, held texts and formats in removed rows are erased.
// Adopted counts are cut to rows - 1, because index i is grid row i + 1: 10 rows keep 9.
void GridStore::SetRows(int rows) {
  if (rows < 0) rows = 0;
  if (rows < rows_) {
    // Shrinking drops the cells below; growing again brings empty ones.
    for (auto it = cells_.begin(); it != cells_.end();)
      it = static_cast<int>(it->first >> 32) >= rows ? cells_.erase(it) : std::next(it);
    for (auto it = formats_.begin(); it != formats_.end();)
      it = static_cast<int>(it->first >> 32) >= rows ? formats_.erase(it) : std::next(it);
    size_t keep = rows > 1 ? static_cast<size_t>(rows - 1) : 0;
    for (auto& n : bulkRows_) n = std::min(n, keep);
    rowNumbers_ = std::min(rowNumbers_, keep);
    // Marks are stored row by row, so cutting the vector drops the marks of the removed rows.
    marks_.resize(std::min(marks_.size(), static_cast<size_t>(rows) * markStride_));
  }
  rows_ = rows;
  row_ = Clamp(row_, rows_);
  rowSel_ = Clamp(rowSel_, rows_);
  if (redraw_ && listener_.reset) listener_.reset();
}

void GridStore::SetCols(int cols) {
  if (cols < 0) cols = 0;
  if (cols < cols_) {
    for (auto it = cells_.begin(); it != cells_.end();)
      it = static_cast<int>(it->first & 0xFFFFFFFFu) >= cols ? cells_.erase(it) : std::next(it);
    for (auto it = formats_.begin(); it != formats_.end();)
      it = static_cast<int>(it->first & 0xFFFFFFFFu) >= cols ? formats_.erase(it) : std::next(it);
    // Adopted column c is grid column c + 1, so 5 grid columns keep at most 4 adopted ones.
    size_t keep = cols > 1 ? static_cast<size_t>(cols - 1) : 0;
    if (bulk_.size() > keep) {
      bulk_.resize(keep);
      bulkRows_.resize(keep);
    }
  }
  // Runs before cols_ changes, because RelayoutMarks reads the old count.
  if (!marks_.empty()) RelayoutMarks(cols);
  cols_ = cols;
  // Columns added by growing get the default alignment and width and are shown.
  colAlign_.resize(static_cast<size_t>(cols), kAlignGeneral);
  colWidth_.resize(static_cast<size_t>(cols), kDefaultColWidth);
  colHidden_.resize(static_cast<size_t>(cols), 0);
  col_ = Clamp(col_, cols_);
  colSel_ = Clamp(colSel_, cols_);
  if (redraw_ && listener_.reset) listener_.reset();
}

void GridStore::SelectionMoved() {
  if (redraw_ && listener_.selectionChanged) listener_.selectionChanged();
}

// Sets both row ends and pulls the column end onto the current column, so the selection becomes
// the current cell.
void GridStore::SetRow(int row) {
  row_ = rowSel_ = Clamp(row, rows_);
  colSel_ = col_;
  SelectionMoved();
}

void GridStore::SetCol(int col) {
  col_ = colSel_ = Clamp(col, cols_);
  rowSel_ = row_;
  SelectionMoved();
}

// Moves only the far corner; the current cell stays.
void GridStore::SetRowSel(int row) {
  rowSel_ = Clamp(row, rows_);
  SelectionMoved();
}

void GridStore::SetColSel(int col) {
  colSel_ = Clamp(col, cols_);
  SelectionMoved();
}

void GridStore::Select(int row, int col, int rowSel, int colSel) {
  row_ = Clamp(row, rows_);
  col_ = Clamp(col, cols_);
  rowSel_ = Clamp(rowSel, rows_);
  colSel_ = Clamp(colSel, cols_);
  SelectionMoved();
}

// Orders the two corners whichever way the user dragged: current cell (5,3) with far corner (2,7)
// gives rows 2–5 and columns 3–7.
void GridStore::SelectionBlock(int& r1, int& c1, int& r2, int& c2) const {
  r1 = std::min(row_, rowSel_);
  r2 = std::max(row_, rowSel_);
  c1 = std::min(col_, colSel_);
  c2 = std::max(col_, colSel_);
}

// The view points into cells_, scratch, nullText_ or an adopted column, so it is valid only until
// that storage changes. Out-of-range cells give an empty view. Example: row 5, column 0 with
// rowNumbers_ ≥ 5 writes "5" into scratch.
std::string_view GridStore::TextViewAt(int row, int col, std::string& scratch) const {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return {};
  if (!cells_.empty()) {
    auto it = cells_.find(Key(row, col));
    if (it != cells_.end()) return it->second;
  }
  if (row >= 1) {
    const size_t r = static_cast<size_t>(row - 1);
    if (col == 0) {
      if (r < rowNumbers_) {
        scratch = std::to_string(row);
        return scratch;
      }
    } else if (static_cast<size_t>(col - 1) < bulk_.size()) {
      const size_t c = static_cast<size_t>(col - 1);
      if (r < bulkRows_[c]) return bulk_[c].IsNull(r) ? std::string_view(nullText_) : bulk_[c].Get(r);
    }
  }
  return {};
}

// Counts the cells for which HoldsCp932Misfit holds. A column still holding all its values uses
// its own count, and a cut column is scanned. Each held text then replaces, in the count, the
// adopted value beneath it. firstRow and the bounds filter only the held texts.
size_t GridStore::MisfitCount(int firstRow) const {
  // Adopted columns count their values as they are filled; a cell written
  // since replaces its value in the count.
  size_t n = 0;
  for (size_t c = 0; c < bulk_.size(); ++c) {
    if (bulkRows_[c] == bulk_[c].Size()) {
      n += bulk_[c].MisfitCount();
      continue;
    }
    for (size_t r = 0; r < bulkRows_[c]; ++r)
      if (!bulk_[c].IsNull(r) && HoldsCp932Misfit(bulk_[c].Get(r))) ++n;
  }
  for (const auto& [key, text] : cells_) {
    const int r = static_cast<int>(key >> 32), c = static_cast<int>(key & 0xFFFFFFFFu);
    if (r < firstRow || r >= rows_ || c >= cols_) continue;
    if (r >= 1 && c >= 1 && static_cast<size_t>(c - 1) < bulk_.size()) {
      const size_t ci = static_cast<size_t>(c - 1), ri = static_cast<size_t>(r - 1);
      if (ri < bulkRows_[ci] && !bulk_[ci].IsNull(ri) && HoldsCp932Misfit(bulk_[ci].Get(ri))) --n;
    }
    if (HoldsCp932Misfit(text)) ++n;
  }
  return n;
}

std::string GridStore::TextAt(int row, int col) const {
  std::string scratch;
  return std::string(TextViewAt(row, col, scratch));
}

void GridStore::Changed(int r1, int c1, int r2, int c2) {
  if (redraw_ && listener_.cellsChanged) listener_.cellsChanged(r1, c1, r2, c2);
}

// A held text overrides any adopted or generated value at that cell. Out-of-range calls are
// ignored and send no notification.
void GridStore::SetTextAt(int row, int col, const std::string& text) {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
  cells_[Key(row, col)] = text;
  Changed(row, col, row, col);
}

// A maxLength of 0 means no limit, and text of at most maxLength/2 bytes is kept without
// measuring. Otherwise whole characters are kept while the sum of their Cp932Length fits: lengths
// 2, 2, 1 with maxLength 4 keep the first two.
void GridStore::SetTextAt(int row, int col, std::string_view text, size_t maxLength) {
  if (maxLength > 0 && text.size() > maxLength / 2) {
    // Keep the whole characters whose Shift-JIS form fits.
    size_t end = 0, bytes = 0;
    while (end < text.size()) {
      uint32_t cp;
      const size_t n = DecodeUtf8(text, end, cp);
      const size_t sjis = Cp932Length(cp);
      if (bytes + sjis > maxLength) break;
      bytes += sjis;
      end += n;
    }
    text = text.substr(0, end);
  }
  SetTextAt(row, col, std::string(text));
}

std::string GridStore::Clip() const {
  int r1, c1, r2, c2;
  SelectionBlock(r1, c1, r2, c2);
  return BlockText(r1, c1, r2, c2);
}

// Sorting by key puts the held cells row by row, left to right.
std::vector<std::pair<uint64_t, const std::string*>> GridStore::HeldIn(int r1, int c1, int r2,
                                                                     int c2) const {
  std::vector<std::pair<uint64_t, const std::string*>> held;
  for (const auto& [key, text] : cells_) {
    const int r = static_cast<int>(key >> 32), c = static_cast<int>(key & 0xFFFFFFFFu);
    if (r >= r1 && r <= r2 && c >= c1 && c <= c2) held.emplace_back(key, &text);
  }
  std::sort(held.begin(), held.end());
  return held;
}

// Only an estimate for reserve. An adopted column adds its text bytes in proportion to the block's
// rows, plus one separator a row; any other column adds 8 bytes a cell. Example: 1000 text bytes
// over 100 rows and a 10-row block give 100 + 10 = 110.
size_t GridStore::BlockBytes(int r1, int c1, int r2, int c2) const {
  // Adopted columns by their share of rows; the rest at a few bytes a cell.
  size_t bytes = 0;
  const size_t rows = r2 >= r1 ? static_cast<size_t>(r2 - r1 + 1) : 0;
  for (int c = c1; c <= c2; ++c) {
    const size_t ci = static_cast<size_t>(c - 1);
    if (c >= 1 && ci < bulk_.size() && bulkRows_[ci] > 0)
      bytes += static_cast<size_t>(static_cast<double>(bulk_[ci].TextBytes()) *
                                   static_cast<double>(std::min(rows, bulkRows_[ci])) /
                                   static_cast<double>(bulk_[ci].Size())) + rows;
    else
      bytes += rows * 8;
  }
  return bytes;
}

std::string GridStore::BlockText(int r1, int c1, int r2, int c2, TaskProgress* progress) const {
  std::string out;
  // The 16 extra bytes give a little slack over the estimate.
  out.reserve(BlockBytes(r1, c1, r2, c2) + 16);
  bool first = true;
  VisitBlock(
      r1, c1, r2, c2,
      [&](std::string_view text) {
        // Texts within a row are separated by tabs, each row callback appends CR, and the final CR
        // is dropped: a 2×2 block gives "a\tb\rc\td".
        if (!first) out += '\t';
        first = false;
        out += text;
      },
      [&] {
        out += '\r';
        first = true;
      },
      progress);
  if (!out.empty()) out.pop_back();  // nothing after the last row
  return out;
}

// Reads text in the form BlockText writes, starting at the selection's top-left corner. Lines are
// split at CR, skipping one LF after it; fields are split at tab. Fields beyond the block's width
// and lines beyond its height are ignored, and a short line leaves the rest of its row untouched.
// Cells are written directly into cells_, and one notification covers the whole block.
void GridStore::SetClip(const std::string& text) {
  int r1, c1, r2, c2;
  SelectionBlock(r1, c1, r2, c2);
  size_t pos = 0;
  for (int r = r1; r <= r2 && pos <= text.size(); ++r) {
    size_t end = text.find('\r', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    size_t cp = 0;
    for (int c = c1; c <= c2; ++c) {
      size_t tab = line.find('\t', cp);
      if (tab == std::string::npos) tab = line.size();
      cells_[Key(r, c)] = line.substr(cp, tab - cp);
      if (tab >= line.size()) break;
      cp = tab + 1;
    }
    if (end >= text.size()) break;
  }
  Changed(r1, c1, r2, c2);
}

// With fillStyle_ 1 the whole selection changes; with any other value only the current cell does.
void GridStore::SetCellAlignment(int alignment) {
  int r1 = row_, c1 = col_, r2 = row_, c2 = col_;
  if (fillStyle_ == 1) SelectionBlock(r1, c1, r2, c2);
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) formats_[Key(r, c)].alignment = alignment;
  Changed(r1, c1, r2, c2);
}

void GridStore::SetCellBackColor(uint32_t rgb) {
  int r1 = row_, c1 = col_, r2 = row_, c2 = col_;
  if (fillStyle_ == 1) SelectionBlock(r1, c1, r2, c2);
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) {
      auto& f = formats_[Key(r, c)];
      f.backColor = rgb;
      f.hasBackColor = true;
    }
  Changed(r1, c1, r2, c2);
}

// A mark overrides any background colour set for the cell.
CellFormat GridStore::FormatAt(int row, int col) const {
  CellFormat f;
  if (!formats_.empty()) {
    auto it = formats_.find(Key(row, col));
    if (it != formats_.end()) f = it->second;
  }
  if (IsMarked(row, col)) {
    f.backColor = markColor_;
    f.hasBackColor = true;
  }
  return f;
}

int GridStore::ColAlignment(int col) const {
  return col >= 0 && col < cols_ ? colAlign_[static_cast<size_t>(col)] : kAlignGeneral;
}

void GridStore::SetColAlignment(int col, int alignment) {
  if (col < 0 || col >= cols_) return;
  colAlign_[static_cast<size_t>(col)] = alignment;
  if (redraw_ && listener_.columnChanged) listener_.columnChanged(col);
}

int GridStore::ColWidth(int col) const {
  return col >= 0 && col < cols_ ? colWidth_[static_cast<size_t>(col)] : 0;
}

void GridStore::SetColWidth(int col, int twips) {
  if (col < 0 || col >= cols_) return;
  colWidth_[static_cast<size_t>(col)] = twips;
  if (redraw_ && listener_.columnChanged) listener_.columnChanged(col);
}

bool GridStore::ColHidden(int col) const {
  return col >= 0 && col < cols_ && colHidden_[static_cast<size_t>(col)];
}

void GridStore::SetColHidden(int col, bool hidden) {
  if (col < 0 || col >= cols_) return;
  colHidden_[static_cast<size_t>(col)] = hidden;
  if (redraw_ && listener_.columnChanged) listener_.columnChanged(col);
}

// Sets each column's width to the largest value of measure over a sample of its rows. Columns
// outside 0 to cols_ - 1 are skipped, and very long adopted columns are not measured in full.
void GridStore::AutoSize(int first, int last,
                         const std::function<int(std::string_view)>& measure) {
  first = std::max(first, 0);
  last = std::min(last, cols_ - 1);
  std::string scratch;
  for (int c = first; c <= last; ++c) {
    // Rows to measure: the first ones, and the longest in bytes.
    std::vector<int> rows;
    const int sample = std::min(rows_, static_cast<int>(kSampleRows));
    for (int r = 0; r < sample; ++r) rows.push_back(r);
    if (c >= 1 && static_cast<size_t>(c - 1) < bulk_.size() &&
        bulkRows_[static_cast<size_t>(c - 1)] > kSampleRows) {
      const auto& column = bulk_[static_cast<size_t>(c - 1)];
      const size_t n = bulkRows_[static_cast<size_t>(c - 1)];
      // Once full it is a min-heap by length (std::greater), so front is the shortest of the kept
      // values and a longer value replaces it.
      std::vector<std::pair<size_t, size_t>> longest;  // (length, row index)
      for (size_t r = 0; r < n; ++r) {
        size_t len = column.IsNull(r) ? nullText_.size() : column.Length(r);
        if (longest.size() < kLongestRows) {
          longest.emplace_back(len, r);
          if (longest.size() == kLongestRows) std::make_heap(longest.begin(), longest.end(), std::greater<>());
        } else if (len > longest.front().first) {
          std::pop_heap(longest.begin(), longest.end(), std::greater<>());
          longest.back() = {len, r};
          std::push_heap(longest.begin(), longest.end(), std::greater<>());
        }
      }
      // Adds 1 to turn a column index into a grid row.
      for (const auto& l : longest) rows.push_back(static_cast<int>(l.second) + 1);
    } else if (c == 0 && rows_ > sample) {
      rows.push_back(rows_ - 1);  // the widest row number
    }
    // Every held text in the column is measured too; measuring a row twice does no harm.
    for (const auto& cell : cells_)
      if (static_cast<int>(cell.first & 0xFFFFFFFFu) == c) rows.push_back(static_cast<int>(cell.first >> 32));
    int width = 0;
    for (int r : rows) width = std::max(width, measure(TextViewAt(r, c, scratch)));
    colWidth_[static_cast<size_t>(c)] = width;
    if (redraw_ && listener_.columnChanged) listener_.columnChanged(c);
  }
}

// Turning drawing back on sends one reset, so changes made while it was off are drawn at once.
void GridStore::SetRedraw(bool on) {
  bool was = redraw_;
  redraw_ = on;
  if (on && !was && listener_.reset) listener_.reset();
}

void GridStore::SetTopRow(int row) {
  // Row 0 is the header, so the top row is at least 1.
  topRow_ = std::max(1, Clamp(row, rows_));
  if (redraw_ && listener_.topRowChanged) listener_.topRowChanged(topRow_);
}

void GridStore::ShowCell(int row, int col) {
  if (redraw_ && listener_.showCell) listener_.showCell(row, col);
}

// Keeps held texts in row 0 and column 0 and drops every other held text and all adopted columns.
// rows_, cols_, formats and marks stay as they were.
void GridStore::Clear(int, int) {
  for (auto it = cells_.begin(); it != cells_.end();) {
    bool fixed = (it->first >> 32) == 0 || (it->first & 0xFFFFFFFFu) == 0;
    it = fixed ? std::next(it) : cells_.erase(it);
  }
  bulk_.clear();
  bulkRows_.clear();
  if (redraw_ && listener_.reset) listener_.reset();
}

// rowNumbers_ becomes the longest column's size, so column 0 numbers every row that any adopted
// column fills.
void GridStore::AdoptColumns(std::vector<TextColumn> columns, const std::string& nullText) {
  size_t n = 0;
  for (const auto& c : columns) n = std::max(n, c.Size());
  bulkRows_.clear();
  for (const auto& c : columns) bulkRows_.push_back(c.Size());
  bulk_ = std::move(columns);
  nullText_ = nullText;
  rowNumbers_ = n;
  if (redraw_ && listener_.reset) listener_.reset();
}

// Applies fn to each cell of the block after clipping the block to the grid. Results go into held
// texts or into rebuilt adopted columns. progress runs once every kTransformTick cells.
void GridStore::TransformBlock(int r1, int c1, int r2, int c2,
                               const std::function<std::string(std::string_view)>& fn,
                               const std::function<void()>& progress) {
  r1 = std::max(r1, 0);
  c1 = std::max(c1, 0);
  r2 = std::min(r2, rows_ - 1);
  c2 = std::min(c2, cols_ - 1);
  if (r1 > r2 || c1 > c2) return;
  size_t work = 0;
  auto tick = [&] {
    if (progress && ++work % kTransformTick == 0) progress();
  };
  // Cells held one by one inside the block, per column, by row.
  std::vector<std::vector<int>> held(static_cast<size_t>(c2 - c1 + 1));
  for (const auto& cell : cells_) {
    const int r = static_cast<int>(cell.first >> 32), c = static_cast<int>(cell.first & 0xFFFFFFFFu);
    if (r >= r1 && r <= r2 && c >= c1 && c <= c2) held[static_cast<size_t>(c - c1)].push_back(r);
  }
  // fn of an empty view is computed once and stands for every cell that has no text yet; if that
  // result is empty, such cells get no entry.
  const std::string emptyResult = fn(std::string_view());
  for (int c = c1; c <= c2; ++c) {
    auto& rowsHeld = held[static_cast<size_t>(c - c1)];
    std::sort(rowsHeld.begin(), rowsHeld.end());
    auto isHeld = [&](int r) { return std::binary_search(rowsHeld.begin(), rowsHeld.end(), r); };
    // The cells held one by one: their own texts.
    for (int r : rowsHeld) {
      auto it = cells_.find(Key(r, c));
      if (it != cells_.end()) it->second = fn(it->second);
      tick();
    }
    // An adopted column: rebuilt with the block's values replaced.
    size_t bulkEnd = 0;  // rows 1..bulkEnd come from the column
    if (c >= 1 && static_cast<size_t>(c - 1) < bulk_.size()) {
      const size_t ci = static_cast<size_t>(c - 1);
      bulkEnd = bulkRows_[ci];
      // Example: r1 = 0, r2 = 5 and bulkEnd 3 give from 0 and to 3, that is grid rows 1 to 3. Rows
      // that hold their own text are left to the pass above, so fn is not applied to them twice.
      const size_t from = static_cast<size_t>(std::max(r1, 1) - 1);
      const size_t to = std::min(static_cast<size_t>(r2), bulkEnd);  // exclusive, 0-based
      if (from < to) {
        const TextColumn& old = bulk_[ci];
        // The column is rebuilt whole by appending, and values outside the block are copied
        // unchanged.
        TextColumn fresh;
        for (size_t i = 0; i < bulkEnd; ++i) {
          const bool inBlock = i >= from && i < to && !isHeld(static_cast<int>(i) + 1);
          if (!inBlock) {
            if (old.IsNull(i)) fresh.AppendNull();
            else fresh.AppendUtf8(old.Get(i));
          } else {
            // A null inside the block becomes fn of the null text and is stored as ordinary text.
            fresh.AppendUtf8(fn(old.IsNull(i) ? std::string_view(nullText_) : old.Get(i)));
            tick();
          }
        }
        bulk_[ci] = std::move(fresh);
      }
    }
    // Every other cell of the block: a row number, or nothing yet.
    for (int r = r1; r <= r2; ++r) {
      if (r >= 1 && static_cast<size_t>(r) <= bulkEnd) {
        // After the loop's ++r, the scan continues at bulkEnd + 1.
        r = static_cast<int>(bulkEnd);  // skip the adopted rows
        continue;
      }
      if (isHeld(r)) continue;
      // A generated row number becomes a held text containing fn's result.
      if (c == 0 && r >= 1 && static_cast<size_t>(r) <= rowNumbers_) {
        cells_[Key(r, c)] = fn(std::to_string(r));
      } else if (!emptyResult.empty()) {
        cells_[Key(r, c)] = emptyResult;
      }
      tick();
    }
  }
  Changed(r1, c1, r2, c2);
}

void GridStore::MarkCell(int row, int col) {
  if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
  // The stride is fixed on the first mark at 64 columns a word. Example: 70 columns give 2 words a
  // row, and cell (3, 65) is word 3 × 2 + 1 = 7, bit 1.
  if (marks_.empty()) markStride_ = static_cast<size_t>(cols_ + 63) / 64;
  const size_t need = static_cast<size_t>(rows_) * markStride_;
  // Grows lazily to rows_ rows; after SetRows shrinks the grid the vector can be shorter, which
  // IsMarked allows for.
  if (marks_.size() < need) marks_.resize(need, 0);
  marks_[static_cast<size_t>(row) * markStride_ + static_cast<size_t>(col) / 64] |=
      uint64_t{1} << (col & 63);
}

// Rows beyond the end of the vector count as unmarked.
bool GridStore::IsMarked(int row, int col) const {
  if (marks_.empty() || row < 0 || col < 0 || col >= cols_) return false;
  const size_t i = static_cast<size_t>(row) * markStride_ + static_cast<size_t>(col) / 64;
  return i < marks_.size() && ((marks_[i] >> (col & 63)) & 1u);
}

// Lays the marks out for a new column count; the marks of dropped columns go.
void GridStore::RelayoutMarks(int cols) {
  // Copies only the columns below both the old and new counts. Example: going from 70 to 60
  // columns turns 2 words a row into 1.
  const size_t stride = static_cast<size_t>(cols + 63) / 64;
  const size_t rows = markStride_ ? marks_.size() / markStride_ : 0;
  std::vector<uint64_t> fresh(rows * stride, 0);
  for (size_t r = 0; r < rows; ++r)
    for (size_t c = 0; c < static_cast<size_t>(std::min(cols, cols_)); ++c)
      if ((marks_[r * markStride_ + c / 64] >> (c & 63)) & 1u)
        fresh[r * stride + c / 64] |= uint64_t{1} << (c & 63);
  marks_ = std::move(fresh);
  markStride_ = stride;
}

// Works through the current cell, so afterwards the cursor and selection are at (row, col).
std::string GetCellText(GridStore& grid, int row, int col) {
  grid.SetRow(row);
  grid.SetCol(col);
  return grid.Text();
}

void SetCellText(GridStore& grid, int row, int col, const std::string& text) {
  grid.SetRow(row);
  grid.SetCol(col);
  grid.SetText(text);
}

// SetRow and SetCol shrink the selection first, so the far corner is set after them; the selection
// stays on the range afterwards.
std::string GetRangeText(GridStore& grid, int row, int col, int rowSel, int colSel) {
  grid.SetRow(row);
  grid.SetCol(col);
  grid.SetRowSel(rowSel);
  grid.SetColSel(colSel);
  return grid.Clip();
}

void CopyRange(GridStore& grid, int row, int col, int rowSel, int colSel) {
  Clipboard().SetText(GetRangeText(grid, row, col, rowSel, colSel));
}

// Copies the current selection as it stands.
void CopySelection(GridStore& grid) {
  CopyRange(grid, grid.Row(), grid.Col(), grid.RowSel(), grid.ColSel());
}

}  // namespace tolvane

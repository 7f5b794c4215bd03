#include "result/ResultText.h"

#include <algorithm>

#include "data/RecordSet.h"
#include "platform/Clipboard.h"
#include "platform/Encoding.h"
#include "platform/cFileIO.h"
#include "sqltext/cText.h"

namespace tolvane {

void CopySelectionWithFieldNames(GridStore& grid) {
  const int row = grid.Row(), col = grid.Col(), rowSel = grid.RowSel(), colSel = grid.ColSel();
  const std::string body = GetRangeText(grid, row, col, rowSel, colSel);
  const std::string header = GetRangeText(grid, 0, col, 0, colSel);
  Clipboard().SetText(header + '\r' + body);
  grid.SetRow(row);
  grid.SetCol(col);
  grid.SetRowSel(rowSel);
  grid.SetColSel(colSel);
}

namespace {

bool NeedsQuotes(std::string_view v) {
  for (char ch : v)
    if (ch == ',' || ch == '"' || ch == '\r' || ch == '\n' || ch == '\t') return true;
  return false;
}

void AppendField(std::string& out, std::string_view v) {
  if (!NeedsQuotes(v)) {
    out += v;
    return;
  }
  out += '"';
  for (char ch : v) {
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

}  // namespace

std::string CsvField(std::string_view value) {
  std::string out;
  AppendField(out, value);
  return out;
}

std::string GetCsvText(GridStore& grid) {
  const int rows = grid.Rows(), cols = grid.Cols();
  // The block a save covers, selected as the grid functions would leave it.
  grid.SetRow(0);
  grid.SetCol(1);
  grid.SetRowSel(rows - 1);
  grid.SetColSel(cols - 1);
  std::string out;
  std::string scratch;
  for (int r = 0; r < rows; ++r) {
    if (r > 0) out += '\r';
    for (int c = 1; c < cols; ++c) {
      if (c > 1) out += ',';
      AppendField(out, grid.TextViewAt(r, c, scratch));
    }
  }
  return out;
}

std::string GetCsvText(RecordSet& set, const std::string& nullText, int saveType,
                       size_t* misfits) {
  GridStore grid;
  grid.SetRows(set.RecordCount() + 1);
  grid.SetCols(set.FieldCount() + 1);
  for (int i = 0; i < set.FieldCount(); ++i) grid.SetTextAt(0, i + 1, set.FieldName(i));
  if (set.RecordCount() > 0) grid.AdoptColumns(set.TakeColumns(), nullText);
  set.Close();
  if (misfits) *misfits = MisfitCountForSave(grid, saveType);
  return GetCsvText(grid);
}

std::string MisfitStatusText(size_t n) {
  return std::string("（Shift-JIS で表せない文字を含む値 ") + std::to_string(n) + std::string(" 件）");
}

std::string MisfitSaveNotice(size_t n, int saveType) {
  return std::string(SaveTypeCode(saveType) == kCodeEuc ? "EUC-JP" : "Shift-JIS") + " で表せない文字を含む値が " +
         std::to_string(n) +
         std::string(" 件ありました。その文字は「〓」として書き出しました。");
}

size_t MisfitCountForSave(const GridStore& grid, int saveType) {
  saveType = SaveTypeCode(saveType);
  if (saveType == kCodeSjis) return grid.MisfitCount();
  if (saveType != kCodeEuc) return 0;
  size_t n = 0, lost = 0;
  std::string scratch;
  for (int r = 0; r < grid.Rows(); ++r)
    for (int c = 1; c < grid.Cols(); ++c) {
      const std::string_view v = grid.TextViewAt(r, c, scratch);
      // EUC-JP-MS holds every character Shift-JIS holds.
      if (HoldsCp932Misfit(v)) {
        Utf8ToEucJp(v, &lost);
        if (lost) ++n;
      }
    }
  return n;
}

bool WriteResultText(const std::string& path, const std::string& text, int saveType) {
  return cFileIO::WriteText(path, cText::Encode(text, SaveTypeCode(saveType)));
}

std::string_view TrimControl(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return text.substr(b, e - b);
}

std::string MakeSqlCode(std::string_view sql, const std::string& variable, const std::string& merge,
                        const std::string& period, const std::string& siege, bool closeSpace) {
  std::string head;
  if (!variable.empty()) head = variable + " = " + variable;
  head += " " + merge + " " + siege;
  const std::string tail = (!siege.empty() && closeSpace ? " " + siege : siege) + period;

  std::string out;
  bool any = false;
  auto add = [&](std::string_view line) {
    if (any) out += '\n';
    any = true;
    out += head;
    out += line;
    out += tail;
  };
  std::string_view source = TrimControl(sql);
  for (size_t crlf; (crlf = source.find("\r\n")) != std::string_view::npos;) {
    add(TrimControl(source.substr(0, crlf)));
    source = TrimControl(source.substr(crlf + 2));
  }
  add(source);
  return out;
}

}  // namespace tolvane

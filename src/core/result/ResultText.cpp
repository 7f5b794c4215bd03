/*
 * Builds the result window's export texts from a GridStore: the clipboard copy, the CSV save text
 * and file, counts of values an encoding cannot hold, and program-code lines from a statement. The
 * CSV paths all go through WalkCsv. It reads the store with VisitBlock and turns each cell into a
 * quoted or plain field with AppendField. It then passes the text to a sink, either whole
 * (CsvText) or in pieces (SaveCsvFile). Only GetCsvText(GridStore&) moves the selection; the other
 * readers work on a const store.
 */
#include "result/ResultText.h"

#include <algorithm>
#include <array>

#include "data/RecordSet.h"
#include "platform/Clipboard.h"
#include "platform/Encoding.h"
#include "platform/cFileIO.h"
#include "sqltext/cText.h"

namespace tolvane {

void CopySelectionWithFieldNames(GridStore& grid) {
  Clipboard().SetText(SelectionCopyText(grid, true));
}

std::string SelectionCopyText(const GridStore& grid, bool withFieldNames, TaskProgress* progress) {
  int r1, c1, r2, c2;
  grid.SelectionBlock(r1, c1, r2, c2);
  // Progress counts only the selected rows; the header line below is read without it, so it adds
  // nothing to the count.
  if (progress) progress->Start(static_cast<uint64_t>(r2 - r1 + 1));
  if (!withFieldNames) return grid.BlockText(r1, c1, r2, c2, progress);
  // Row 0 of the same columns gives the field-name line, joined by TAB like the block.
  std::string text = grid.BlockText(0, c1, 0, c2);
  text += '\r';
  text += grid.BlockText(r1, c1, r2, c2, progress);
  return text;
}

namespace {

// The bytes that put a field in quotes.
constexpr auto kQuoted = [] {
  std::array<bool, 256> t{};
  for (unsigned char ch : {',', '"', '\r', '\n', '\t'}) t[ch] = true;
  return t;
}();

bool NeedsQuotes(std::string_view v) {
  for (char ch : v)
    if (kQuoted[static_cast<unsigned char>(ch)]) return true;
  return false;
}

void AppendField(std::string& out, std::string_view v) {
  if (!NeedsQuotes(v)) {
    out += v;
    return;
  }
  out += '"';
  // Each pass copies up to and including the next quote and adds one more, so a"b becomes "a""b".
  for (size_t q; (q = v.find('"')) != std::string_view::npos; v.remove_prefix(q + 1)) {
    out += v.substr(0, q + 1);
    out += '"';
  }
  out += v;
  out += '"';
}

// Walks the save block (every row, the columns after the row numbers) and
// hands the text over in pieces of about `piece` bytes, each ending after a
// whole field, to `flush`.
template <class Flush>
void WalkCsv(const GridStore& grid, TaskProgress* progress, size_t piece, Flush&& flush) {
  const int rows = grid.Rows(), cols = grid.Cols();
  if (progress) progress->Start(static_cast<uint64_t>(rows > 0 ? rows : 0));
  std::string out;
  // With npos as the piece size nothing is flushed early, so room for the whole text is reserved;
  // otherwise one piece plus slack.
  out.reserve(piece == std::string::npos ? grid.BlockBytes(0, 1, rows - 1, cols - 1) + 16 : piece + 4096);
  // VisitBlock then sees c1 = 1 > c2 and returns at once, so these CRs are the whole text, one
  // between each pair of rows.
  if (cols <= 1) {
    // No field: empty rows.
    out.assign(rows > 1 ? static_cast<size_t>(rows - 1) : 0, '\r');
    if (progress) progress->Add(static_cast<uint64_t>(std::max(rows, 0)));
  }
  bool first = true;
  int row = 0;
  grid.VisitBlock(
      0, 1, rows - 1, cols - 1,
      [&](std::string_view text) {
        if (!first) out += ',';
        first = false;
        AppendField(out, text);
      },
      [&] {
        first = true;
        // The row counter puts a CR after every row but the last: with 3 rows, after rows 0 and 1
        // only.
        if (++row < rows) out += '\r';
        // out.size() can never reach npos, so a whole-text walk flushes only once, after the
        // visit.
        if (out.size() >= piece) {
          flush(out);
          out.clear();
        }
      },
      progress);
  // The last flush hands over the rest, which may be empty, so the sink is always called at least
  // once.
  flush(out);
}

}  // namespace

std::string CsvField(std::string_view value) {
  std::string out;
  AppendField(out, value);
  return out;
}

std::string GetCsvText(GridStore& grid) {
  // The block a save covers, selected as the grid functions would leave it.
  grid.SetRow(0);
  grid.SetCol(1);
  grid.SetRowSel(grid.Rows() - 1);
  grid.SetColSel(grid.Cols() - 1);
  return CsvText(grid);
}

std::string CsvText(const GridStore& grid, TaskProgress* progress) {
  std::string text;
  // Pieces of any size: the whole text comes as one.
  WalkCsv(grid, progress, std::string::npos, [&](std::string& whole) { text.swap(whole); });
  return text;
}

void SaveCsvFile(const GridStore& grid, const std::string& path, int saveType,
                 TaskProgress* progress) {
  // Pieces of 1 MiB are encoded as they come, so that only the file's bytes
  // are held whole.
  constexpr size_t kPiece = 1 << 20;
  const int code = SaveTypeCode(saveType);
  std::string bytes;
  bytes.reserve(grid.BlockBytes(0, 1, grid.Rows() - 1, grid.Cols() - 1) + 16);
  WalkCsv(grid, progress, kPiece, [&](std::string& piece) {
    // UTF-8 pieces are kept as they are; any other code is encoded piece by piece, and each piece
    // ends after a whole field.
    if (code == kCodeUtf8) bytes += piece;
    else bytes += cText::Encode(piece, code);
  });
  // Checking before the write lets a cancel noticed here stop before the file is touched.
  if (progress) progress->Check();
  cFileIO::WriteFileAtomic(path, bytes);
}

std::string GetCsvText(RecordSet& set, const std::string& nullText, int saveType,
                       size_t* misfits) {
  GridStore grid;
  // One extra row holds the field names and one extra column the row numbers.
  grid.SetRows(set.RecordCount() + 1);
  grid.SetCols(set.FieldCount() + 1);
  for (int i = 0; i < set.FieldCount(); ++i) grid.SetTextAt(0, i + 1, set.FieldName(i));
  // AdoptColumns is called only when records exist; an empty result leaves a grid that has just
  // the header row.
  if (set.RecordCount() > 0) grid.AdoptColumns(set.TakeColumns(), nullText);
  set.Close();
  // Misfits are counted before GetCsvText moves the selection; counting does not depend on it.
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
  // Every row, header included, and every column after the row numbers, as the save text covers
  // them.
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
  // Without a variable the head starts with a space: merge "&" and siege "\"" give ` & "`.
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
  // Only CRLF splits lines. Trimming the rest after each split eats the blank lines that follow,
  // and an empty statement still yields one line of head and tail.
  for (size_t crlf; (crlf = source.find("\r\n")) != std::string_view::npos;) {
    add(TrimControl(source.substr(0, crlf)));
    source = TrimControl(source.substr(crlf + 2));
  }
  add(source);
  return out;
}

}  // namespace tolvane

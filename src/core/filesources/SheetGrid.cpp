/*
 * Packs the cells of a sheet or page table into compact byte pieces as a reader meets them, then
 * turns them into SourceTable parts whose first row gives the field names. Add encodes each cell
 * as a tag byte, varint row and column steps, and either a zigzag whole number or length-prefixed
 * text; Reach widens the used range. Build reads the pieces back through Reader, either in order
 * or sorted with the last write of a position winning. It pads gaps with NULLs, hands parts to the
 * sink and empties the grid. The rest turns spreadsheet serials and number formats into date, time
 * and elapsed-time text.
 */
#include "filesources/SheetGrid.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace tolvane {

namespace {

// Each piece is reserved at this size, or at the cell's size if larger, so a cell never spans two
// pieces; Reader relies on that when it decodes within one piece.
constexpr size_t kPiece = size_t{1} << 20;
// Tag byte: the low three bits hold the CellKind. kRowStep means a zigzag row step follows,
// kColumn an explicit column, and kWhole a zigzag integer in place of a length and text.
constexpr uint8_t kKindMask = 0x07, kRowStep = 0x08, kColumn = 0x10, kWhole = 0x20;

// Base-128: seven bits per byte, with the high bit set on every byte but the last. For example 240
// is written 0xF0 0x01.
void PutVarint(uint64_t v, uint8_t*& out) {
  while (v >= 0x80) {
    *out++ = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  *out++ = static_cast<uint8_t>(v);
}

// There is no length check, so this must start at the first byte of a varint PutVarint wrote.
uint64_t GetVarint(const uint8_t*& in) {
  uint64_t v = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = *in++;
    v |= uint64_t{b & 0x7Fu} << shift;
    if (!(b & 0x80)) return v;
  }
}

// Maps signed values to unsigned ones so small magnitudes stay short: 0 gives 0, -1 gives 1, 1
// gives 2, -7 gives 13 and 120 gives 240.
uint64_t ZigZag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
int64_t UnZigZag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

// A whole number written as the number prints itself back: "0", "120",
// "-7"; not "007", "+7", "-0" or "1.0".
bool PlainWhole(std::string_view t, int64_t& value) {
  // Twenty characters is the longest int64 with its sign. from_chars then rejects values out of
  // range and trailing characters, so the accepted text comes back exactly from to_chars.
  if (t.empty() || t.size() > 20) return false;
  const size_t digits = t[0] == '-' ? 1 : 0;
  if (digits == t.size() || t[digits] < '0' || t[digits] > '9') return false;
  if (t[digits] == '0' && t.size() > digits + 1) return false;
  if (t == "-0") return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), value);
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

}  // namespace

// NULLs and empty text are not stored, so Build finds them as gaps. Row and column are steps from
// the previous cell, so a run along one row costs no column bytes.
void SheetGrid::Add(uint32_t row, uint32_t col, CellKind kind, std::string_view text) {
  if (kind == CellKind::Null) return;
  if (kind == CellKind::Text && text.empty()) return;
  if (col > UINT16_MAX) return;  // beyond any sheet; readers check their own bounds
  // At most 1 tag byte, 10 bytes for the row step, 3 for a column up to 65535 and 10 for the value
  // or length: 24 bytes.
  uint8_t head[32];
  uint8_t* p = head + 1;
  uint8_t tag = static_cast<uint8_t>(kind);
  // A cell at or before the last position written forces Build to sort. ordered_ is only ever
  // cleared here, never set again.
  if (cells_ && (row < lastRow_ || (row == lastRow_ && int64_t{col} <= lastCol_))) ordered_ = false;
  if (row != lastRow_) {
    tag |= kRowStep;
    PutVarint(ZigZag(int64_t{row} - int64_t{lastRow_}), p);
    lastRow_ = row;
    lastCol_ = -1;
  }
  if (int64_t{col} != lastCol_ + 1) {
    tag |= kColumn;
    PutVarint(col, p);
  }
  lastCol_ = col;
  int64_t whole = 0;
  // Text such as "120" is stored as its number and printed back identically by Reader; "007" stays
  // text.
  const bool plain = PlainWhole(text, whole);
  if (plain) {
    tag |= kWhole;
    PutVarint(ZigZag(whole), p);
  } else {
    PutVarint(text.size(), p);
  }
  head[0] = tag;
  const size_t headSize = static_cast<size_t>(p - head), size = headSize + (plain ? 0 : text.size());
  // A new piece starts when this cell would exceed the last piece's reserved capacity, so no cell
  // is ever split between pieces.
  if (pieces_.empty() || pieces_.back().size() + size > pieces_.back().capacity()) {
    pieces_.emplace_back();
    pieces_.back().reserve(std::max(kPiece, size));
  }
  std::string& piece = pieces_.back();
  piece.append(reinterpret_cast<const char*>(head), headSize);
  if (!plain) piece.append(text);
  ++cells_;
  // Reach alone serves positions that must count without a value, such as a header row that has no
  // cells.
  Reach(row, col);
}

void SheetGrid::Reach(uint32_t row, uint32_t col) {
  reached_ = true;
  r0_ = std::min(r0_, row);
  r1_ = std::max(r1_, row);
  c0_ = std::min(c0_, col);
  c1_ = std::max(c1_, col);
}

// Reads the packed cells in the order they were added.
class SheetGrid::Reader {
 public:
  // With `release`, each piece is freed as soon as Next has passed its end.
  Reader(std::vector<std::string>& pieces, bool release) : pieces_(pieces), release_(release) {}

  // The next cell; false after the last. Where it starts (piece and offset)
  // goes to `piece` and `offset`.
  bool Next(Cell& cell, size_t& piece, size_t& offset) {
    while (piece_ < pieces_.size() && pos_ == pieces_[piece_].size()) {
      if (release_) std::string().swap(pieces_[piece_]);
      ++piece_;
      pos_ = 0;
    }
    if (piece_ == pieces_.size()) return false;
    piece = piece_;
    offset = pos_;
    const auto* in = reinterpret_cast<const uint8_t*>(pieces_[piece_].data()) + pos_;
    const auto* start = in;
    const uint8_t tag = *in++;
    if (tag & kRowStep) {
      row_ += UnZigZag(GetVarint(in));
      col_ = -1;
    }
    // Without kColumn the cell follows the previous one. A row step resets the column to -1, so a
    // row's first cell without kColumn lands in column 0.
    col_ = tag & kColumn ? static_cast<int64_t>(GetVarint(in)) : col_ + 1;
    cell.row = static_cast<uint32_t>(row_);
    cell.col = static_cast<uint32_t>(col_);
    in = Value(tag, in, cell);
    pos_ += static_cast<size_t>(in - start);
    return true;
  }

  // The cell that starts at `offset` of `piece`, met before by Next at
  // `row` and `col`.
  void At(size_t piece, size_t offset, uint32_t row, uint32_t col, Cell& cell) {
    const auto* in = reinterpret_cast<const uint8_t*>(pieces_[piece].data()) + offset;
    const uint8_t tag = *in++;
    if (tag & kRowStep) GetVarint(in);
    if (tag & kColumn) GetVarint(in);
    cell.row = row;
    cell.col = col;
    Value(tag, in, cell);
  }

 private:
  // A whole number's text lives in number_ and is overwritten by the next call. Other text points
  // into the piece, so either kind must be used before the next call or before the piece is
  // released.
  const uint8_t* Value(uint8_t tag, const uint8_t* in, Cell& cell) {
    cell.kind = static_cast<CellKind>(tag & kKindMask);
    if (tag & kWhole) {
      const auto r = std::to_chars(number_, number_ + sizeof number_, UnZigZag(GetVarint(in)));
      cell.text = std::string_view(number_, static_cast<size_t>(r.ptr - number_));
    } else {
      const size_t n = GetVarint(in);
      cell.text = std::string_view(reinterpret_cast<const char*>(in), n);
      in += n;
    }
    return in;
  }

  std::vector<std::string>& pieces_;
  bool release_;
  size_t piece_ = 0, pos_ = 0;
  // The position of the last cell read; each tag's steps are applied to these.
  int64_t row_ = 0, col_ = -1;
  // Room for any int64 in decimal with its sign (at most 20 characters).
  char number_[24];
};

template <typename Fn>
void SheetGrid::VisitCells(bool release, Fn&& visit) {
  Cell cell;
  size_t piece = 0, offset = 0;
  // Cells added in order stream straight through with no index.
  if (ordered_) {
    Reader reader(pieces_, release);
    while (reader.Next(cell, piece, offset)) visit(cell);
    return;
  }
  // Cells out of order: sorted by position, the last written of each kept.
  struct Entry {
    uint32_t row;
    uint16_t col;
    uint32_t piece;
    uint32_t offset;
  };
  std::vector<Entry> entries;
  entries.reserve(cells_);
  // The index points into the pieces, so none may be freed while it is built or read.
  Reader reader(pieces_, false);
  while (reader.Next(cell, piece, offset))
    entries.push_back({cell.row, static_cast<uint16_t>(cell.col), static_cast<uint32_t>(piece),
                       static_cast<uint32_t>(offset)});
  // A stable sort keeps the add order among equal positions, so the last of each run is the last
  // written: (2,1) "a" then (2,1) "b" keeps "b".
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (i + 1 < entries.size() && entries[i + 1].row == e.row && entries[i + 1].col == e.col) continue;
    reader.At(e.piece, e.offset, e.row, e.col, cell);
    visit(cell);
  }
  if (release) std::vector<std::string>().swap(pieces_);
}

void SheetGrid::Build(const std::string& name, const std::string& path,
                      const std::function<void(SourceTable&&)>& sink, size_t partRows) {
  // A grid nothing reached still gives one table, with the single field F1 and no rows.
  if (!reached_) {
    SourceTable out;
    out.name = name;
    out.fields = {"F1"};
    sink(std::move(out));
    return;
  }
  // Both limits must be passed for a refusal. A 10,000 by 10,000 range holding 3 cells is refused,
  // while a dense 8,000 by 8,000 range is kept.
  const uint64_t width = uint64_t{c1_} - c0_ + 1, height = uint64_t{r1_} - r0_ + 1;
  // A stray cell far away would make a table of billions of empty cells.
  if (width * height > 50'000'000ull && width * height > 20ull * cells_)
    FileError(path, "の" + std::string(kind_) + "「" + name + "」の使用範囲が大きすぎます (" +
                        std::to_string(height) + " 行 × " + std::to_string(width) + " 列)。");
  // The first row gives the field names; the kinds of each column are
  // those of all rows under it.
  std::vector<std::string> header(width);
  std::vector<ColumnKinds> kinds(width);
  // The first pass keeps the pieces because the second pass needs them. Header cells give names,
  // not kinds.
  VisitCells(false, [&](const Cell& c) {
    if (c.row == r0_) header[c.col - c0_] = std::string(c.text);
    else kinds[c.col - c0_].Add(c.kind);
  });
  const std::vector<std::string> fields = FieldNames(std::move(header));
  bool sent = false;
  // Every part repeats the names and the kinds of the whole table; every part after the first is
  // marked continues.
  auto fresh = [&] {
    SourceTable t;
    t.name = name;
    t.fields = fields;
    t.columnKinds = kinds;
    t.continues = sent;
    t.Reserve(std::min<uint64_t>(partRows, height - 1) * width, 0);
    return t;
  };
  SourceTable part = fresh();
  size_t rowsInPart = 0;
  uint64_t row = uint64_t{r0_} + 1, col = 0;  // the next position to fill
  // Pads the open row to the full width with NULLs, so every row has width cells, and sends the
  // part once it holds partRows rows.
  auto endRow = [&] {
    for (; col < width; ++col) part.Add(CellKind::Null, {});
    col = 0;
    ++row;
    if (++rowsInPart == partRows) {
      sink(std::move(part));
      sent = true;
      part = fresh();
      rowsInPart = 0;
    }
  };
  // The second pass frees pieces as it passes them. Rows without cells come out as NULL rows: with
  // the header on row 0 and cells only on row 2, rows 1 and 2 are both written.
  VisitCells(true, [&](const Cell& c) {
    if (c.row == r0_) return;
    while (row < c.row) endRow();
    for (; col < c.col - c0_; ++col) part.Add(CellKind::Null, {});
    part.Add(c.kind, c.text);
    ++col;
  });
  while (row <= r1_) endRow();
  // A table with only a header row still sends one part, with no rows.
  if (rowsInPart > 0 || !sent) sink(std::move(part));
  *this = SheetGrid(kind_);
}

// With SIZE_MAX rows per part the sink is called once.
SourceTable SheetGrid::Build(const std::string& name, const std::string& path) {
  SourceTable out;
  Build(name, path, [&](SourceTable&& t) { out = std::move(t); }, SIZE_MAX);
  return out;
}

uint64_t SheetGrid::Area() const {
  if (!reached_) return 0;
  return (uint64_t{c1_} - c0_ + 1) * (uint64_t{r1_} - r0_ + 1);
}

// Totals build up over every grid checked on this budget, so many sparse sheets together can trip
// the limit; the message names the grid that did.
void EmptyCellBudget::Check(const SheetGrid& grid, const std::string& name, const std::string& path) {
  const uint64_t area = grid.Area(), cells = grid.Cells();
  empty_ += area - std::min<uint64_t>(area, cells);
  cells_ += cells;
  if (empty_ > 1'000'000 && empty_ > 16 * cells_)
    FileError(path, "のシート「" + name + "」の使用範囲が大きすぎます (" + std::to_string(area) +
                        " セルのうち値のあるものは " + std::to_string(cells) + " 個です)。");
}

// Serials that are not finite or lie outside 0 to 2958466 come out as the plain number.
std::string ExcelDateText(double serial, bool date1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", serial);
    return buf;
  }
  long long days = static_cast<long long>(std::floor(serial));
  // The fraction is rounded to whole seconds; 0.9999999 of a day rounds to 86400 and carries into
  // the next day.
  long long secs = std::llround((serial - static_cast<double>(days)) * 86400.0);
  if (secs >= 86400) {
    ++days;
    secs -= 86400;
  }
  char buf[96];
  const int hh = static_cast<int>(secs / 3600), mm = static_cast<int>(secs / 60 % 60),
            ss = static_cast<int>(secs % 60);
  // A time alone (no whole day) is a time of day in either date system.
  if (days == 0) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss);
    return buf;
  }
  // Days since 1970-01-01. The 1900 system counts a 29 February 1900 that
  // never was: serials from 61 on are one day ahead.
  long long z = date1904 ? days - 24107 : days - (days >= 61 ? 25569 : 25568);
  // Civil date from days (proleptic Gregorian).
  z += 719468;
  // Days are counted from 1 March of year 0 and cut into 400-year eras of 146097 days. The year
  // runs from March, so January and February add one to it. Serial 25569 in the 1900 system gives
  // z = 0 before the shift: 1970-01-01.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  // A whole day prints as a date alone.
  if (secs == 0)
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld", y, m, d);
  else
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02d:%02d:%02d", y, m, d, hh, mm, ss);
  return buf;
}

namespace {

// Reads the first section of a number format outside quotes, escapes and
// brackets (colours, conditions, locales) up to its first date or time
// part: 'h', 'm' or 's' for an elapsed-time bracket ([h], [mm], [ss]), 'd'
// for any other date or time letter, 0 when there is none.
char FormatKind(std::string_view code) {
  bool quoted = false;
  for (size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    else if (c == '\\' || c == '_' || c == '*') ++i;
    else if (c == ';') break;  // only the first section counts
    else if (c == '[') {
      const size_t close = code.find(']', i);
      // An unclosed bracket ends the scan with no date part found.
      if (close == std::string_view::npos) break;
      const std::string_view in = code.substr(i + 1, close - i - 1);
      // [h]/[H], [mm] and [ss]; "[Magenta]" and "[$-411]" are no time.
      const char first = in.empty() ? 0 : in[0];
      // Only lowercase m and s are checked, so "[Magenta]" is skipped. "[h]:mm" gives 'h' and
      // "[mm]:ss" gives 'm', while a mixed bracket such as "[hh:mm]" gives 'd'.
      if (first == 'h' || first == 'H' || first == 'm' || first == 's')
        return in.find_first_not_of(first) == std::string_view::npos ? static_cast<char>(first | 0x20) : 'd';
      i = close;
    } else if (c == 'y' || c == 'Y' || c == 'd' || c == 'D' || c == 'h' || c == 'H' || c == 's' ||
               c == 'S' || c == 'm' || c == 'M' || c == 'g') {
      return 'd';
    } else if (c == 'e' && !(i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-'))) {
      return 'd';  // the Japanese era year; "e+" is an exponent
    }
  }
  return 0;
}

}  // namespace

char ElapsedUnit(int numFmtId, std::string_view code) {
  if (code.empty()) return numFmtId == 46 ? 'h' : 0;  // the built-in "[h]:mm:ss"
  const char kind = FormatKind(code);
  // Only elapsed units are returned; a plain date or time format gives 0.
  return kind == 'd' ? 0 : kind;
}

std::string ElapsedText(double serial, char unit) {
  if (!std::isfinite(serial) || std::fabs(serial) > 1e9) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", serial);
    return buf;
  }
  // The magnitude is rounded to seconds and the sign is written separately, so a value that rounds
  // to zero shows no minus. For example, 1.5 days as 'h' is 129600 s, "36:00:00", and as 'm' it is
  // "2160:00".
  long long secs = std::llround(std::fabs(serial) * 86400.0);
  const char* sign = serial < 0 && secs ? "-" : "";
  char buf[64];
  if (unit == 's') std::snprintf(buf, sizeof buf, "%s%lld", sign, secs);
  else if (unit == 'm') std::snprintf(buf, sizeof buf, "%s%lld:%02lld", sign, secs / 60, secs % 60);
  else std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld", sign, secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

bool IsDateFormat(int id, std::string_view code) {
  // The built-in date and time formats, the Japanese ones included.
  if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
      (id >= 50 && id <= 58))
    return true;
  if (code.empty()) return false;
  // "General" holds an 'e' that is not followed by a sign, which FormatKind would take for the era
  // year.
  if (code.size() == 7) {
    std::string lower(code);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == "general") return false;
  }
  return FormatKind(code) != 0;
}

}  // namespace tolvane

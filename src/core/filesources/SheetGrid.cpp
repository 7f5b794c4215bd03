#include "filesources/SheetGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace tolvane {

void SheetGrid::Add(uint32_t row, uint32_t col, CellKind kind, std::string_view text) {
  if (kind == CellKind::Null) return;
  if (kind == CellKind::Text && text.empty()) return;
  if (col > UINT16_MAX) return;  // beyond any sheet; readers check their own bounds
  cells_.push_back({row, static_cast<uint16_t>(col), kind, text_.size()});
  text_.append(text);
}

SourceTable SheetGrid::Build(const std::string& name, const std::string& path) const {
  SourceTable out;
  out.name = name;
  if (cells_.empty()) {
    out.fields = {"F1"};
    return out;
  }
  uint32_t r0, r1, c0, c1;
  Range(r0, r1, c0, c1);
  const uint64_t width = c1 - c0 + 1, height = r1 - r0 + 1;
  // A stray cell far away would make a table of billions of empty cells.
  if (width * height > 50'000'000ull && width * height > 20ull * cells_.size())
    FileError(path, "のシート「" + name + "」の使用範囲が大きすぎます (" +
                        std::to_string(height) + " 行 × " + std::to_string(width) + " 列)。");
  // Index of the cell at each position (the last one written wins).
  std::vector<uint32_t> at(width * height, UINT32_MAX);
  for (size_t i = 0; i < cells_.size(); ++i)
    at[(cells_[i].row - r0) * width + (cells_[i].col - c0)] = static_cast<uint32_t>(i);
  auto text = [&](uint32_t i) {
    const uint64_t end = i + 1 < cells_.size() ? cells_[i + 1].begin : text_.size();
    return std::string_view(text_).substr(cells_[i].begin, end - cells_[i].begin);
  };
  std::vector<std::string> header(width);
  for (uint64_t c = 0; c < width; ++c)
    if (at[c] != UINT32_MAX) header[c] = std::string(text(at[c]));
  out.fields = FieldNames(std::move(header));
  out.Reserve((height - 1) * width, text_.size());
  for (uint64_t r = 1; r < height; ++r)
    for (uint64_t c = 0; c < width; ++c) {
      const uint32_t i = at[r * width + c];
      if (i == UINT32_MAX) out.Add(CellKind::Null, {});
      else out.Add(cells_[i].kind, text(i));
    }
  return out;
}

void SheetGrid::Range(uint32_t& r0, uint32_t& r1, uint32_t& c0, uint32_t& c1) const {
  r0 = c0 = UINT32_MAX;
  r1 = c1 = 0;
  for (const auto& c : cells_) {
    r0 = std::min(r0, c.row);
    r1 = std::max(r1, c.row);
    c0 = std::min<uint32_t>(c0, c.col);
    c1 = std::max<uint32_t>(c1, c.col);
  }
}

uint64_t SheetGrid::Area() const {
  if (cells_.empty()) return 0;
  uint32_t r0, r1, c0, c1;
  Range(r0, r1, c0, c1);
  return (uint64_t{c1} - c0 + 1) * (uint64_t{r1} - r0 + 1);
}

void EmptyCellBudget::Check(const SheetGrid& grid, const std::string& name, const std::string& path) {
  const uint64_t area = grid.Area(), cells = grid.Cells();
  empty_ += area - std::min<uint64_t>(area, cells);
  cells_ += cells;
  if (empty_ > 1'000'000 && empty_ > 16 * cells_)
    FileError(path, "のシート「" + name + "」の使用範囲が大きすぎます (" + std::to_string(area) +
                        " セルのうち値のあるものは " + std::to_string(cells) + " 個です)。");
}

std::string ExcelDateText(double serial, bool date1904) {
  if (!std::isfinite(serial) || serial < 0 || serial > 2958466) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", serial);
    return buf;
  }
  long long days = static_cast<long long>(std::floor(serial));
  long long secs = std::llround((serial - static_cast<double>(days)) * 86400.0);
  if (secs >= 86400) {
    ++days;
    secs -= 86400;
  }
  char buf[96];
  const int hh = static_cast<int>(secs / 3600), mm = static_cast<int>(secs / 60 % 60),
            ss = static_cast<int>(secs % 60);
  if (days == 0 && !date1904) {
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hh, mm, ss);
    return buf;
  }
  // Days since 1970-01-01. The 1900 system counts a 29 February 1900 that
  // never was: serials from 61 on are one day ahead.
  long long z = date1904 ? days - 24107 : days - (days >= 61 ? 25569 : 25568);
  // Civil date from days (proleptic Gregorian).
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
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
      if (close == std::string_view::npos) break;
      const std::string_view in = code.substr(i + 1, close - i - 1);
      // [h]/[H], [mm] and [ss]; "[Magenta]" and "[$-411]" are no time.
      const char first = in.empty() ? 0 : in[0];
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
  return kind == 'd' ? 0 : kind;
}

std::string ElapsedText(double serial, char unit) {
  if (!std::isfinite(serial) || std::fabs(serial) > 1e9) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", serial);
    return buf;
  }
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
  if (code.size() == 7) {
    std::string lower(code);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (lower == "general") return false;
  }
  return FormatKind(code) != 0;
}

}  // namespace tolvane

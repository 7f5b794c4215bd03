#include "filesources/XlsReader.h"

#include <freexl.h>

#include <cstdio>
#include <sys/stat.h>

#include "filesources/SheetGrid.h"

namespace tolvane {
namespace {

[[noreturn]] void XlsError(const std::string& path, int rc) {
  switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
      FileError(path, "を開けません。");
    case FREEXL_INSUFFICIENT_MEMORY:
      FileError(path, "を読むためのメモリが足りません。");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      FileError(path, "は Excel 97-2003 のブック (.xls) ではありません。");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
      FileError(path, "の文字コードを読めません。");
    default:
      FileError(path, "は壊れています (Excel ブックとして読めません。freexl " + std::to_string(rc) + ")。");
  }
}

struct Handle {
  const void* h = nullptr;
  ~Handle() {
    if (h) freexl_close(h);
  }
};

std::string Number(double d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  return buf;
}

}  // namespace

std::vector<SourceTable> ReadXlsFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) FileError(path, "を開けません。");
  Handle wb;
  int rc = freexl_open(path.c_str(), &wb.h);
  if (rc != FREEXL_OK) XlsError(path, rc);
  unsigned int sheets = 0;
  if ((rc = freexl_get_info(wb.h, FREEXL_BIFF_SHEET_COUNT, &sheets)) != FREEXL_OK) XlsError(path, rc);
  if (sheets == 0) FileError(path, "はシートを含んでいません。");
  std::vector<SourceTable> out;
  for (unsigned short s = 0; s < sheets; ++s) {
    const char* name = nullptr;
    if ((rc = freexl_get_worksheet_name(wb.h, s, &name)) != FREEXL_OK) XlsError(path, rc);
    if ((rc = freexl_select_active_worksheet(wb.h, s)) != FREEXL_OK) XlsError(path, rc);
    unsigned int rows = 0;
    unsigned short cols = 0;
    if ((rc = freexl_worksheet_dimensions(wb.h, &rows, &cols)) != FREEXL_OK) XlsError(path, rc);
    SheetGrid grid;
    for (unsigned int r = 0; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        FreeXL_CellValue v;
        if ((rc = freexl_get_cell_value(wb.h, r, c, &v)) != FREEXL_OK) XlsError(path, rc);
        switch (v.type) {
          case FREEXL_CELL_INT:
            grid.Add(r, c, CellKind::Number, std::to_string(v.value.int_value));
            break;
          case FREEXL_CELL_DOUBLE:
            grid.Add(r, c, CellKind::Number, Number(v.value.double_value));
            break;
          case FREEXL_CELL_TEXT:
          case FREEXL_CELL_SST_TEXT:
            grid.Add(r, c, CellKind::Text, v.value.text_value ? v.value.text_value : "");
            break;
          case FREEXL_CELL_DATE:
          case FREEXL_CELL_DATETIME:
          case FREEXL_CELL_TIME:
            grid.Add(r, c, CellKind::Date, v.value.text_value ? v.value.text_value : "");
            break;
          default:
            break;
        }
      }
    out.push_back(grid.Build(std::string(name ? name : "") + "$", path));
  }
  return out;
}

}  // namespace tolvane

/*
 * Turns one SQLColumns row into an ADO type code with a defined size, a precision and a numeric
 * scale. ShapeOfOdbcColumn normalises the ODBC 2 date and time codes, and optionally takes the
 * type and sizes from the parsed TYPE_NAME instead of the driver's numbers. It then splits the
 * work three ways: texts and binaries get a size, exact numerics get their digits as size, and the
 * listed fixed-size types get their byte count from kFixedSizes.
 */
#include "odbc/OdbcTypeMapping.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

namespace tolvane {
namespace {

// The types whose defined size is a count of characters or bytes; read from a bare type name,
// their size starts at 0 rather than -1.
bool IsTextOrBinary(int sqlType) {
  switch (sqlType) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
      return true;
    default:
      return false;
  }
}

bool IsExactNumeric(int sqlType) { return sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC; }

// The digits (or characters) and the bytes of a value of a fixed-size type,
// for drivers that leave them out or report them wrongly.
struct FixedSize {
  int sqlType;
  long long precision;
  long long bytes;
};
// Searched linearly by FixedSizeOf; a type missing from it gets its sizes from the driver's
// BUFFER_LENGTH instead.
constexpr FixedSize kFixedSizes[] = {
    {SQL_BIT, 1, 1},          {SQL_TINYINT, 3, 1},  {SQL_SMALLINT, 5, 2},
    {SQL_INTEGER, 10, 4},     {SQL_BIGINT, 19, 8},  {SQL_REAL, 7, 4},
    {SQL_FLOAT, 15, 8},       {SQL_DOUBLE, 15, 8},  {SQL_TYPE_DATE, 10, 6},
    {SQL_TYPE_TIME, 8, 6},    {SQL_TYPE_TIMESTAMP, 19, 16}, {SQL_GUID, 36, 16},
};

const FixedSize* FixedSizeOf(int sqlType) {
  for (const auto& f : kFixedSizes)
    if (f.sqlType == sqlType) return &f;
  return nullptr;
}

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values, which
// is undefined.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "decimal(8, 3)" gives the base "decimal" and the arguments 8 and 3.
void ParseTypeName(const std::string& typeName, std::string& base, std::vector<long long>& args) {
  // Without '(' the whole name is the base; trailing blanks go, so "decimal (8,3)" also gives
  // "decimal".
  const size_t open = typeName.find('(');
  base = Lower(typeName.substr(0, open));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  args.clear();
  if (open == std::string::npos) return;
  const size_t close = typeName.find(')', open);
  if (close == std::string::npos) return;
  const std::string inner = typeName.substr(open + 1, close - open - 1);
  size_t pos = 0;
  // For "decimal(8, 3)" inner is "8, 3": the first part "8" gives 8, pos moves to 2, the part " 3"
  // gives 3 because strtoll skips leading blanks, and pos 5 then ends the loop.
  while (pos <= inner.size()) {
    size_t comma = inner.find(',', pos);
    if (comma == std::string::npos) comma = inner.size();
    const std::string part = inner.substr(pos, comma - pos);
    char* end = nullptr;
    const long long v = std::strtoll(part.c_str(), &end, 10);
    // "()" or a word such as "varchar(max)" leaves args empty.
    if (end == part.c_str()) break;  // not a number: no further sizes
    args.push_back(v);
    pos = comma + 1;
  }
}

// Both a NULL and a negative driver value become -1, so later steps test "> 0" or ">= 0" only.
long long Known(const std::optional<long long>& v) { return v && *v >= 0 ? *v : -1; }

}  // namespace

// Only the integer types have an unsigned code; the ODBC 2 date and time codes map like their ODBC
// 3 forms.
int AdoTypeOfSqlType(int sqlType, bool isUnsigned) {
  switch (sqlType) {
    case SQL_CHAR: return 129;
    case SQL_VARCHAR: return 200;
    case SQL_LONGVARCHAR: return 201;
    case SQL_WCHAR: return 130;
    case SQL_WVARCHAR: return 202;
    case SQL_WLONGVARCHAR: return 203;
    case SQL_DECIMAL: return 14;
    case SQL_NUMERIC: return 131;
    case SQL_SMALLINT: return isUnsigned ? 18 : 2;
    case SQL_INTEGER: return isUnsigned ? 19 : 3;
    case SQL_BIGINT: return isUnsigned ? 21 : 20;
    case SQL_TINYINT: return isUnsigned ? 17 : 16;
    case SQL_REAL: return 4;
    case SQL_FLOAT: case SQL_DOUBLE: return 5;
    case SQL_BIT: return 11;
    case SQL_TYPE_DATE: case SQL_DATE: return 133;
    case SQL_TYPE_TIME: case SQL_TIME: return 134;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return 135;
    case SQL_BINARY: return 128;
    case SQL_VARBINARY: return 204;
    case SQL_LONGVARBINARY: return 205;
    case SQL_GUID: return 72;
    default: return kAdoUnknownType;
  }
}

AdoColumnShape ShapeOfOdbcColumn(const OdbcColumnDescription& c, bool sizesFromTypeName) {
  int sqlType = c.dataType;
  // ODBC 2 date and time codes mean the same as their ODBC 3 successors.
  if (sqlType == SQL_DATE) sqlType = SQL_TYPE_DATE;
  if (sqlType == SQL_TIME) sqlType = SQL_TYPE_TIME;
  if (sqlType == SQL_TIMESTAMP) sqlType = SQL_TYPE_TIMESTAMP;
  const std::string lowerName = Lower(c.typeName);
  // The SQL type code carries no sign, so signedness is taken from the name alone.
  const bool isUnsigned = lowerName.find("unsigned") != std::string::npos;

  long long columnSize = Known(c.columnSize);
  long long bytes = Known(c.bufferLength);
  long long digits = Known(c.decimalDigits);
  long long octets = Known(c.charOctetLength);

  // "numeric(8,3)" gives precision 8 and scale 3; "int" with SQL_INTEGER gives precision 10 from
  // kFixedSizes; "varchar" without arguments gives size 0. The driver's byte and octet counts are
  // dropped.
  if (sizesFromTypeName) {
    std::string base;
    std::vector<long long> args;
    ParseTypeName(c.typeName, base, args);
    if (base == "numeric") sqlType = SQL_NUMERIC;
    if (base == "decimal") sqlType = SQL_DECIMAL;
    const FixedSize* fixed = FixedSizeOf(sqlType);
    columnSize = !args.empty() ? args[0] : (fixed ? fixed->precision : (IsTextOrBinary(sqlType) ? 0 : -1));
    digits = args.size() > 1 ? args[1] : 0;
    bytes = -1;
    octets = -1;
  }

  AdoColumnShape s;
  s.type = AdoTypeOfSqlType(sqlType, isUnsigned);
  if (IsTextOrBinary(sqlType)) {
    // Characters for texts, bytes for binaries: what the declaration says.
    s.definedSize = columnSize > 0 ? columnSize : (octets > 0 ? octets : (bytes > 0 ? bytes : 0));
    return s;
  }
  const FixedSize* fixed = FixedSizeOf(sqlType);
  // An unknown size (-1) falls back to the table's precision, else 0.
  s.precision = columnSize >= 0 ? columnSize : (fixed ? fixed->precision : 0);
  // A decimal's size is its digits; a fixed-size type's is the bytes of its
  // value (drivers disagree on them, and some count a text form instead).
  if (IsExactNumeric(sqlType)) s.definedSize = s.precision;
  else if (fixed) s.definedSize = fixed->bytes;
  else s.definedSize = bytes >= 0 ? bytes : 0;
  // An unknown scale of -1 becomes 0.
  s.numericScale = static_cast<int>(std::clamp<long long>(digits, 0, 255));
  return s;
}

}  // namespace tolvane

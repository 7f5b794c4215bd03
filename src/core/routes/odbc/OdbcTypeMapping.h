#pragma once
// How a column that SQLColumns describes becomes an ADO type code with a
// defined size, a precision and a numeric scale.
#include <optional>
#include <string>

namespace tolvane {

// One SQLColumns row as the driver gave it; an empty value is NULL (or a
// negative "unknown" size).
struct OdbcColumnDescription {
  int dataType = 0;  // DATA_TYPE
  std::string typeName;  // TYPE_NAME
  std::optional<long long> columnSize;       // COLUMN_SIZE
  std::optional<long long> bufferLength;     // BUFFER_LENGTH
  std::optional<long long> decimalDigits;    // DECIMAL_DIGITS
  std::optional<long long> charOctetLength;  // CHAR_OCTET_LENGTH
};

struct AdoColumnShape {
  int type = 0;
  long long definedSize = 0;
  long long precision = 0;
  int numericScale = 0;
};

// The ADO type code of an ODBC SQL type; every type without an ADO
// counterpart gives kAdoUnknownType.
constexpr int kAdoUnknownType = 1;
int AdoTypeOfSqlType(int sqlType, bool isUnsigned);

// The whole mapping. With sizesFromTypeName (a driver whose sizes cannot be
// trusted, and whose TYPE_NAME carries the declared type, "varchar(50)")
// the type and sizes are read from TYPE_NAME.
AdoColumnShape ShapeOfOdbcColumn(const OdbcColumnDescription& column, bool sizesFromTypeName);

}  // namespace tolvane

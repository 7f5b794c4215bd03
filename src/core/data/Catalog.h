#pragma once
// What a catalog read gives: the tables of a data source and the columns of
// one table, in the order the source lists them. Texts are UTF-8.
#include <cstdint>
#include <string>
#include <vector>

namespace tolvane {

struct CatalogTable {
  std::string name;
  std::string type;  // the source's own table-type text ("TABLE", "VIEW", ...)
};

struct CatalogColumn {
  std::string name;
  int type = 0;              // the field type code shown by the field list
  int64_t definedSize = 0;   // characters or bytes, as the type counts them
  int precision = 0;         // digits of a number type
  int numericScale = 0;      // digits after the point
};

// A column's type code, defined size, precision and scale, without a name.
inline CatalogColumn ColumnShape(int type, int64_t size, int precision, int scale) {
  CatalogColumn c;
  c.type = type;
  c.definedSize = size;
  c.precision = precision;
  c.numericScale = scale;
  return c;
}

using CatalogTables = std::vector<CatalogTable>;
using CatalogColumns = std::vector<CatalogColumn>;

}  // namespace tolvane

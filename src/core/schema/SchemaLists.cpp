/*
 * Builds the text rows shown in the table and field lists. Each header's first cell is empty and
 * each row's first cell is its 1-based number. A field's type code becomes a name through
 * kTypeNames, and its digits and scale are given as whole numbers.
 */
#include "schema/SchemaLists.h"

#include <algorithm>

#include "platform/Encoding.h"

namespace tolvane {
namespace {

struct TypeName {
  int code;
  const char* name;
};

// Codes missing from this table, such as 1 or 15, get the name "Unknown".
constexpr TypeName kTypeNames[] = {
    {0, "Empty"},        {2, "SmallInt"},       {3, "Integer"},         {4, "Single"},
    {5, "Double"},       {6, "Currency"},       {7, "Date"},            {8, "BSTR"},
    {9, "IDispatch"},    {10, "Error"},         {11, "Boolean"},        {12, "Variant"},
    {13, "IUnknown"},    {14, "Decimal"},       {16, "TinyInt"},        {17, "UnsignedTinyInt"},
    {18, "UnsignedSmallInt"}, {19, "UnsignedInt"}, {20, "BigInt"},      {21, "UnsignedBigInt"},
    {64, "FileTime"},    {72, "GUID"},          {128, "Binary"},        {129, "Char"},
    {130, "WChar"},      {131, "Numeric"},      {132, "UserDefined"},   {133, "DBDate"},
    {134, "DBTime"},     {135, "DBTimeStamp"},  {136, "Chapter"},       {138, "PropVariant"},
    {139, "VarNumeric"}, {200, "VarChar"},      {201, "LongVarChar"},   {202, "VarWChar"},
    {203, "LongVarWChar"}, {204, "VarBinary"},  {205, "LongVarBinary"},
};

}  // namespace

const ListRow& TableListHeader() {
  // Built once on first use and shared by reference; the empty first cell heads the number column.
  static const ListRow header = {"", std::string("ﾃｰﾌﾞﾙ名"), std::string("ﾃｰﾌﾞﾙﾀｲﾌﾟ")};
  return header;
}

const ListRow& FieldListHeader() {
  static const ListRow header = {"", std::string("ﾌｨｰﾙﾄﾞ名"), std::string("型"), std::string("桁"), std::string("精度")};
  return header;
}

// Index 0 is shown as "1".
ListRow TableListRow(size_t index, const CatalogTable& table) {
  return {std::to_string(index + 1), table.name, table.type};
}

ListRow FieldListRow(size_t index, const CatalogColumn& column) {
  return {std::to_string(index + 1), column.name, GetDataTypeName(column.type),
          std::to_string(FieldDigits(column)),
          std::to_string(std::clamp(column.numericScale, 0, 255))};
}

std::string GetDataTypeName(int code) {
  // This is a linear search, and the first entry with the code wins.
  for (const auto& t : kTypeNames)
    if (t.code == code) return t.name;
  return "Unknown";
}

// The larger of defined size and precision is used, so definedSize 4 with precision 10 gives 10.
long long FieldDigits(const CatalogColumn& column) {
  const long long d = column.definedSize;
  const long long p = column.precision;
  return d > p ? d : p;
}

}  // namespace tolvane

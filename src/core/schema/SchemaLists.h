#pragma once
// The texts of the table list and the field list: their header rows and one
// row per table or column, as the windows show them and the command line
// prints them. UTF-8.
#include <string>
#include <vector>

#include "data/Catalog.h"

namespace tolvane {

using ListRow = std::vector<std::string>;

// Row number, "ﾃｰﾌﾞﾙ名", "ﾃｰﾌﾞﾙﾀｲﾌﾟ"; the row-number header is empty.
const ListRow& TableListHeader();
// Row number, "ﾌｨｰﾙﾄﾞ名", "型", "桁", "精度".
const ListRow& FieldListHeader();

// `index` is the 0-based position in the catalog; the row number is index + 1.
ListRow TableListRow(size_t index, const CatalogTable& table);
ListRow FieldListRow(size_t index, const CatalogColumn& column);

// The name of a field type code; "Unknown" for a code without one.
std::string GetDataTypeName(int code);

// The "桁" of a column: the defined size when it is greater than the
// precision, otherwise the precision.
long long FieldDigits(const CatalogColumn& column);

}  // namespace tolvane

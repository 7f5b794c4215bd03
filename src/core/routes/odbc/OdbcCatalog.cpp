// The catalog over ODBC: SQLTables and SQLColumns. Names cross the driver
// boundary as UTF-8 and are CP932 inside.
#include <sql.h>
#include <sqlext.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "odbc/OdbcConnection.h"
#include "odbc/OdbcTypeMapping.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {
namespace {

// The error of a failing catalog call: the call's name and the driver's text.
[[noreturn]] void RaiseCall(const char* call, SQLSMALLINT type, SQLHANDLE handle) {
  std::string message = std::string("カタログを読めません（") + call + std::string("）。");
  const std::string text = OdbcDiagnostics(type, handle);
  if (!text.empty()) message += "\n" + text;
  throw EError(message);
}

struct StmtDeleter {
  void operator()(void* h) const {
    if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};
using Stmt = std::unique_ptr<void, StmtDeleter>;

Stmt NewStatement(void* dbc, const char* call) {
  if (!dbc) throw EError(std::string("カタログを読めません（") + call + std::string("）。\n") + std::string("接続が開かれていません。"));
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h))) RaiseCall(call, SQL_HANDLE_DBC, dbc);
  return Stmt(h);
}

bool NextRow(SQLHSTMT h, const char* call) {
  const SQLRETURN rc = SQLFetch(h);
  if (rc == SQL_NO_DATA) return false;
  if (!SQL_SUCCEEDED(rc)) RaiseCall(call, SQL_HANDLE_STMT, h);
  return true;
}

// A text column of the current row, CP932; empty for NULL.
std::string TextAt(SQLHSTMT h, SQLUSMALLINT column, std::string& scratch) {
  if (!OdbcGetText(h, column, scratch)) return {};
  return std::string(scratch);
}

// A number column of the current row; nothing for NULL or a value that is
// no number.
std::optional<long long> NumberAt(SQLHSTMT h, SQLUSMALLINT column, std::string& scratch) {
  if (!OdbcGetText(h, column, scratch) || scratch.empty()) return std::nullopt;
  char* end = nullptr;
  const long long v = std::strtoll(scratch.c_str(), &end, 10);
  if (end == scratch.c_str()) return std::nullopt;
  return v;
}

std::string DriverName(void* dbc) {
  SQLCHAR name[256] = {0};
  SQLSMALLINT len = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &len))) return {};
  std::string s(reinterpret_cast<char*>(name));
  for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return s;
}

// Rows of a catalog that belong to the connection's own database: those of
// its current catalog, and those of sources that have no catalogs.
bool InCurrentCatalog(const std::string& rowCatalog, const std::string& current) {
  return rowCatalog.empty() || current.empty() || rowCatalog == current;
}

}  // namespace

CatalogTables OdbcConnection::Tables() {
  const char* call = "SQLTables";
  Stmt stmt = NewStatement(dbc_, call);
  SQLHSTMT h = stmt.get();
  if (!SQL_SUCCEEDED(SQLTables(h, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0)))
    RaiseCall(call, SQL_HANDLE_STMT, h);
  const std::string current = CurrentCatalog();
  CatalogTables tables;
  std::string scratch;
  while (NextRow(h, call)) {
    // TABLE_CAT, TABLE_SCHEM, TABLE_NAME, TABLE_TYPE, read in column order.
    std::string catalog = TextAt(h, 1, scratch);
    if (!InCurrentCatalog(catalog, current)) continue;
    CatalogTable t;
    t.name = TextAt(h, 3, scratch);
    t.type = TextAt(h, 4, scratch);
    tables.push_back(std::move(t));
  }
  return tables;
}

CatalogColumns OdbcConnection::Columns(const std::string& table) {
  const char* call = "SQLColumns";
  Stmt stmt = NewStatement(dbc_, call);
  SQLHSTMT h = stmt.get();
  // The name goes as a search pattern: "_" and "%" in it match more than
  // the table, never less, and the rows of other tables are dropped below.
  // Drivers that take the argument literally find the table all the same.
  std::string name = std::string(table);
  if (!SQL_SUCCEEDED(SQLColumns(h, nullptr, 0, nullptr, 0, reinterpret_cast<SQLCHAR*>(name.data()),
                                static_cast<SQLSMALLINT>(name.size()), nullptr, 0)))
    RaiseCall(call, SQL_HANDLE_STMT, h);

  const std::string current = CurrentCatalog();
  // One driver's sizes are wrong but its type names carry the declared ones.
  const bool sizesFromTypeName = DriverName(dbc_).find("sqlite") != std::string::npos;
  CatalogColumns columns;
  std::string scratch;
  bool found = false;
  std::string ownerCatalog, ownerSchema;  // of the table whose columns are kept
  while (NextRow(h, call)) {
    // TABLE_CAT 1, TABLE_SCHEM 2, TABLE_NAME 3, COLUMN_NAME 4, DATA_TYPE 5,
    // TYPE_NAME 6, COLUMN_SIZE 7, BUFFER_LENGTH 8, DECIMAL_DIGITS 9,
    // CHAR_OCTET_LENGTH 16; read in column order.
    std::string catalog = TextAt(h, 1, scratch);
    std::string schema = TextAt(h, 2, scratch);
    if (TextAt(h, 3, scratch) != table || !InCurrentCatalog(catalog, current)) continue;
    // A name held by several schemas: the first one listed is the table.
    if (!found) {
      found = true;
      ownerCatalog = catalog;
      ownerSchema = schema;
    } else if (catalog != ownerCatalog || schema != ownerSchema) {
      continue;
    }
    CatalogColumn c;
    c.name = TextAt(h, 4, scratch);
    OdbcColumnDescription d;
    d.dataType = static_cast<int>(NumberAt(h, 5, scratch).value_or(0));
    d.typeName = TextAt(h, 6, scratch);
    d.columnSize = NumberAt(h, 7, scratch);
    d.bufferLength = NumberAt(h, 8, scratch);
    d.decimalDigits = NumberAt(h, 9, scratch);
    d.charOctetLength = NumberAt(h, 16, scratch);
    const AdoColumnShape shape = ShapeOfOdbcColumn(d, sizesFromTypeName);
    c.type = shape.type;
    c.definedSize = shape.definedSize;
    c.precision = static_cast<int>(shape.precision);
    c.numericScale = shape.numericScale;
    columns.push_back(std::move(c));
  }
  if (found) return columns;

  // No columns: a table without any, or no such table at all.
  stmt.reset();
  for (const CatalogTable& t : Tables())
    if (t.name == table) return columns;
  throw EError(std::string("カタログを読めません（") + call + std::string("）。\n") + std::string("テーブル「") + table +
               std::string("」はカタログにありません。"));
}

}  // namespace tolvane

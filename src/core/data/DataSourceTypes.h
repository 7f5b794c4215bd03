#pragma once
// The sixteen data source types, the text form of a connection descriptor
// and the connection string a descriptor yields.
#include <string>
#include <vector>

namespace tolvane {

// The five texts that define a connection.
struct Descriptor {
  std::string provider;
  std::string dataSource;
  std::string userId;
  std::string password;
  std::string extendedProperties;

  // The five fields joined by single commas, untrimmed.
  std::string Join() const;
  bool operator==(const Descriptor&) const = default;
};

// The type codes of the type table. None is a provider outside the table.
// Code that treats types differently switches over this enumeration without
// a default, so the compiler names any type a switch forgets.
enum class SourceCode {
  None = 0,
  Access97 = 10,
  Access2000 = 11,
  Access2007 = 12,
  Excel97 = 20,
  Excel2000 = 21,
  Excel2007 = 22,
  TextCsv = 30,
  Html = 31,
  OracleMicrosoft = 40,
  OracleOracle = 41,
  SqlServer = 50,
  Odbc = 60,
  PostgreSql = 70,
  MySql = 80,
  Outlook = 90,
  SQLite = 100,
};

// The code as the type table writes it ("50"); empty for None.
std::string CodeText(SourceCode code);

// One row of the type table.
struct DataSourceType {
  const char* name;
  SourceCode code;
  const char* provider;
  const char* extendedProperties;
  const char* defaultExt;
  const char* filter;  // the part before "All Files (*.*)|*.*"
  bool browse;         // the connection dialog's browse button is enabled
};

// The rows in the order the connection dialog lists them (row 1 first).
const std::vector<DataSourceType>& DataSourceTypes();

SourceCode TypeCodeOf(const std::string& provider, const std::string& extendedProperties);
std::string TypeNameOf(const std::string& provider, const std::string& extendedProperties);

std::string ProviderOf(const std::string& typeName);
// Whether the type's data source is a file or folder chosen with a browse button.
bool BrowseOf(const std::string& typeName);
// The descriptor of a type and the fields a user enters, each field trimmed.
std::string MakeDescriptor(const std::string& typeName, const std::string& dataSource,
                           const std::string& userId, const std::string& password);
std::string ExtendedPropertiesOf(const std::string& typeName);
std::string DefaultExtOf(const std::string& typeName);
// The type's filter followed by "All Files (*.*)|*.*".
std::string FilterOf(const std::string& typeName);

// Cuts the descriptor at its first four commas. Only the fifth field is
// touched: when it is blank (bytes 0 to 32 only) it becomes empty. Missing
// fields are empty.
Descriptor ParseDescriptor(const std::string& text);

// The connection string that is shown and stored, e.g.
// "Provider=SQLOLEDB;Server=srv;DataBase=sales;User ID=sa;Password=;".
std::string BuildConnectionString(SourceCode typeCode, const Descriptor& d,
                                  const std::string& exeDir);

// Splits a server data source of the SQL Server, PostgreSQL and MySQL types at
// its first "@", or else its first "."; false when it holds neither.
bool SplitServerSource(const std::string& dataSource, std::string& left, std::string& right);

}  // namespace tolvane

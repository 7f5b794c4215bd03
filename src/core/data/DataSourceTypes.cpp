/*
 * Holds the fixed table of data source types and the lookups and text builders that rest on it.
 * Each row gives a type name, its SourceCode, a provider text, extended properties, a default file
 * extension, a file-dialog filter and a browse flag. Rows are found by name, or by provider plus
 * extended properties. A descriptor is five comma-separated fields (provider, data source, user,
 * password, extended properties): MakeDescriptor and Join write one, ParseDescriptor reads it
 * back, and BuildConnectionString turns one into key=value; text whose keys depend on the
 * SourceCode.
 */
#include "data/DataSourceTypes.h"

#include "sqltext/cSQL.h"

namespace tolvane {

// Fields are joined as they are, so ParseDescriptor gets them back only when the first four hold
// no comma. The last field may hold commas, since everything after the fourth comma goes to it.
std::string Descriptor::Join() const {
  return provider + "," + dataSource + "," + userId + "," + password + "," + extendedProperties;
}

const std::vector<DataSourceType>& DataSourceTypes() {
  // Built once, on the first call, and kept for the process, so the row pointers the lookups
  // return stay valid. Row order matters, because provider lookups take the first match.
  static const std::vector<DataSourceType> rows = {
      {"Access97", SourceCode::Access97, "Microsoft.Jet.OLEDB.3.51", "", "mdb;mde",
       "MicroSoft Access (*.mdb,*.mde)|*.MDB;*.MDE|", true},
      {"Access2000", SourceCode::Access2000, "Microsoft.Jet.OLEDB.4.0", "", "mdb;mde",
       "MicroSoft Access (*.mdb,*.mde)|*.MDB;*.MDE|", true},
      {"Access2007", SourceCode::Access2007, "Microsoft.ACE.OLEDB.12.0", "", "accdb",
       "MicroSoft Access (*.accdb)|*.ACCDB|", true},
      {"Excel97", SourceCode::Excel97, "Microsoft.Jet.OLEDB.4.0", "Excel 97", "xls",
       "MicroSoft Excel (*.xls)|*.XLS|", true},
      {"Excel2000", SourceCode::Excel2000, "Microsoft.Jet.OLEDB.4.0", "Excel 8.0", "xls",
       "MicroSoft Excel (*.xls)|*.XLS|", true},
      {"Excel2007", SourceCode::Excel2007, "Microsoft.ACE.OLEDB.12.0", "Excel 12.0", "xlsx",
       "MicroSoft Excel (*.xlsx)|*.XLSX|", true},
      {"Text(Csv)", SourceCode::TextCsv, "Microsoft.Jet.OLEDB.4.0", "Text", "txt;csv",
       "Text Files (*.txt,*.csv)|*.TXT;*.CSV|", true},
      {"Html", SourceCode::Html, "Microsoft.Jet.OLEDB.4.0", "HTML Import", "html",
       "HTML Files (*.html)|*.HTML|", true},
      {"Oracle(Microsoft Provider)", SourceCode::OracleMicrosoft, "MSDAORA", "", "", "", false},
      {"Oracle(Oracle Provider)", SourceCode::OracleOracle, "OraOLEDB.Oracle", "", "", "", false},
      {"SQLServer", SourceCode::SqlServer, "SQLOLEDB", "", "", "", false},
      {"PostgreSQL(PgOleDB)", SourceCode::PostgreSql, "PostgreSQL OLE DB Provider", "", "", "", false},
      {"MySQL(MyODBC5.1)", SourceCode::MySql, "{MySQL ODBC 5.1 Driver}", "", "", "", false},
      {"SQLite(SQLite3 ODBC Driver)", SourceCode::SQLite, "{SQLite3 ODBC Driver}", "", "", "", true},
      {"Outlook", SourceCode::Outlook, "Microsoft.Jet.OLEDB.4.0;Exchange 4.0;TABLETYPE=0", "", "", "", true},
      {"ODBC", SourceCode::Odbc, "MSDASQL", "", "", "", false},
  };
  return rows;
}

namespace {

const DataSourceType* RowOf(const std::string& provider, const std::string& ext) {
  const auto& rows = DataSourceTypes();
  // Providers that serve several rows are told apart by the extended
  // properties; every other provider has one row whatever they hold.
  if (provider == "Microsoft.Jet.OLEDB.4.0" || provider == "Microsoft.ACE.OLEDB.12.0") {
    for (const auto& r : rows)
      if (provider == r.provider && ext == r.extendedProperties) return &r;
    return nullptr;
  }
  for (const auto& r : rows)
    if (provider == r.provider) return &r;
  return nullptr;
}

const DataSourceType* RowNamed(const std::string& name) {
  for (const auto& r : DataSourceTypes())
    if (name == r.name) return &r;
  return nullptr;
}

// Part("User ID", "u1") gives "User ID=u1;". Values are not quoted.
std::string Part(const char* key, const std::string& value) { return key + ("=" + value) + ";"; }

}  // namespace

std::string CodeText(SourceCode code) {
  // None gives empty text; any other code gives its enum number.
  return code == SourceCode::None ? std::string() : std::to_string(static_cast<int>(code));
}

SourceCode TypeCodeOf(const std::string& provider, const std::string& ext) {
  const auto* r = RowOf(provider, ext);
  return r ? r->code : SourceCode::None;
}

std::string TypeNameOf(const std::string& provider, const std::string& ext) {
  const auto* r = RowOf(provider, ext);
  return r ? r->name : "";
}

std::string ProviderOf(const std::string& typeName) {
  const auto* r = RowNamed(typeName);
  return r ? r->provider : "";
}

bool BrowseOf(const std::string& typeName) {
  const auto* r = RowNamed(typeName);
  // A name that no row holds counts as browsable.
  return r ? r->browse : true;
}

std::string MakeDescriptor(const std::string& typeName, const std::string& dataSource,
                           const std::string& userId, const std::string& password) {
  // Provider and extended properties come from the type's row, and every field is trimmed. For
  // example, MakeDescriptor("Excel2007", " a.xlsx ", "", "") gives
  // "Microsoft.ACE.OLEDB.12.0,a.xlsx,,,Excel 12.0".
  return Descriptor{Trim(ProviderOf(typeName)), Trim(dataSource), Trim(userId), Trim(password),
                    Trim(ExtendedPropertiesOf(typeName))}
      .Join();
}

std::string ExtendedPropertiesOf(const std::string& typeName) {
  const auto* r = RowNamed(typeName);
  return r ? r->extendedProperties : "";
}

std::string DefaultExtOf(const std::string& typeName) {
  const auto* r = RowNamed(typeName);
  return r ? r->defaultExt : "";
}

std::string FilterOf(const std::string& typeName) {
  const auto* r = RowNamed(typeName);
  // Every filter ends with the all-files pattern; a type with no filter of its own gets only that.
  return std::string(r ? r->filter : "") + "All Files (*.*)|*.*";
}

Descriptor ParseDescriptor(const std::string& text) {
  std::string fields[5];
  size_t start = 0;
  // Each of the first four fields runs to the next comma. When the commas run out, the current
  // field takes the rest and start moves past the end, so later fields stay empty. "P,D" gives
  // provider P, data source D and three empty fields; empty text gives five empty fields.
  for (int i = 0; i < 4; ++i) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) {
      fields[i] = start <= text.size() ? text.substr(start) : "";
      start = text.size() + 1;
      continue;
    }
    fields[i] = text.substr(start, comma - start);
    start = comma + 1;
  }
  if (start <= text.size()) fields[4] = text.substr(start);
  // Extended properties made of blanks only are cleared.
  if (Trim(fields[4]).empty()) fields[4].clear();
  return {fields[0], fields[1], fields[2], fields[3], fields[4]};
}

bool SplitServerSource(const std::string& dataSource, std::string& left, std::string& right) {
  size_t at = dataSource.find('@');
  // A dot is used only when there is no '@'. "s1@db" and "s1.db" both give s1 and db, and "a.b.c"
  // splits at the first dot into a and b.c.
  if (at == std::string::npos) at = dataSource.find('.');
  if (at == std::string::npos) return false;
  left = dataSource.substr(0, at);
  right = dataSource.substr(at + 1);
  return true;
}

std::string BuildConnectionString(SourceCode code, const Descriptor& d,
                                  const std::string& exeDir) {
  const std::string user = Part("User ID", d.userId);
  const std::string password = Part("Password", d.password);
  auto provider = [&](const char* key) { return Part(key, d.provider); };
  // Data Source, then Extended Properties when there are any, then the user.
  auto plain = [&](const std::string& source) {
    // Extended Properties are only written when they hold more than blanks.
    if (Trim(d.extendedProperties).empty()) return provider("Provider") + source + user + password;
    return provider("Provider") + source + Part("Extended Properties", d.extendedProperties) + user +
           password;
  };
  // A server data source is "server@database" (or "server.database").
  auto server = [&](const char* key, const char* serverKey, const char* databaseKey) {
    std::string left, right;
    // With no separator, the whole data source goes under the Data Source key.
    if (!SplitServerSource(d.dataSource, left, right))
      return provider(key) + Part("Data Source", d.dataSource) + user + password;
    return provider(key) + Part(serverKey, left) + Part(databaseKey, right) + user + password;
  };

  switch (code) {
    case SourceCode::Odbc:
      // For ODBC, the data source is written under the DSN key.
      return provider("Provider") + Part("DSN", d.dataSource) + user + password;
    case SourceCode::SqlServer:
      return server("Provider", "Server", "DataBase");
    case SourceCode::PostgreSql:
      return server("Provider", "Data Source", "Location");
    case SourceCode::MySql:
      // MySQL names its provider under Driver, not Provider.
      return server("Driver", "Server", "DataBase");
    case SourceCode::Outlook: {
      // The Outlook database is the executable's folder. User and password are only written when
      // there are extended properties.
      std::string source = Part("MAPILEVEL", d.dataSource) + Part("Database", exeDir);
      if (Trim(d.extendedProperties).empty()) return provider("Provider") + source;
      return provider("Provider") + source + Part("Extended Properties", d.extendedProperties) +
             user + password;
    }
    case SourceCode::SQLite: {
      std::string s = provider("Driver") + Part("DataBase", d.dataSource);
      if (Trim(d.extendedProperties).empty()) return s + user + password;
      return s + Part("Extended Properties", d.extendedProperties) + user + password;
    }
    case SourceCode::None:
    case SourceCode::Access97:
    case SourceCode::Access2000:
    case SourceCode::Access2007:
    case SourceCode::Excel97:
    case SourceCode::Excel2000:
    case SourceCode::Excel2007:
    case SourceCode::TextCsv:
    case SourceCode::Html:
    case SourceCode::OracleMicrosoft:
    case SourceCode::OracleOracle:
      return plain(Part("Data Source", d.dataSource));
  }
  // Reached only for a code value outside the named ones, which gets the plain form.
  return plain(Part("Data Source", d.dataSource));
}

}  // namespace tolvane

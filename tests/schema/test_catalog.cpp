// The catalog on every database: the tables with their types, the columns
// with the type name, digits and scale the field list shows, Japanese
// names, databases without tables, unknown tables and failing connections.
#include <cstdlib>

#include "data/cAdoSessions.h"
#include "schema/SchemaLists.h"
#include "schema/cAdox.h"
#include "support/Backends.h"

using namespace tolvane;
using test::S;

namespace {

// What the field list shows for one column: type name, "桁", "精度".
struct Shown {
  // One row of the field list, without its number column: the column name, the type name, the
  // digit text and the scale text.
  std::string column;
  std::string type;
  std::string digits;
  std::string scale;
  // The defaulted == and the << below let EXPECT_EQ compare whole vectors of rows and print a
  // mismatch readably.
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Shown& s) {
  return o << s.column << " " << s.type << " " << s.digits << " " << s.scale;
}

// Converts each column with FieldListRow, checks that the first cell is the 1-based position, and
// keeps the four cells after it.
std::vector<Shown> FieldRows(const CatalogColumns& columns) {
  std::vector<Shown> out;
  for (size_t i = 0; i < columns.size(); ++i) {
    ListRow row = FieldListRow(i, columns[i]);
    // The first column (i = 0) must be numbered "1".
    EXPECT_EQ(row[0], std::to_string(i + 1));
    out.push_back({row[1], row[2], row[3], row[4]});
  }
  return out;
}

// One column declaration and what the field list must show for it.
struct ColumnCase {
  const char* declaration;
  Shown expected;
};

// The common column types per database, as each driver reports them (SQLite
// runs in the program: its declared types are read directly).
std::vector<ColumnCase> CasesFor(const std::string& backend) {
  // For SQLite, digits come from the declared type: INTEGER gives 10 and DOUBLE 15, while TEXT and
  // BLOB give 0. NUMERIC(10,2) keeps 10 digits and scale 2.
  if (backend == "SQLite")
    return {{"a INTEGER", {"a", "Integer", "10", "0"}},
            {"b VARCHAR(50)", {"b", "VarChar", "50", "0"}},
            {"c NUMERIC(10,2)", {"c", "Numeric", "10", "2"}},
            {"d DECIMAL(8,3)", {"d", "Decimal", "8", "3"}},
            {"e TEXT", {"e", "LongVarWChar", "0", "0"}},
            {"f DOUBLE", {"f", "Double", "15", "0"}},
            {"g DATE", {"g", "DBDate", "10", "0"}},
            {"h DATETIME", {"h", "DBTimeStamp", "19", "0"}},
            {"i BLOB", {"i", "LongVarBinary", "0", "0"}},
            {"j BOOLEAN", {"j", "Boolean", "1", "0"}},
            {"k BIGINT", {"k", "BigInt", "19", "0"}},
            {"l SMALLINT", {"l", "SmallInt", "5", "0"}},
            {"m TINYINT", {"m", "TinyInt", "3", "0"}},
            {"n TIME", {"n", "DBTime", "8", "0"}}};
  // MariaDB reports VARCHAR and CHAR as the wide types VarWChar and WChar, and TEXT and BLOB as
  // 65535 digits. Unsigned integers get their own names, BIGINT UNSIGNED takes 20 digits against
  // 19 for signed, and BIT(1) shows as Boolean.
  if (backend == "MariaDB")
    return {{"a INT", {"a", "Integer", "10", "0"}},
            {"b VARCHAR(50)", {"b", "VarWChar", "50", "0"}},
            {"c DECIMAL(10,2)", {"c", "Decimal", "10", "2"}},
            {"d CHAR(10)", {"d", "WChar", "10", "0"}},
            {"e TEXT", {"e", "LongVarWChar", "65535", "0"}},
            {"f FLOAT", {"f", "Single", "7", "0"}},
            {"g DOUBLE", {"g", "Double", "15", "0"}},
            {"h DATE", {"h", "DBDate", "10", "0"}},
            {"i DATETIME", {"i", "DBTimeStamp", "19", "0"}},
            {"j TIME", {"j", "DBTime", "8", "0"}},
            {"k BLOB", {"k", "LongVarBinary", "65535", "0"}},
            {"l VARBINARY(20)", {"l", "VarBinary", "20", "0"}},
            {"m BIGINT", {"m", "BigInt", "19", "0"}},
            {"n SMALLINT", {"n", "SmallInt", "5", "0"}},
            {"o TINYINT", {"o", "TinyInt", "3", "0"}},
            {"p INT UNSIGNED", {"p", "UnsignedInt", "10", "0"}},
            {"q BIGINT UNSIGNED", {"q", "UnsignedBigInt", "20", "0"}},
            {"r SMALLINT UNSIGNED", {"r", "UnsignedSmallInt", "5", "0"}},
            {"s TINYINT UNSIGNED", {"s", "UnsignedTinyInt", "3", "0"}},
            {"t BIT(1)", {"t", "Boolean", "1", "0"}}};
  // PostgreSQL, directly or through the ODBC data source.
  return {{"a INTEGER", {"a", "Integer", "10", "0"}},
          {"b VARCHAR(50)", {"b", "VarChar", "50", "0"}},
          {"c NUMERIC(10,2)", {"c", "Numeric", "10", "2"}},
          {"d CHAR(10)", {"d", "Char", "10", "0"}},
          {"e TEXT", {"e", "LongVarChar", "8190", "0"}},
          {"f REAL", {"f", "Single", "9", "0"}},
          {"g DOUBLE PRECISION", {"g", "Double", "17", "0"}},
          {"h DATE", {"h", "DBDate", "10", "0"}},
          {"i TIMESTAMP", {"i", "DBTimeStamp", "26", "6"}},
          {"j TIME", {"j", "DBTime", "8", "6"}},
          {"k BYTEA", {"k", "LongVarBinary", "0", "0"}},
          {"l BIGINT", {"l", "BigInt", "19", "0"}},
          {"m SMALLINT", {"m", "SmallInt", "5", "0"}},
          {"n UUID", {"n", "GUID", "37", "0"}}};
}

// The parameter picks one of the four backends from AllBackends. `ado` is a session of the
// fixture's own, used to create and drop the tables each test builds.
class CatalogOn : public test::HomeTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    backend = test::AllBackends(home.path())[static_cast<size_t>(GetParam())];
    // With no descriptor the backend is not configured, and every test for it is skipped.
    if (backend.descriptor.empty()) GTEST_SKIP() << backend.name << ": " << backend.skipReason;
    ado = std::make_unique<cAdoSession>(1, "s", backend.descriptor);
    ASSERT_TRUE(test::Ok(ado->Connect()));
  }
  void TearDown() override {
    // When SetUp skipped, there is no session and nothing to drop.
    if (!ado) return;
    (void)ado->Connect();  // a test may have closed it
    // Only tables recorded in `made` are dropped, and DROP errors are ignored.
    for (const auto& t : made) {
      int rows = 0;
      (void)ado->ExecuteCommand("DROP TABLE " + Quote(t), rows);
    }
  }
  std::string Quote(const std::string& name) const {
    // MariaDB quotes names with backticks and the others with double quotes. The quotes let names
    // with Japanese text and generated suffixes through, and the name goes between them as it is.
    const char q = backend.name == "MariaDB" ? '`' : '"';
    return q + name + q;
  }
  void Make(const std::string& table, const std::string& columns) {
    int rows = 0;
    const std::string sql = "CREATE TABLE " + Quote(table) + " (" + columns + ")";
    ASSERT_TRUE(test::Ok(ado->ExecuteCommand(sql, rows))) << sql;
    // The name is recorded only after the CREATE succeeded, since the ASSERT returns first on
    // failure, so TearDown never drops a table this test did not make.
    made.push_back(table);
  }
  // A table name of this process and backend (two backends share a server).
  std::string Name(const std::string& stem) const { return test::UniqueTable(stem + "_" + backend.name); }
  // Returns the first table whose name matches exactly, or nullptr when none does.
  static const CatalogTable* Find(const CatalogTables& tables, const std::string& name) {
    for (const auto& t : tables)
      if (t.name == name) return &t;
    return nullptr;
  }

  test::Backend backend;
  std::unique_ptr<cAdoSession> ado;
  std::vector<std::string> made;
};

TEST_P(CatalogOn, EveryCommonColumnTypeShowsItsNameDigitsAndScale) {
  const auto cases = CasesFor(backend.name);
  std::string columns;
  std::vector<Shown> expected;
  for (const auto& c : cases) {
    // The first declaration gets no leading comma, so all cases become one CREATE TABLE column
    // list in their given order.
    columns += (columns.empty() ? "" : ", ") + std::string(c.declaration);
    expected.push_back(c.expected);
  }
  const std::string table = Name("tv_types");
  Make(table, columns);
  cAdox catalog(*ado);
  const CatalogTables tables = catalog.GetTables();
  const CatalogTable* t = Find(tables, table);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->type, "TABLE");
  // By the table, and by its name: the same columns in declaration order.
  EXPECT_EQ(FieldRows(catalog.GetColumns(*t)), expected);
  EXPECT_EQ(FieldRows(catalog.GetColumns(table)), expected);
}

TEST_P(CatalogOn, JapaneseNamesRoundTripAndViewsAreListedWithTheirType) {
  const std::string table = Name(S("日本語表"));
  Make(table, S("名前") + " VARCHAR(20), " + S("番号") + " INTEGER");
  const std::string view = Name("tv_view");
  int rows = 0;
  ASSERT_TRUE(test::Ok(ado->ExecuteCommand("CREATE VIEW " + Quote(view) + " AS SELECT 1 AS one", rows)));
  cAdox catalog(*ado);
  const CatalogTables tables = catalog.GetTables();
  // On failure the table name is shown in hex, which exposes any change to the Japanese bytes.
  ASSERT_NE(Find(tables, table), nullptr) << test::Hex(table);
  ASSERT_NE(Find(tables, view), nullptr);
  EXPECT_EQ(Find(tables, view)->type, "VIEW");
  const CatalogColumns columns = catalog.GetColumns(table);
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].name, S("名前"));
  EXPECT_EQ(columns[1].name, S("番号"));
  // The table rows as the list shows them: number, name, type.
  const ListRow row = TableListRow(4, *Find(tables, table));
  // TableListRow numbers from one, so index 4 is shown as "5".
  EXPECT_EQ(row, (ListRow{"5", table, "TABLE"}));
  (void)ado->ExecuteCommand("DROP VIEW " + Quote(view), rows);
}

TEST_P(CatalogOn, AnUnknownTableFailsNamingTheCallAndTheTable) {
  cAdox catalog(*ado);
  // Both the header text, which an empty table list hands on as a name, and a name that does not
  // exist must throw. The message names the backend's catalog call and the table.
  const std::string header = TableListHeader()[1];  // what an empty list passes on
  for (const std::string& name : {header, std::string("tv_no_such_table")}) {
    try {
      catalog.GetColumns(name);
      ADD_FAILURE() << "no error for " << std::string(name);
    } catch (const EError& e) {
      const std::string m = e.what();
      // SQLite, PostgreSQL and MariaDB each name their own call. Any other backend, reached
      // through ODBC, names SQLColumns.
      const char* call = backend.name == "SQLite"       ? "PRAGMA table_xinfo"
                         : backend.name == "PostgreSQL" ? "pg_attribute"
                         : backend.name == "MariaDB"    ? "mysql_fetch_fields"
                                                        : "SQLColumns";
      EXPECT_NE(m.find(call), std::string::npos) << m;
      EXPECT_NE(m.find(name), std::string::npos) << m;
    }
  }
}

TEST_P(CatalogOn, ADatabaseWithoutTablesListsNone) {
  std::string descriptor = backend.descriptor;
  if (backend.name == "SQLite") {
    // An empty file is an empty database (the catalog never creates one).
    test::WriteFile(home.File("empty.db"), "");
    descriptor = "{SQLite3 ODBC Driver}," + home.File("empty.db") + ",,,";
  } else {
    // 13 is the length of "@tolvane_test", so the database part of a server descriptor becomes
    // "@tolvane_empty".
    const size_t at = descriptor.find("@tolvane_test");
    if (at == std::string::npos) GTEST_SKIP() << "the data source names its own database";
    descriptor.replace(at, 13, "@tolvane_empty");
  }
  cAdoSession empty(2, "empty", descriptor);
  cAdox catalog(empty);
  EXPECT_TRUE(catalog.GetTables().empty());
  // The session was never connected, which shows the catalog reads over a connection of its own.
  EXPECT_FALSE(empty.IsConnected()) << "the catalog connects on its own";
}

TEST_P(CatalogOn, TheCatalogHasAConnectionOfItsOwnUntilItGoes) {
  const std::string table = Name("tv_own");
  Make(table, "id INTEGER");
  // AttachedCount counts the catalogs that hold a connection at that moment. It rises by one at
  // the first read and drops back when the catalog goes out of scope.
  const int before = cAdox::AttachedCount();
  {
    cAdox catalog(*ado);
    EXPECT_FALSE(catalog.IsAttached()) << "nothing is connected before the first read";
    ASSERT_NE(Find(catalog.GetTables(), table), nullptr);
    EXPECT_TRUE(catalog.IsAttached());
    EXPECT_EQ(cAdox::AttachedCount(), before + 1);
    // The session's own connection is not the catalog's: closing it leaves
    // the catalog working.
    ASSERT_TRUE(ado->Disconnect());
    // After the session disconnects, the catalog still reads columns through its own connection.
    EXPECT_EQ(catalog.GetColumns(table).size(), 1u);
  }
  EXPECT_EQ(cAdox::AttachedCount(), before);
}

TEST_P(CatalogOn, AFailingConnectionIsReportedByTheFirstRead) {
  std::string descriptor = test::WrongPassword(backend);
  // When WrongPassword gives no descriptor, a SQLite file in a directory that does not exist is
  // used instead, so that opening fails.
  if (descriptor.empty()) descriptor = "{SQLite3 ODBC Driver}," + home.File("no/such/dir/x.db") + ",,,";
  cAdoSession bad(3, "bad", descriptor);
  cAdox catalog(bad);  // attaching is not checked here
  try {
    catalog.GetTables();
    ADD_FAILURE() << "no error";
  } catch (const EError& e) {
    const std::string m = e.what();
    // Each backend's message names its connect call. The ODBC backend names SQLDriverConnect.
    const char* call = backend.name == "SQLite"       ? "sqlite3_open_v2"
                       : backend.name == "PostgreSQL" ? "PQconnectStartParams"
                       : backend.name == "MariaDB"    ? "mysql_real_connect"
                                                      : "SQLDriverConnect";
    EXPECT_NE(m.find(call), std::string::npos) << m;
    EXPECT_NE(m.find('\n'), std::string::npos) << "the driver's text follows: " << m;
  }
}

TEST_P(CatalogOn, ATableWithoutColumnsIsNoUnknownTable) {
  // PostgreSQL accepts CREATE TABLE with an empty column list, and such a table must give an empty
  // list rather than an unknown-table error.
  if (backend.name != "PostgreSQL") GTEST_SKIP() << "only PostgreSQL makes tables without columns";
  const std::string table = Name("tv_nocolumns");
  Make(table, "");
  cAdox catalog(*ado);
  EXPECT_TRUE(catalog.GetColumns(table).empty());
}

// The four backends take their test names from AllBackends. The "/" path is passed only because
// the names are read here, not the descriptors.
INSTANTIATE_TEST_SUITE_P(Databases, CatalogOn, ::testing::Range(0, 4), [](const auto& info) {
  return test::AllBackends("/")[static_cast<size_t>(info.param)].name;
});

// A data file is read by a reader of its own, not opened by a library: the
// message names the file and no library call.
TEST(CatalogFileSource, AFileThatCannotBeReadIsNamedWithoutALibraryCall) {
  test::TempDir dir;
  struct {
    const char* kind;
    // Each case pairs a descriptor with the path the message must name: a missing HTML file and a
    // missing CSV folder.
    std::string descriptor, named;
  } cases[] = {
      {"HTML", "Microsoft.Jet.OLEDB.4.0," + dir.File("gone.html") + ",,,HTML Import", dir.File("gone.html")},
      {"CSV", "Microsoft.Jet.OLEDB.4.0," + dir.File("no-folder") + ",,,Text", dir.File("no-folder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    cAdoSession session(3, "file", c.descriptor);
    cAdox catalog(session);
    try {
      catalog.GetTables();
      ADD_FAILURE() << "no error";
    } catch (const EError& e) {
      const std::string m = e.what();
      // The message must start with the catalog's own fixed line and must not mention sqlite3.
      EXPECT_EQ(m.rfind("カタログを読めません。\n", 0), 0u) << m;
      EXPECT_EQ(m.find("sqlite3"), std::string::npos) << m;
      EXPECT_NE(m.find(c.named), std::string::npos) << m;
    }
  }
}

// Access through MDBTools, read-only, when the sample database is at hand.
TEST(CatalogAccess, TablesOfEveryTypeAndColumnsOfNwind) {
  const char* mdb = std::getenv("TOLVANE_TEST_MDB");
  // The path comes from TOLVANE_TEST_MDB, and the test is skipped when it is unset or empty.
  if (!mdb || !*mdb) GTEST_SKIP() << "TOLVANE_TEST_MDB is not set";
  cAdoSession s(1, "nwind", std::string("Microsoft.Jet.OLEDB.4.0,") + mdb + ",,,");
  cAdox catalog(s);
  const CatalogTables tables = catalog.GetTables();
  auto typeOf = [&](const std::string& name) {
    for (const auto& t : tables)
      if (t.name == name) return t.type;
    // A missing table yields "(missing)", so a failed lookup shows in the message instead of
    // comparing against an empty type.
    return std::string("(missing)");
  };
  EXPECT_EQ(typeOf("Customers"), "TABLE");
  EXPECT_EQ(typeOf("Order Details"), "TABLE");
  EXPECT_EQ(typeOf("MSysObjects"), "SYSTEM TABLE");
  EXPECT_EQ(typeOf("Invoices"), "VIEW");
  // The driver gives no sizes: fixed-size types show their digits, texts 0.
  EXPECT_EQ(FieldRows(catalog.GetColumns("Order Details")),
            (std::vector<Shown>{{"OrderID", "Integer", "10", "0"},
                                {"ProductID", "Integer", "10", "0"},
                                {"UnitPrice", "Decimal", "0", "0"},
                                {"Quantity", "SmallInt", "5", "0"},
                                {"Discount", "Double", "15", "0"}}));
  const CatalogColumns employees = catalog.GetColumns("Employees");
  ASSERT_GE(employees.size(), 15u);
  // FieldRows is indexed from zero, so 5 and 14 are the sixth and fifteenth columns of Employees.
  EXPECT_EQ(FieldRows(employees)[5], (Shown{"BirthDate", "DBTimeStamp", "19", "0"}));
  EXPECT_EQ(FieldRows(employees)[14], (Shown{"Photo", "LongVarBinary", "0", "0"}));
}

TEST(FieldListTexts, TypeNamesAndDigits) {
  struct {
    int code;
    const char* name;
  } names[] = {{0, "Empty"},       {1, "Unknown"},     {6, "Currency"},   {15, "Unknown"},
               {17, "UnsignedTinyInt"}, {72, "GUID"}, {131, "Numeric"},  {137, "Unknown"},
               {139, "VarNumeric"}, {202, "VarWChar"}, {205, "LongVarBinary"}, {-5, "Unknown"}};
  // Codes with no name, such as 15, 137 and -5, all map to "Unknown", while 0 maps to "Empty".
  for (const auto& n : names) EXPECT_EQ(GetDataTypeName(n.code), n.name) << n.code;
  struct {
    int64_t definedSize;
    int precision;
    int scale;
    const char* digits;
    const char* scaleText;
  } sizes[] = {{50, 0, 0, "50", "0"}, {8, 10, 2, "10", "2"}, {10, 10, 0, "10", "0"},
               {0, 0, 300, "0", "255"}};
  for (const auto& s : sizes) {
    // The fields, in order, are the name, type code 200, definedSize, precision and scale.
    CatalogColumn c{"x", 200, s.definedSize, s.precision, s.scale};
    const ListRow row = FieldListRow(0, c);
    EXPECT_EQ(row[3], s.digits);
    EXPECT_EQ(row[4], s.scaleText);
  }
  // Both headers leave the number column's title empty.
  EXPECT_EQ(TableListHeader(), (ListRow{"", S("ﾃｰﾌﾞﾙ名"), S("ﾃｰﾌﾞﾙﾀｲﾌﾟ")}));
  EXPECT_EQ(FieldListHeader(), (ListRow{"", S("ﾌｨｰﾙﾄﾞ名"), S("型"), S("桁"), S("精度")}));
}

}  // namespace

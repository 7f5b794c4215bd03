/*
 * Pins how a descriptor of provider, source, user, password and extended properties becomes a type
 * code, a type name and a connection string. Each parameterised case parses the descriptor, takes
 * the type code from its provider and extended properties, and checks both the code's text and the
 * built string. The type table must map each row's name back to itself, and give each name its
 * file extension and dialog filter. The ODBC strings are built with driver names that the settings
 * file or an environment variable can replace.
 */
#include "data/DataSourceTypes.h"
#include "data/OdbcConnectionString.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

// Code is the expected CodeText, empty when the descriptor matches no row of the type table; name
// becomes the case's suffix in the test name.
struct ConnCase {
  const char* name;
  std::string descriptor;
  std::string code;
  std::string connectionString;
};
void PrintTo(const ConnCase& c, std::ostream* os) { *os << c.name; }

class ConnectionStrings : public ::testing::TestWithParam<ConnCase> {};

// The folder C:\Tools goes to every case but appears only in the outlook string's Database key.
TEST_P(ConnectionStrings, Build) {
  const auto& c = GetParam();
  Descriptor d = ParseDescriptor(c.descriptor);
  EXPECT_EQ(CodeText(TypeCodeOf(d.provider, d.extendedProperties)), c.code);
  EXPECT_EQ(BuildConnectionString(TypeCodeOf(d.provider, d.extendedProperties), d, "C:\\Tools"),
            c.connectionString);
}

// Where the source holds @, it splits at the first @ into Server and DataBase, even with an empty
// right side; without @ the whole source becomes Data Source. The PostgreSQL provider instead puts
// everything after the first @ into Location, so db@x stays whole. Extended Properties is written
// only for non-blank extended text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionStrings,
    ::testing::Values(
        ConnCase{"sqlserver_at", "SQLOLEDB,srv@sales,sa,,", "50",
                 "Provider=SQLOLEDB;Server=srv;DataBase=sales;User ID=sa;Password=;"},
        ConnCase{"sqlserver_dot", "SQLOLEDB,10.0.0.5,sa,,", "50",
                 "Provider=SQLOLEDB;Server=10;DataBase=0.0.5;User ID=sa;Password=;"},
        ConnCase{"sqlserver_plain", "SQLOLEDB,srv,sa,,", "50",
                 "Provider=SQLOLEDB;Data Source=srv;User ID=sa;Password=;"},
        ConnCase{"sqlserver_empty_right", "SQLOLEDB,srv@,sa,pw,", "50",
                 "Provider=SQLOLEDB;Server=srv;DataBase=;User ID=sa;Password=pw;"},
        ConnCase{"mysql", "{MySQL ODBC 5.1 Driver},host@db,u,p,", "80",
                 "Driver={MySQL ODBC 5.1 Driver};Server=host;DataBase=db;User ID=u;Password=p;"},
        ConnCase{"postgres", "PostgreSQL OLE DB Provider,host@db@x,u,p,", "70",
                 "Provider=PostgreSQL OLE DB Provider;Data Source=host;Location=db@x;User ID=u;"
                 "Password=p;"},
        ConnCase{"odbc", "MSDASQL,mydsn,u,p,", "60", "Provider=MSDASQL;DSN=mydsn;User ID=u;Password=p;"},
        ConnCase{"excel2000", "Microsoft.Jet.OLEDB.4.0,C:\\a.xls,,,Excel 8.0", "21",
                 "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.xls;Extended Properties=Excel "
                 "8.0;User ID=;Password=;"},
        ConnCase{"outlook", "Microsoft.Jet.OLEDB.4.0;Exchange 4.0;TABLETYPE=0,Personal Folders|,u,p,",
                 "90",
                 "Provider=Microsoft.Jet.OLEDB.4.0;Exchange 4.0;TABLETYPE=0;MAPILEVEL=Personal "
                 "Folders|;Database=C:\\Tools;"},
        ConnCase{"sqlite", "{SQLite3 ODBC Driver},/data/a.db,,,", "100",
                 "Driver={SQLite3 ODBC Driver};DataBase=/data/a.db;User ID=;Password=;"},
        ConnCase{"access97", "Microsoft.Jet.OLEDB.3.51,a.mdb,Admin,,whatever", "10",
                 "Provider=Microsoft.Jet.OLEDB.3.51;Data Source=a.mdb;Extended "
                 "Properties=whatever;User ID=Admin;Password=;"},
        ConnCase{"outside_table", "MyProvider,src,u,p,Mode=Read", "",
                 "Provider=MyProvider;Data Source=src;Extended Properties=Mode=Read;User ID=u;"
                 "Password=p;"},
        ConnCase{"ace_with_excel8_matches_nothing", "Microsoft.ACE.OLEDB.12.0,a,,,Excel 8.0", "",
                 "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=a;Extended Properties=Excel 8.0;"
                 "User ID=;Password=;"},
        ConnCase{"blank_extended_is_empty", "Microsoft.Jet.OLEDB.4.0,a.mdb,,,   ", "11",
                 "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb;User ID=;Password=;"},
        ConnCase{"leading_blank_keeps_blank", "Microsoft.Jet.OLEDB.4.0,a.xls,,, Excel 97", "",
                 "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.xls;Extended Properties= Excel "
                 "97;User ID=;Password=;"}),
    [](const auto& info) { return std::string(info.param.name); });

// ProviderOf and ExtendedPropertiesOf split each row's name into parts that TypeNameOf and
// TypeCodeOf must map back to that same row, so the test fails if two rows share a provider and
// extended-properties pair.
TEST(DataSourceTypes, EveryRowRoundTripsThroughItsName) {
  ASSERT_EQ(DataSourceTypes().size(), 16u);
  for (const auto& row : DataSourceTypes()) {
    std::string provider = ProviderOf(row.name), ext = ExtendedPropertiesOf(row.name);
    EXPECT_EQ(TypeNameOf(provider, ext), row.name);
    EXPECT_EQ(TypeCodeOf(provider, ext), row.code);
  }
  EXPECT_EQ(DataSourceTypes()[0].name, std::string("Access97"));
  EXPECT_EQ(ProviderOf("Nothing"), "");
  // The 3.51 provider still resolves to Access97 when given this extended text.
  EXPECT_EQ(TypeNameOf("Microsoft.Jet.OLEDB.3.51", "Excel 97"), "Access97");
}

// Each filter is description|pattern pairs, patterns in capitals joined by ;, always ending in the
// all-files pair; a type with no file extension, and an unknown name, get only that pair and an
// empty extension.
TEST(DataSourceTypes, FileChoice) {
  struct {
    const char* name;
    const char* ext;
    const char* filter;
  } cases[] = {
      {"Access97", "mdb;mde", "MicroSoft Access (*.mdb,*.mde)|*.MDB;*.MDE|All Files (*.*)|*.*"},
      {"Access2007", "accdb", "MicroSoft Access (*.accdb)|*.ACCDB|All Files (*.*)|*.*"},
      {"Excel2007", "xlsx", "MicroSoft Excel (*.xlsx)|*.XLSX|All Files (*.*)|*.*"},
      {"Text(Csv)", "txt;csv", "Text Files (*.txt,*.csv)|*.TXT;*.CSV|All Files (*.*)|*.*"},
      {"Html", "html", "HTML Files (*.html)|*.HTML|All Files (*.*)|*.*"},
      {"SQLite(SQLite3 ODBC Driver)", "", "All Files (*.*)|*.*"},
      {"Unknown", "", "All Files (*.*)|*.*"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultExtOf(c.name), c.ext) << c.name;
    EXPECT_EQ(FilterOf(c.name), c.filter) << c.name;
  }
}

// Only the first four commas split; the rest, commas included, is the extended properties, so Join
// gives the input back. Fields are not trimmed, missing fields are empty, and an empty text gives
// a default Descriptor.
TEST(DataSourceTypes, ParseDescriptorCutsAtTheFirstFourCommas) {
  Descriptor d = ParseDescriptor("p,s,u,pw,a,b");
  EXPECT_EQ(d, (Descriptor{"p", "s", "u", "pw", "a,b"}));
  EXPECT_EQ(d.Join(), "p,s,u,pw,a,b");
  EXPECT_EQ(ParseDescriptor(" p , s ,u,pw,"), (Descriptor{" p ", " s ", "u", "pw", ""}));
  EXPECT_EQ(ParseDescriptor("p,s"), (Descriptor{"p", "s", "", "", ""}));
  EXPECT_EQ(ParseDescriptor(""), (Descriptor{}));
}

class DriverStrings : public test::HomeTest {};

// Takes the code and type name from the descriptor as the program does; the folder /x shows up in
// no expected string.
void ExpectDriverString(const std::string& descriptor, const std::string& odbc) {
  Descriptor d = ParseDescriptor(descriptor);
  SourceCode code = TypeCodeOf(d.provider, d.extendedProperties);
  EXPECT_EQ(OdbcConnectionStringFor(code, TypeNameOf(d.provider, d.extendedProperties), d, "/x"), odbc)
      << descriptor;
}

// Passwords holding ; are braced, host:port becomes Server and Port, a database after @ becomes
// Database, and each driver adds its own fixed keys. SQLOLEDB gets Port=1433 when none is given
// while PostgreSQL then writes no Port; MSDASQL writes only DSN with no DRIVER; an unknown braced
// driver keeps its name, uses Data Source and appends its extended properties as they are.
TEST_F(DriverStrings, TranslatesForTheDriversOfThisPlatform) {
  struct {
    const char* descriptor;
    const char* odbc;
  } cases[] = {
      {"{SQLite3 ODBC Driver},/d/a.db,,,", "DRIVER={SQLite3};Database=/d/a.db;"},
      {"PostgreSQL OLE DB Provider,db.example:5433@sales,u,p;w,",
       "DRIVER={PostgreSQL Unicode};Server=db.example;Port=5433;Database=sales;UID=u;PWD={p;w};UseDeclareFetch=1;Fetch=10000;"},
      {"PostgreSQL OLE DB Provider,pghost,u,p,", "DRIVER={PostgreSQL Unicode};Server=pghost;UID=u;PWD=p;UseDeclareFetch=1;Fetch=10000;"},
      {"PostgreSQL OLE DB Provider,localhost:5433@sales,u,p,",
       "DRIVER={PostgreSQL Unicode};Server=localhost;Port=5433;Database=sales;UID=u;PWD=p;UseDeclareFetch=1;Fetch=10000;"},
      {"{MySQL ODBC 5.1 Driver},host@db,u,p,",
       "DRIVER={MariaDB Unicode};Server=host;Database=db;UID=u;PWD=p;CharSet=utf8mb4;"},
      {"SQLOLEDB,srv@sales,sa,,",
       "DRIVER={FreeTDS};Server=srv;Port=1433;Database=sales;UID=sa;PWD=;ClientCharset=UTF-8;"},
      {"MSDASQL,mydsn,u,p,", "DSN=mydsn;UID=u;PWD=p;"},
      {"Microsoft.Jet.OLEDB.3.51,/d/nwind.mdb,,,", "DRIVER={MDBTools};DBQ=/d/nwind.mdb;"},
      {"OraOLEDB.Oracle,orcl,scott,tiger,", "DRIVER={Oracle};DBQ=orcl;UID=scott;PWD=tiger;"},
      {"{My Driver},src,u,p,Port=1", "DRIVER={My Driver};Data Source=src;UID=u;PWD=p;Port=1;"},
  };
  for (const auto& c : cases) ExpectDriverString(c.descriptor, c.odbc);
}

// An environment variable beats the settings file, and a key the file leaves out keeps its
// built-in name.
TEST_F(DriverStrings, DriverNamesCanBeOverridden) {
  test::WriteFile(IniPath(), "[Drivers]\nSQLite=SQLite3 (local)\nMySQL=MySQL ODBC 8.0 Unicode Driver\n");
  EXPECT_EQ(OdbcDriverName("SQLite"), "SQLite3 (local)");
  EXPECT_EQ(OdbcDriverName("MySQL"), "MySQL ODBC 8.0 Unicode Driver");
  EXPECT_EQ(OdbcDriverName("PostgreSQL"), "PostgreSQL Unicode");
  ::setenv("TOLVANE_ODBC_DRIVER_SQLITE", "FromEnv", 1);
  EXPECT_EQ(OdbcDriverName("SQLite"), "FromEnv");
  ::unsetenv("TOLVANE_ODBC_DRIVER_SQLITE");
  Descriptor d = ParseDescriptor("{SQLite3 ODBC Driver},a.db,,,");
  // With the variable gone the file's name is used again; the empty type name and folder do not
  // show in the string.
  EXPECT_EQ(OdbcConnectionStringFor(SourceCode::SQLite, "", d, ""), "DRIVER={SQLite3 (local)};Database=a.db;");
}

// OdbcConnectionStringFor must throw EError whose text holds the type name; getting past the call
// to ADD_FAILURE fails the case.
TEST_F(DriverStrings, FileSourcesNotReachedYetNameTheirType) {
  for (const char* descriptor : {"Microsoft.Jet.OLEDB.4.0,a.xls,,,Excel 8.0",
                                 "Microsoft.Jet.OLEDB.4.0,a.csv,,,Text",
                                 "Microsoft.Jet.OLEDB.4.0,a.html,,,HTML Import",
                                 "Microsoft.Jet.OLEDB.4.0;Exchange 4.0;TABLETYPE=0,x,,,"}) {
    Descriptor d = ParseDescriptor(descriptor);
    std::string name = TypeNameOf(d.provider, d.extendedProperties);
    try {
      OdbcConnectionStringFor(TypeCodeOf(d.provider, d.extendedProperties), name, d, "");
      ADD_FAILURE() << descriptor;
    } catch (const EError& e) {
      EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
    }
  }
}

// A value is braced when it holds ; or starts with { or a blank, and inside braces each } is
// doubled, as a}b; gives {a}}b;}. A } with no ; needs no braces, and an empty value stays empty.
TEST(OdbcValue, BracesOnlyWhenNeeded) {
  EXPECT_EQ(OdbcValue("plain"), "plain");
  EXPECT_EQ(OdbcValue("a;b"), "{a;b}");
  EXPECT_EQ(OdbcValue("a}b;"), "{a}}b;}");
  EXPECT_EQ(OdbcValue("a}b=c"), "a}b=c") << "nothing there ends the value";
  EXPECT_EQ(OdbcValue("{x"), "{{x}");
  EXPECT_EQ(OdbcValue(" pad"), "{ pad}");
  EXPECT_EQ(OdbcValue(""), "");
  // "本" is 96 7B, "図" 90 7D, "宮" 8B 7B: the braces are second bytes of
  // kanji, not characters, and the driver never sees them as such.
  for (const char* kanji : {"本番", "本田", "図書", "宮崎", "府中"})
    EXPECT_EQ(OdbcValue(S(kanji)), S(kanji)) << kanji;
  EXPECT_EQ(OdbcValue(S("本;番")), "{" + S("本;番") + "}");
}

// A backslash instance name stays in Server and drops the default 1433 unless a port is given. A
// bracketed IPv6 host loses its brackets, a :port after them becomes Port and a %zone is kept; an
// unbracketed one is taken whole as the host, so ::1 yields no port. Non-ASCII names pass
// unbraced.
TEST_F(DriverStrings, InstancesAndIpv6Hosts) {
  struct {
    std::string descriptor;
    std::string odbc;
  } cases[] = {
      {"SQLOLEDB,srv\\SQLEXPRESS@sales,sa,,",
       "DRIVER={FreeTDS};Server=srv\\SQLEXPRESS;Database=sales;UID=sa;PWD=;ClientCharset=UTF-8;"},
      {"SQLOLEDB,srv\\SQLEXPRESS:1500@sales,sa,,",
       "DRIVER={FreeTDS};Server=srv\\SQLEXPRESS;Port=1500;Database=sales;UID=sa;PWD=;ClientCharset=UTF-8;"},
      {"SQLOLEDB,srv:1500@sales,sa,,",
       "DRIVER={FreeTDS};Server=srv;Port=1500;Database=sales;UID=sa;PWD=;ClientCharset=UTF-8;"},
      {"PostgreSQL OLE DB Provider,::1@db,u,p,",
       "DRIVER={PostgreSQL Unicode};Server=::1;Database=db;UID=u;PWD=p;UseDeclareFetch=1;Fetch=10000;"},
      {"PostgreSQL OLE DB Provider,[::1]:5433@db,u,p,",
       "DRIVER={PostgreSQL Unicode};Server=::1;Port=5433;Database=db;UID=u;PWD=p;UseDeclareFetch=1;Fetch=10000;"},
      {"PostgreSQL OLE DB Provider,[fe80::1%eth0]@db,u,p,",
       "DRIVER={PostgreSQL Unicode};Server=fe80::1%eth0;Database=db;UID=u;PWD=p;UseDeclareFetch=1;Fetch=10000;"},
      {"{MySQL ODBC 5.1 Driver},[2001:db8::5]:3307@db,u,p,",
       "DRIVER={MariaDB Unicode};Server=2001:db8::5;Port=3307;Database=db;UID=u;PWD=p;CharSet=utf8mb4;"},
      {"SQLOLEDB,2001:db8::5@sales,sa,,",
       "DRIVER={FreeTDS};Server=2001:db8::5;Port=1433;Database=sales;UID=sa;PWD=;ClientCharset=UTF-8;"},
      {"PostgreSQL OLE DB Provider,host@" + S("本番") + "," + S("本田") + ",p,",
       "DRIVER={PostgreSQL Unicode};Server=host;Database=" + S("本番") + ";UID=" + S("本田") + ";PWD=p;UseDeclareFetch=1;Fetch=10000;"},
      {"{SQLite3 ODBC Driver},/d/" + S("本") + "/a.db,,,", "DRIVER={SQLite3};Database=/d/" + S("本") + "/a.db;"},
  };
  for (const auto& c : cases) ExpectDriverString(c.descriptor, c.odbc);
}

}  // namespace

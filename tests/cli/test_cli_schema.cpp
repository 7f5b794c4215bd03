// tolvane-cli tables and columns: the grids of the table list and the field
// list as text, the exit codes and the errors.
#include <sys/stat.h>

#include "data/cAdo.h"
#include "settings/Fbrenmoini.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::RunProgram;
// The command line reads and writes Shift-JIS.
const auto S = test::Sjis;

namespace {

const std::string kCli = TOLVANE_CLI_PATH;

// SetUp builds the schema in process through cAdo, not through the program under test.
class CliSchema : public test::HomeTest {
 protected:
  std::string Db() const { return "{SQLite3 ODBC Driver}," + home.File("schema.db") + ",,,"; }
  void SetUp() override {
    cAdo ado(Db());
    ASSERT_TRUE(ado.Connect());
    int n = 0;
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE t (id INTEGER, name VARCHAR(50), price NUMERIC(10,2))", n));
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE 日本語表 (名前 TEXT)", n));
    // The view adds a row of type VIEW to the table list.
    ASSERT_TRUE(ado.ExecuteCommand("CREATE VIEW v AS SELECT id FROM t", n));
  }
};

TEST_F(CliSchema, TablesPrintTheTableListInCp932) {
  auto r = RunProgram(kCli, {"tables", "--descriptor", Db()});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The header starts with a tab because the first column, the row number counted from 1, has no
  // title.
  EXPECT_EQ(r.out, "\t" + S("ﾃｰﾌﾞﾙ名") + "\t" + S("ﾃｰﾌﾞﾙﾀｲﾌﾟ") + "\n" +
                       "1\tt\tTABLE\n"
                       "2\t" + S("日本語表") + "\tTABLE\n"
                       "3\tv\tVIEW\n");
}

TEST_F(CliSchema, ColumnsPrintTheFieldListAndTakeJapaneseNames) {
  auto r = RunProgram(kCli, {"columns", "--descriptor", Db(), "t"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Digits and precision follow the declarations: NUMERIC(10,2) gives 10 and 2, VARCHAR(50) gives
  // 50 and 0, and INTEGER gives 10 and 0.
  EXPECT_EQ(r.out, "\t" + S("ﾌｨｰﾙﾄﾞ名") + "\t" + S("型") + "\t" + S("桁") + "\t" + S("精度") + "\n" +
                       "1\tid\tInteger\t10\t0\n"
                       "2\tname\tVarChar\t50\t0\n"
                       "3\tprice\tNumeric\t10\t2\n");
  // Arguments and --utf8 output are UTF-8, like the terminal.
  r = RunProgram(kCli, {"columns", "--utf8", "--descriptor", Db(), "日本語表"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "\tﾌｨｰﾙﾄﾞ名\t型\t桁\t精度\n1\t名前\tLongVarWChar\t0\t0\n");
}

TEST_F(CliSchema, SavedSessionsAreFoundByNumber) {
  WriteConnect("4", "main,0;" + Db());
  auto r = RunProgram(kCli, {"tables", "--session", "4", "--utf8"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\n2\t日本語表\tTABLE\n"), std::string::npos) << r.out;
  r = RunProgram(kCli, {"tables", "--session", "5"});
  // An unknown session is a run failure, exit 1, and the message names the number.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("5"), std::string::npos) << r.err;
}

TEST_F(CliSchema, CatalogFailuresExitOneWithTheErrorOnStandardError) {
  auto r = RunProgram(kCli, {"columns", "--descriptor", Db(), "nosuch"});
  EXPECT_EQ(r.exitCode, 1);
  // A failed catalog query prints nothing on standard output, not even the header row.
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_NE(r.err.find("PRAGMA table_xinfo"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nosuch"), std::string::npos) << r.err;
  // The file's directory does not exist, so the open itself fails.
  r = RunProgram(kCli, {"tables", "--descriptor",
                        "{SQLite3 ODBC Driver}," + home.File("no/such/dir/x.db") + ",,,"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("sqlite3_open_v2"), std::string::npos) << r.err;
}

TEST_F(CliSchema, FileSourcesListTheirTablesAndColumns) {
  // A CSV folder and an HTML page: their catalog comes from the in-memory
  // database they are read into.
  const std::string dir = home.File("csv");
  // mkdir fails if the directory already exists, so this needs a fresh home.
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  // The table is listed as the file name with the dot replaced by #, so 社員.csv becomes 社員#csv.
  test::WriteFile(dir + "/社員.csv", S("番号,氏名\r\n1,山田\r\n"));
  // The HTML table is named by its caption, and its first row of th cells gives the field names a
  // and b.
  test::WriteFile(home.File("p.html"),
                  "<html><meta charset=utf-8><table><caption>一覧</caption><tr><th>a<th>b"
                  "<tr><td>1<td>x</table>");
  // The numeric column reads as Integer from the CSV but as Double with 15 digits from the HTML
  // page; text reads as VarWChar.
  struct {
    std::string descriptor, table, tables, columns;
  } cases[] = {
      {"Microsoft.Jet.OLEDB.4.0," + dir + ",,,Text", "社員#csv", "1\t社員#csv\tTABLE\n",
       "1\t番号\tInteger\t10\t0\n2\t氏名\tVarWChar\t0\t0\n"},  // whole numbers: Integer
      {"Microsoft.Jet.OLEDB.4.0," + home.File("p.html") + ",,,HTML Import", "一覧",
       "1\t一覧\tTABLE\n", "1\ta\tDouble\t15\t0\n2\tb\tVarWChar\t0\t0\n"},
  };
  for (const auto& c : cases) {
    auto r = RunProgram(kCli, {"tables", "--utf8", "--descriptor", c.descriptor});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\tﾃｰﾌﾞﾙ名\tﾃｰﾌﾞﾙﾀｲﾌﾟ\n" + c.tables) << c.descriptor;
    r = RunProgram(kCli, {"columns", "--utf8", "--descriptor", c.descriptor, c.table});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "\tﾌｨｰﾙﾄﾞ名\t型\t桁\t精度\n" + c.columns) << c.descriptor;
  }
}

TEST_F(CliSchema, UsageErrorsExitTwo) {
  // Each entry breaks one rule: no source, two sources, a non-numeric session, a missing value, an
  // extra argument, an unknown flag, or a wrong table count.
  const std::vector<std::vector<std::string>> cases = {
      {"tables"},
      {"tables", "--session", "1", "--descriptor", Db()},
      {"tables", "--session", "x"},
      {"tables", "--descriptor"},
      {"tables", "--descriptor", Db(), "t"},
      {"tables", "--descriptor", Db(), "--bogus"},
      {"columns", "--descriptor", Db()},
      {"columns", "--descriptor", Db(), "t", "u"},
  };
  for (const auto& args : cases) {
    auto r = RunProgram(kCli, args);
    EXPECT_EQ(r.exitCode, 2) << args.size() << " " << args.back();
    EXPECT_TRUE(r.out.empty());
    // The usage text names the subcommand given first, tables or columns.
    EXPECT_NE(r.err.find("usage: tolvane-cli " + args[0]), std::string::npos) << r.err;
  }
}

}  // namespace

// SQLite sessions run through the SQLite library in this process.
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "data/SqliteConnection.h"
#include "data/cAdo.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

class Sqlite : public test::HomeTest {
 protected:
  // Db defaults to s.db in the test home.
  std::string Db(const std::string& name = "s.db") const {
    return "{SQLite3 ODBC Driver}," + home.File(name) + ",,,";
  }
  // Exec asserts success. It seeds rows with -7 so a caller can tell whether ExecuteCommand wrote
  // a count.
  void Exec(cAdo& ado, const std::string& sql, int* rowsOut = nullptr) {
    int rows = -7;
    ASSERT_TRUE(test::Ok(ado.ExecuteCommand(sql, rows))) << sql;
    if (rowsOut) *rowsOut = rows;
  }
  // Used to see whether a connect created, or refused to create, a database file.
  static bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
};

// Expected text follows the sqlite3 shell: integers in full and reals with at least one decimal
// and 15 significant digits, switching to exponent form as in 1.0e+100. Blobs appear as 0x plus
// hex, and NULL as empty text.
TEST_F(Sqlite, ValuesReadAsTheShellPrintsThem) {
  cAdo ado(Db());
  ASSERT_TRUE(test::Ok(ado.Connect()));
  Exec(ado, "CREATE TABLE v (i INTEGER, r REAL, t TEXT, b BLOB)");
  Exec(ado, "INSERT INTO v VALUES (-9223372036854775808, 0.1, '" + S("日本語ｶﾅ") +
                "', x'00FF10'), (42, 1.0, 'x' || char(128512) || 'y', NULL), "
                "(NULL, 1e100, '', x''), (0, 1.0/3, NULL, NULL), (7, 123456789012345678.0, 'a', NULL)");
  RecordSet set;
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT * FROM v", set)));
  ASSERT_EQ(set.RecordCount(), 5);
  const char* expected[5][4] = {
      {"-9223372036854775808", "0.1", nullptr, "0x00FF10"},
      {"42", "1.0", "x😀y", ""},
      {"", "1.0e+100", "", "0x"},
      {"0", "0.333333333333333", "", ""},
      {"7", "1.23456789012346e+17", "a", ""},
  };
  for (size_t r = 0; r < 5; ++r) {
    for (size_t c = 0; c < 4; ++c) {
      // A nullptr entry skips that cell; the Japanese text in row 0 is checked separately through
      // S.
      if (expected[r][c]) {
        EXPECT_EQ(set.Value(r, c), expected[r][c]) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(set.Value(0, 2), S("日本語ｶﾅ"));
  EXPECT_EQ(set.Value(1, 2), "x😀y");
  // IsNull is the only way to tell NULL from empty text, since both read as "".
  EXPECT_TRUE(set.IsNull(2, 0));
  EXPECT_FALSE(set.IsNull(2, 2)) << "an empty text is not NULL";
  EXPECT_TRUE(set.IsNull(3, 2));
  EXPECT_TRUE(set.IsNull(1, 3));
  // The same values through the sqlite3 shell, when it is installed.
  const std::string shell = "/usr/bin/sqlite3";
  // The shell comparison runs only when /usr/bin/sqlite3 exists, so the test still passes without
  // it.
  if (Exists(shell)) {
    auto r = test::RunProgram(shell, {home.File("s.db"), "SELECT r FROM v"});
    EXPECT_EQ(r.out, "0.1\n1.0\n1.0e+100\n0.333333333333333\n1.23456789012346e+17\n");
  }
}

TEST_F(Sqlite, RealsReadExactlyAsTheLibraryWritesThem) {
  // Reals of every magnitude, short decimals (prices, halves, powers of ten)
  // and values that need all 17 digits: each read back as the library's own
  // text of the same value (CAST AS TEXT is the shell's form).
  cAdo ado(Db());
  ASSERT_TRUE(test::Ok(ado.Connect()));
  Exec(ado, "CREATE TABLE r (v REAL)");
  // A fixed seed produces the same literals on every run.
  std::mt19937_64 random(20261212);
  std::string values;
  int count = 0;
  auto add = [&](const std::string& literal) {
    values += (values.empty() ? "" : ", ") + std::string("(") + literal + ")";
    // Literals go in 500 to an INSERT to keep the number of statements low. The remainder is
    // inserted after the last loop.
    if (++count % 500 == 0) {
      Exec(ado, "INSERT INTO r VALUES " + values);
      values.clear();
    }
  };
  for (int i = 0; i < 100000; ++i) {
    // Random 64-bit patterns read as doubles reach every exponent. Non-finite ones are skipped,
    // and %.17g prints enough digits to name the same double.
    uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", d);
    add(text);
  }
  for (int i = 0; i < 20000; ++i) {
    // A mantissa of up to 15 digits, shortened by a random power of ten, is scaled by an exponent
    // from -30 to 29. Odd i values are negative.
    const long long mantissa = static_cast<long long>(random() % 1000000000000000ull) /
                               static_cast<long long>(std::pow(10, random() % 15));
    const int exponent = static_cast<int>(random() % 60) - 30;
    add((i % 2 ? "-" : "") + std::to_string(mantissa) + "e" + std::to_string(exponent));
  }
  // Quotients as a query computes them, and values whose digits after the
  // fifteenth sit at or near the halfway point of the rounding.
  for (int i = 1; i <= 20000; ++i) add(std::to_string(i) + " / " + std::to_string(3 + i % 11) + ".0");
  for (int i = 0; i < 20000; ++i) {
    // Fifteen digits, 100000000000000 to 999999999999999, are followed by "5", "49x" or "50x".
    // That puts the value at, just below, or just above the midpoint for rounding to 15 digits.
    // The exponent runs from -20 to 19.
    std::string digits = std::to_string(100000000000000ull + random() % 900000000000000ull);
    digits += (i % 3 == 0) ? "5" : (i % 3 == 1) ? "49" + std::to_string(random() % 10) : "50" + std::to_string(random() % 10);
    const int exponent = static_cast<int>(random() % 40) - 20;
    add(digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent));
  }
  // The edge values cover signed zeros, the switch to exponent form around 1e15, the smallest
  // subnormal, the largest double, and decimal halves.
  for (const char* edge : {"0.0", "-0.0", "1e14", "1e15", "99999999999999.9", "999999999999999.0",
                           "1000000000000005.0", "0.0001", "0.00001", "1e-300", "1.7976931348623157e308",
                           "4.9e-324", "123456789012345678.0", "0.5", "2.5", "1e100", "9.999999999999995"})
    add(edge);
  if (!values.empty()) Exec(ado, "INSERT INTO r VALUES " + values);
  RecordSet set;
  // CAST(v AS TEXT) is the library's own text for each value, so column 0 read by the connection
  // must equal column 1.
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT v, CAST(v AS TEXT) FROM r", set)));
  // At most 160017 literals go in, less the non-finite patterns skipped, so more than 150000 rows
  // shows the batches arrived.
  ASSERT_GT(set.RecordCount(), 150000);
  int wrong = 0;
  for (size_t row = 0; row < set.RowCount(); ++row) {
    // Only the first nine mismatches are reported, but wrong keeps counting all of them.
    if (set.Value(row, 0) != set.Value(row, 1) && ++wrong < 10)
      ADD_FAILURE() << set.Value(row, 0) << " read, the library writes " << set.Value(row, 1);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(Sqlite, RowsAffectedPragmasCteWritesAndAttach) {
  cAdo ado(Db());
  ASSERT_TRUE(test::Ok(ado.Connect()));
  struct {
    std::string sql;
    int rows;
  } cases[] = {
      {"CREATE TABLE t (id INTEGER PRIMARY KEY, n TEXT)", 0},
      {"WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 5) "
       "INSERT INTO t SELECT i, 'n' || i FROM s", 5},
      {"CREATE TRIGGER tr AFTER DELETE ON t BEGIN INSERT INTO t VALUES (old.id + 100, 'x'); END", 0},
      {"DELETE FROM t WHERE id <= 2", 2},  // trigger rows do not count
      {"UPDATE t SET n = 'z' WHERE id = 999", 0},
      {"PRAGMA user_version = 7", 0},
      {"ATTACH DATABASE '" + home.File("other.db") + "' AS o", 0},
      {"CREATE TABLE o.w (a)", 0},
      {"INSERT INTO o.w VALUES (1), (2), (3)", 3},
  };
  for (const auto& c : cases) {
    int rows = -7;
    Exec(ado, c.sql, &rows);
    EXPECT_EQ(rows, c.rows) << c.sql;
  }
  RecordSet set;
  ASSERT_TRUE(test::Ok(ado.OpenQuery("PRAGMA user_version", set)));
  EXPECT_EQ(set.Value(0, 0), "7");
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT count(*) FROM o.w", set)));
  EXPECT_EQ(set.Value(0, 0), "3");
  // Several statements in one text: all run, the last one with rows is the result.
  int rows = 0;
  // The count adds up the changes of both inserts, 1 + 1.
  Exec(ado, "INSERT INTO t VALUES (50, 'a'); INSERT INTO t VALUES (51, 'b')", &rows);
  EXPECT_EQ(rows, 2);
  // SELECT 1 runs, but the later SELECT's rows replace it, so the field is n.
  ASSERT_TRUE(ado.OpenQuery("SELECT 1; SELECT n FROM t WHERE id BETWEEN 50 AND 60 ORDER BY id", set));
  ASSERT_EQ(set.RecordCount(), 2);
  EXPECT_EQ(set.FieldName(0), "n");
  // A text in which no statement gives rows, opened as a query: no fields,
  // and the rows it changed, so that it is reported as a command.
  ASSERT_TRUE(test::Ok(
      ado.OpenQuery("WITH s(i) AS (VALUES (70), (71), (72)) INSERT INTO t SELECT i, 'w' FROM s", set)));
  EXPECT_TRUE(set.Active());
  EXPECT_EQ(set.FieldCount(), 0);
  EXPECT_EQ(set.RowsAffected(), 3);
  ASSERT_TRUE(ado.OpenQuery("DELETE FROM t WHERE n = 'w'; SELECT count(*) AS c FROM t", set));
  EXPECT_EQ(set.FieldName(0), "c") << "a statement with rows is still the result";
}

// A failed statement leaves rows at -7 and elapsed at 0.0. Its message is a fixed prefix, a line
// break, the library's text, then the extended code in parentheses, such as 2067 for the unique
// violation.
TEST_F(Sqlite, ErrorsCarryTheLibrarysTextAndExtendedCode) {
  cAdo ado(Db());
  ASSERT_TRUE(ado.Connect());
  Exec(ado, "CREATE TABLE u (id INTEGER PRIMARY KEY, k TEXT UNIQUE)");
  Exec(ado, "INSERT INTO u VALUES (1, 'a')");
  int rows = -7;
  const StatementRun unique = ado.ExecuteCommand("INSERT INTO u VALUES (2, 'a')", rows);
  EXPECT_EQ(rows, -7);
  RecordSet set;
  const StatementRun column = ado.OpenQuery("SELECT nope FROM u", set);
  EXPECT_FALSE(set.Active());
  EXPECT_EQ(unique.status.Message(), "SQL 文を実行できません。\nUNIQUE constraint failed: u.k (SQLite 2067)");
  EXPECT_EQ(column.status.Message(), "SQL 文を実行できません。\nno such column: nope (SQLite 1)");
  for (const StatementRun& run : {unique, column}) {
    EXPECT_EQ(run.status.GetKind(), DbStatus::Kind::Failed);
    EXPECT_EQ(run.status.SqlState(), "") << "SQLite names no SQLSTATE";
    EXPECT_EQ(run.elapsed, 0.0);
  }
}

TEST_F(Sqlite, ALockedDatabaseIsWaitedForThenReported) {
  cAdo a(Db()), b(Db());
  ASSERT_TRUE(a.Connect());
  ASSERT_TRUE(b.Connect());
  Exec(a, "CREATE TABLE t (x)");
  // a holds an exclusive lock. The thread commits after 300 ms, so b's insert must wait at least
  // 250 ms, allowing 50 ms slack, and then succeed.
  Exec(a, "BEGIN EXCLUSIVE");
  // Released while b waits: b's statement goes through.
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int n = 0;
    (void)a.ExecuteCommand("COMMIT", n);
  });
  int rows = 0;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_TRUE(test::Ok(b.ExecuteCommand("INSERT INTO t VALUES (1)", rows)));
  release.join();
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(250));
  // Held for good: b gives up after the busy timeout with the library's error.
  Exec(a, "BEGIN EXCLUSIVE");
  const auto t1 = std::chrono::steady_clock::now();
  const StatementRun locked = b.ExecuteCommand("INSERT INTO t VALUES (2)", rows);
  const auto waited = std::chrono::steady_clock::now() - t1;
  EXPECT_GE(waited, std::chrono::milliseconds(SqliteConnection::kBusyTimeoutMs - 200));
  EXPECT_LT(waited, std::chrono::milliseconds(SqliteConnection::kBusyTimeoutMs * 3));
  EXPECT_EQ(locked.status.GetKind(), DbStatus::Kind::Failed);
  EXPECT_EQ(locked.status.Message(), "SQL 文を実行できません。\ndatabase is locked (SQLite 5)");
}

// The recursive CTE has no bound, so count(*) would not finish on its own. A Cancel from another
// thread after 200 ms must stop it well within 10 seconds.
TEST_F(Sqlite, CancelStopsARunningQuery) {
  cAdo ado(Db());
  ASSERT_TRUE(ado.Connect());
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ado.GetConnection()->Cancel();
  });
  RecordSet set;
  const auto t0 = std::chrono::steady_clock::now();
  const StatementRun stopped = ado.OpenQuery(
      "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s) SELECT count(*) FROM s", set);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
  EXPECT_TRUE(stopped.status.IsCancelled()) << "a cancel is the user's own doing, not an error to show";
  EXPECT_FALSE(set.Active());
  // Every statement fails as cancelled until the mark is reset; then the
  // connection goes on working.
  int rows = 0;
  // The cancel mark persists, so the next statement fails as cancelled without running. After
  // ResetCancel, the lookup confirms that after_cancel was never created.
  EXPECT_TRUE(ado.ExecuteCommand("CREATE TABLE after_cancel (a)", rows).status.IsCancelled());
  ado.ResetCancel();
  ASSERT_TRUE(ado.OpenQuery("SELECT count(*) FROM sqlite_schema WHERE name = 'after_cancel'", set));
  EXPECT_EQ(set.Value(0, 0), "0");
}

// With Refuse, a missing file fails with a message naming the path and nothing is created. By
// default the installed question is asked, and the file is created only on a yes.
TEST_F(Sqlite, AMissingFileIsRefusedAskedAboutOrCreated) {
  const std::string path = home.File(S("新規.db"));
  const std::string descriptor = "{SQLite3 ODBC Driver}," + path + ",,,";
  const std::string& utf8Path = path;
  {
    // The connection test never creates it.
    cAdo ado(descriptor);
    const DbStatus refused = ado.Connect(MissingDatabase::Refuse);
    EXPECT_EQ(refused.GetKind(), DbStatus::Kind::Failed);
    EXPECT_EQ(refused.Message(), S("データベースファイル ") + path + S(" は存在しません。"));
    EXPECT_FALSE(Exists(utf8Path));
  }
  std::vector<std::string> asked;
  bool answer = false;
  {
    // ScopedOverride installs the question for this block. It records each path asked and returns
    // answer: false on the first connect, true on the second.
    ScopedOverride question(SetCreateDatabaseQuestion, [&](const std::string& p) {
      asked.push_back(p);
      return answer;
    });
    cAdo ado(descriptor);
    const DbStatus declined = ado.Connect();
    EXPECT_FALSE(declined) << "the user said no";
    EXPECT_TRUE(declined.IsCancelled()) << "declining is no failure to show";
    EXPECT_TRUE(declined.Message().empty());
    EXPECT_FALSE(Exists(utf8Path));
    answer = true;
    EXPECT_TRUE(ado.Connect());
    EXPECT_TRUE(Exists(utf8Path));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], path);
  }
  {
    // An existing file is not asked about.
    cAdo ado(descriptor);
    // The file now exists, so Refuse opens it without calling the question again.
    EXPECT_TRUE(ado.Connect(MissingDatabase::Refuse));
    EXPECT_EQ(asked.size(), 2u);
  }
  {
    // Without a question, asking refuses.
    ScopedOverride none(SetCreateDatabaseQuestion, CreateDatabaseQuestion());
    cAdo ado(Db("none.db"));
    EXPECT_FALSE(ado.Connect());
    EXPECT_FALSE(Exists(home.File("none.db")));
  }
}

TEST_F(Sqlite, AFileThatIsNoDatabaseFailsToConnect) {
  // The file exists, so Refuse lets the open go ahead. The 4096 bytes of 'x' then fail as no
  // database, and the connection stays closed.
  test::WriteFile(home.File("text.db"), std::string(4096, 'x'));
  cAdo ado(Db("text.db"));
  const DbStatus status = ado.Connect(MissingDatabase::Refuse);
  EXPECT_FALSE(status);
  EXPECT_FALSE(ado.IsConnected());
  EXPECT_NE(status.Message().find("file is not a database (SQLite 26)"), std::string::npos)
      << status.Message();
}

TEST_F(Sqlite, CatalogListsTablesAndViewsWithMappedTypes) {
  cAdo ado(Db());
  ASSERT_TRUE(ado.Connect());
  // The columns cover an integer primary key, sized and scaled declarations, a column with no
  // declared type, and a generated virtual column. Columns is expected to list all ten in
  // declaration order.
  Exec(ado, "CREATE TABLE " + S("社員") + " (id INTEGER PRIMARY KEY, name varchar(50), amount numeric(10,2), "
            "r REAL, b BLOB, t TEXT, u, big BIGINT, d DATE, full_name TEXT GENERATED ALWAYS AS (name) VIRTUAL)");
  Exec(ado, "CREATE VIEW w AS SELECT id FROM " + S("社員"));
  IConnection* c = ado.GetConnection();
  ASSERT_NE(c, nullptr);
  CatalogTables tables = c->Tables();
  // Tables first, then views, as ODBC's SQLTables orders them.
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].name, S("社員"));
  EXPECT_EQ(tables[0].type, "TABLE");
  EXPECT_EQ(tables[1].name, "w");
  EXPECT_EQ(tables[1].type, "VIEW");
  CatalogColumns cols = c->Columns(S("社員"));
  struct {
    const char* name;
    int type;
    int64_t size;
    int precision, scale;
  } expected[] = {
      {"id", 3, 4, 10, 0},   {"name", 200, 50, 0, 0}, {"amount", 131, 0, 10, 2},
      {"r", 5, 8, 15, 0},    {"b", 205, 0, 0, 0},     {"t", 203, 0, 0, 0},
      {"u", 202, 0, 0, 0},   {"big", 20, 8, 19, 0},   {"d", 133, 6, 10, 0},
      {"full_name", 203, 0, 0, 0},
  };
  ASSERT_EQ(cols.size(), std::size(expected));
  for (size_t i = 0; i < cols.size(); ++i) {
    EXPECT_EQ(cols[i].name, expected[i].name);
    EXPECT_EQ(cols[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(cols[i].definedSize, expected[i].size) << expected[i].name;
    EXPECT_EQ(cols[i].precision, expected[i].precision) << expected[i].name;
    EXPECT_EQ(cols[i].numericScale, expected[i].scale) << expected[i].name;
  }
  // Asking for the columns of a table that does not exist throws EError rather than returning an
  // empty list.
  EXPECT_THROW(c->Columns("nosuch"), EError);
}

TEST(SqliteTypes, DeclaredTypesMapToFieldTypes) {
  struct {
    const char* declared;
    int type;
  } cases[] = {{"int", 3},          {"UNSIGNED BIG INT", 20}, {"character(20)", 129},
               {"NCHAR(3)", 130},   {"nvarchar(10)", 202},    {"DOUBLE PRECISION", 5},
               {"decimal(5, 1)", 14}, {"BOOLEAN", 11},        {"datetime", 135},
               {"clob", 203},       {"my_text_type", 202},    {"floating", 5},
               {"whatever", 131},   {"", 202}};
  // The mapping goes by words in the declared type. "floating" shares DOUBLE PRECISION's type,
  // "whatever" falls to the fallback type, and "my_text_type" gets the same type as an empty
  // declaration.
  for (const auto& c : cases) EXPECT_EQ(SqliteColumnType(c.declared).type, c.type) << c.declared;
  EXPECT_EQ(SqliteColumnType("decimal(5, 1)").precision, 5);
  EXPECT_EQ(SqliteColumnType("decimal(5, 1)").numericScale, 1);
}

// The ODBC route to SQLite stays covered: the Debian SQLite ODBC driver
// through a data source name.
TEST_F(Sqlite, ReachableThroughTheOdbcDriverByDataSourceName) {
  const std::string ini = home.File("odbc.ini");
  // A private odbc.ini defines the tolvane_sqlite data source. ODBCINI points the driver manager
  // at it, and is restored afterwards, or unset if it was unset.
  test::WriteFile(ini, "[tolvane_sqlite]\nDriver=SQLite3\nDatabase=" + home.File("dsn.db") + "\n");
  const char* saved = std::getenv("ODBCINI");
  const std::string keep = saved ? saved : "";
  ::setenv("ODBCINI", ini.c_str(), 1);
  {
    // MSDASQL with a data source name sends the session through ODBC rather than the in-process
    // library.
    cAdo ado("MSDASQL,tolvane_sqlite,,,");
    ASSERT_TRUE(test::Ok(ado.Connect()));
    Exec(ado, "CREATE TABLE t (id INTEGER, name TEXT)");
    int rows = 0;
    Exec(ado, "INSERT INTO t VALUES (1, '" + S("山田") + "'), (2, NULL)", &rows);
    EXPECT_EQ(rows, 2);
    RecordSet set;
    ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT * FROM t ORDER BY id", set)));
    ASSERT_EQ(set.RecordCount(), 2);
    EXPECT_EQ(set.Value(0, 1), S("山田"));
    EXPECT_TRUE(set.IsNull(1, 1));
  }
  if (saved) ::setenv("ODBCINI", keep.c_str(), 1);
  else ::unsetenv("ODBCINI");
  // The database file named in odbc.ini exists afterwards, created by the connection through the
  // driver.
  EXPECT_TRUE(Exists(home.File("dsn.db")));
}

}  // namespace

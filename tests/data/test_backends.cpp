// The same behaviour on every database: SQLite always, PostgreSQL, MariaDB
// and an ODBC data source when the test script has started the servers.
#include <sys/stat.h>
#include <unistd.h>

#include "run/SqlRunner.h"
#include "data/cAdoSessions.h"
#include "history/cAdoSqlHistorys.h"
#include "settings/Fbrenmoini.h"
#include "support/Backends.h"

using namespace tolvane;
using test::S;

namespace {

// Each instance gets one index into test::AllBackends and a table name derived from that backend's
// name, which the tests create under and TearDown drops.
class OnBackend : public test::HomeTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // The backend list is built for this test's home directory and picked by the parameter;
    // INSTANTIATE_TEST_SUITE_P below gives the indexes 0 to 3.
    backend = test::AllBackends(home.path())[static_cast<size_t>(GetParam())];
    // An empty descriptor marks a backend that was not started; the test is skipped with the
    // backend's reason, and TearDown checks the same emptiness so it does not try to connect.
    if (backend.descriptor.empty()) GTEST_SKIP() << backend.name << ": " << backend.skipReason;
    table = test::UniqueTable("tv_" + backend.name);
  }
  // TearDown opens its own connection, because each test's cAdo has already gone out of scope by
  // now.
  void TearDown() override {
    if (backend.descriptor.empty()) return;
    cAdo ado(backend.descriptor);
    if (ado.Connect()) {
      // The DROP result is ignored: some tests never create the table, and a failure here must not
      // fail the test.
      int rows = 0;
      (void)ado.ExecuteCommand("DROP TABLE " + table, rows);
    }
  }

  // Runs a command that must succeed.
  void Exec(cAdo& ado, const std::string& sql) {
    int rows = 0;
    // A fatal assertion in this void helper returns only from Exec, so the calling test goes on to
    // its next line.
    ASSERT_TRUE(test::Ok(ado.ExecuteCommand(sql, rows))) << sql;
  }
  void MakeTable(cAdo& ado) {
    // The real-number column type comes from the backend, since the backends spell that type
    // differently.
    Exec(ado, "CREATE TABLE " + table + " (id INTEGER, name VARCHAR(4000), v " + backend.realType + ")");
    // Row 1 holds text and 1.5, row 2 is NULL in both value columns, and row 3 holds the backend's
    // own SQL expression (inserted unquoted) for text with an emoji.
    Exec(ado, "INSERT INTO " + table + " VALUES (1, '" + S("山田 太郎") + "', 1.5)");
    Exec(ado, "INSERT INTO " + table + " VALUES (2, NULL, NULL)");
    Exec(ado, "INSERT INTO " + table + " VALUES (3, " + backend.emojiText + ", 2.5)");
  }
  // F5's run on one session of this backend, for the tests to connect.
  struct Run {
    // The members are constructed in declaration order, so the sessions, history and host exist
    // before runner is built from them.
    cAdoSessions sessions;
    cAdoSqlHistorys history{30};
    test::RecordingHost host;
    SqlRunner runner{sessions, history, host};
  };
  // Adds session 1 named "db" for this backend and connects the active session; the status is
  // returned for the test to assert on.
  DbStatus Connect(Run& run) {
    run.sessions.Add(1, "db", backend.descriptor);
    return run.sessions.ConnectActive();
  }

  test::Backend backend;
  std::string table;
};

TEST_P(OnBackend, QueriesReturnJapaneseTextNullsAndUnmappableCharacters) {
  cAdo ado(backend.descriptor);
  ASSERT_TRUE(test::Ok(ado.Connect()));
  MakeTable(ado);
  RecordSet set;
  // The Japanese alias checks that field names, not only values, come back whole.
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT id, name AS " + S("名前") + ", v FROM " + table + " ORDER BY id", set)));
  ASSERT_EQ(set.FieldCount(), 3);
  EXPECT_EQ(set.FieldName(0), "id");
  EXPECT_EQ(set.FieldName(1), S("名前"));
  ASSERT_EQ(set.RecordCount(), 3);
  EXPECT_EQ(set.Value(0, 1), S("山田 太郎"));
  // Only the first three characters are compared, because backends may render the real 1.5 with
  // extra digits.
  EXPECT_EQ(set.Value(0, 2).substr(0, 3), "1.5");
  EXPECT_TRUE(set.IsNull(1, 1));
  EXPECT_TRUE(set.IsNull(1, 2));
  // Row 2 has NULLs in name and v, but its id is not NULL.
  EXPECT_FALSE(set.IsNull(1, 0));
  EXPECT_EQ(set.Value(2, 1), "x😀y") << "every character survives";
  // The cursor form reads the same.
  set.First();
  // Walking with First/Eof/Next must visit the same three rows as indexed access.
  int seen = 0;
  for (; !set.Eof(); set.Next()) ++seen;
  EXPECT_EQ(seen, 3);
}

// One character by its code point, and two texts joined, in the backend's SQL.
std::string Chr(const test::Backend& b, int codePoint) {
  // For 0x20BB7 this is "134071", so SQLite gets "char(134071)" and PostgreSQL or the ODBC source
  // gets "chr(134071)".
  const std::string n = std::to_string(codePoint);
  if (b.name == "SQLite") return "char(" + n + ")";
  // MariaDB builds the character from its UTF-32 code, then converts it to utf8mb4.
  if (b.name == "MariaDB") return "CONVERT(CHAR(" + n + " USING utf32) USING utf8mb4)";
  return "chr(" + n + ")";
}
std::string Cat(const test::Backend& b, const std::string& x, const std::string& y) {
  // MariaDB gets CONCAT(x, y); the other backends join texts with ||.
  return b.name == "MariaDB" ? "CONCAT(" + x + ", " + y + ")" : x + " || " + y;
}

// Every character a statement holds reaches the server as written and
// comes back whole: in literals, built by the server from code points, and
// in names.
TEST_P(OnBackend, EveryCharacterGoesToTheServerAndComesBackWhole) {
  cAdo ado(backend.descriptor);
  ASSERT_TRUE(test::Ok(ado.Connect()));
  Exec(ado, "CREATE TABLE " + table + " (id INTEGER, v VARCHAR(100))");
  // Nine literals take ids 1 to 9; the server-built value below takes id 10.
  const std::string literals[] = {
      "plain ascii", "山田 太郎", "ｶﾀｶﾅ", "①髙﨑纊", "Luís Gonçalves", "𠮷野家", "ok 😀",
      "¥ ‾ — − 〜 ‖ ¢ £ ¬",   "Sully Erna and Tony",
  };
  int id = 0;
  for (const auto& v : literals)
    Exec(ado, "INSERT INTO " + table + " VALUES (" + std::to_string(++id) + ", '" + v + "')");
  Exec(ado, "INSERT INTO " + table + " VALUES (" + std::to_string(++id) + ", " +
                Cat(backend, Chr(backend, 0x20BB7), "'野家'") + ")");
  RecordSet set;
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT v AS 値é FROM " + table + " ORDER BY id", set)));
  // id is now 10: the nine literals plus the server-built row.
  ASSERT_EQ(set.RecordCount(), id);
  EXPECT_EQ(set.FieldName(0), "値é");
  // Rows 0 to 8 must match the literals byte for byte; row 9 is the one the server built from a
  // code point.
  for (size_t r = 0; r < std::size(literals); ++r) EXPECT_EQ(set.Value(r, 0), literals[r]) << r;
  EXPECT_EQ(set.Value(std::size(literals), 0), "𠮷野家");
  // Values holding characters Shift-JIS cannot hold: é/ç, 𠮷 (twice), the
  // emoji and the look-alikes.
  EXPECT_EQ(set.MisfitCount(), 5u);
}

// The long value replaces row 2's NULL name and must be read back without being cut.
TEST_P(OnBackend, LongValuesComeBackWhole) {
  cAdo ado(backend.descriptor);
  ASSERT_TRUE(test::Ok(ado.Connect()));
  MakeTable(ado);
  std::string longText;
  for (int i = 0; i < 500; ++i) longText += S("日本語") + std::to_string(i % 10);
  // The assertion guards the test's premise: the text's byte length must exceed the column's
  // declared 4000.
  ASSERT_GT(std::string(longText).size(), 4000u);
  Exec(ado, "UPDATE " + table + " SET name = '" + longText + "' WHERE id = 2");
  RecordSet set;
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT name FROM " + table + " WHERE id = 2", set)));
  ASSERT_EQ(set.RecordCount(), 1);
  EXPECT_EQ(set.Value(0, 0), longText);
}

// Rows come in blocks where the driver allows it; a long value inside a
// block is read again whole, and the rows around it keep their own values.
TEST_P(OnBackend, LongValuesAndNullsInsideBlocksOfRows) {
  cAdo ado(backend.descriptor);
  ASSERT_TRUE(test::Ok(ado.Connect()));
  Exec(ado, "CREATE TABLE " + table + " (id INTEGER, name VARCHAR(4000))");
  // An empty result stands for NULL. Every tenth id is NULL, and every 97th gets 150 extra pieces,
  // so id 97 is long while id 970 is NULL because the %10 check comes first.
  auto expected = [](int i) -> std::string {
    if (i % 10 == 0) return {};
    std::string v = S("名前") + std::to_string(i);
    if (i % 97 == 0)
      for (int k = 0; k < 150; ++k) v += S("長い") + std::to_string(k % 10);
    return v;
  };
  const int rows = 3000;
  // All 3000 rows go in a single INSERT with comma-separated value tuples.
  std::string insert = "INSERT INTO " + table + " VALUES ";
  for (int i = 1; i <= rows; ++i) {
    if (i > 1) insert += ",";
    const std::string v = expected(i);
    insert += "(" + std::to_string(i) + "," + (v.empty() ? "NULL" : "'" + v + "'") + ")";
  }
  Exec(ado, insert);
  RecordSet set;
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT id, name FROM " + table + " ORDER BY id", set)));
  ASSERT_EQ(set.RowCount(), static_cast<size_t>(rows));
  // ASSERT stops at the first wrong row rather than reporting up to 3000 failures.
  for (int i = 1; i <= rows; ++i) {
    const size_t r = static_cast<size_t>(i - 1);
    ASSERT_EQ(set.Value(r, 0), std::to_string(i));
    const std::string v = expected(i);
    if (v.empty()) {
      ASSERT_TRUE(set.IsNull(r, 1)) << i;
    } else {
      ASSERT_FALSE(set.IsNull(r, 1)) << i;
      ASSERT_EQ(set.Value(r, 1), v) << i;
    }
  }
}

// The rows a command affects must be reported exactly, including zero.
TEST_P(OnBackend, CommandsReportRowsAffectedIncludingZero) {
  cAdo ado(backend.descriptor);
  ASSERT_TRUE(test::Ok(ado.Connect()));
  MakeTable(ado);
  // Against rows 1 to 3: id <= 2 matches two rows, id = 99 and 1 = 0 match none, and id = 3
  // matches one.
  struct {
    std::string sql;
    int rows;
  } cases[] = {
      {"UPDATE " + table + " SET v = 0 WHERE id <= 2", 2},
      {"UPDATE " + table + " SET v = 0 WHERE id = 99", 0},
      {"DELETE FROM " + table + " WHERE 1 = 0", 0},
      {"DELETE FROM " + table + " WHERE id = 3", 1},
  };
  for (const auto& c : cases) {
    // -7 is preset so that a call which leaves rows unset cannot pass the zero-row cases.
    int rows = -7;
    ASSERT_TRUE(test::Ok(ado.ExecuteCommand(c.sql, rows)));
    EXPECT_EQ(rows, c.rows) << c.sql;
    // After each command the connection keeps its text and a nonzero elapsed time.
    EXPECT_EQ(ado.GetLastSql(), c.sql);
    EXPECT_GT(ado.GetElapsed(), 0.0);
  }
}

// The runner's session and the setup connection are separate, so the table exists before the
// script runs.
TEST_P(OnBackend, AFailingStatementIsReportedOnceAndTheNextOneRuns) {
  cAdoSessions sessions;
  sessions.Add(1, "db", backend.descriptor);
  ASSERT_TRUE(test::Ok(sessions.ConnectActive()));
  cAdo setup(backend.descriptor);
  ASSERT_TRUE(test::Ok(setup.Connect()));
  MakeTable(setup);
  cAdoSqlHistorys history(30);
  test::RecordingHost host;
  SqlRunner runner(sessions, history, host);
  // The script has three statements separated by ";\r\n". The second names a missing column, and
  // the third must still run after it.
  auto summary = runner.Run("SELECT id FROM " + table + " WHERE id = 1;\r\nSELECT nosuchcolumn FROM " +
                            table + ";\r\nUPDATE " + table + " SET v = 1 WHERE id = 1;");
  EXPECT_EQ(summary.statements, 3);
  EXPECT_EQ(summary.failed, 1);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].GetKind(), DbStatus::Kind::Failed);
  EXPECT_FALSE(host.failures[0].Message().empty());
  // The servers name the undefined column's state; SQLite has none.
  if (backend.name == "PostgreSQL") {
    EXPECT_EQ(host.failures[0].SqlState(), "42703");
  } else if (backend.name == "MariaDB") {
    EXPECT_EQ(host.failures[0].SqlState(), "42S22");
  }
  // Only the two statements that succeeded make entries; each head is the statement without its
  // ";", then a line with the row count.
  ASSERT_EQ(host.entries.size(), 2u);
  EXPECT_EQ(test::EntryHead(host.entries[0]), "SELECT id FROM " + table + " WHERE id = 1\n1" + S("件処理しました。"));
  EXPECT_EQ(test::EntryHead(host.entries[1]), "UPDATE " + table + " SET v = 1 WHERE id = 1\n1" + S("件処理しました。"));
  // Only the SELECT opens a result; the UPDATE makes an entry alone.
  ASSERT_EQ(host.results.size(), 1u);
  // The failed statement is not added to the history, which holds the two that ran.
  EXPECT_EQ(history.GetCount(), 2);
  EXPECT_EQ(history.At(1).descriptor, ParseDescriptor(backend.descriptor));
  // A failed query leaves its statement as the last one and no elapsed time.
  EXPECT_EQ(sessions.GetLastSql(), "UPDATE " + table + " SET v = 1 WHERE id = 1");
  RecordSet set;
  EXPECT_FALSE(sessions.OpenQuery("SELECT nosuchcolumn FROM " + table, set));
  EXPECT_EQ(sessions.GetLastSql(), "SELECT nosuchcolumn FROM " + table);
  EXPECT_EQ(sessions.GetElapsed(), 0.0);
  EXPECT_FALSE(set.Active());
}

TEST_P(OnBackend, ConnectFailureIsReportedOnceWithTheDriversText) {
  std::vector<std::string> bad;
  if (backend.name == "SQLite") {
    // For SQLite, the database path lies under a directory that does not exist.
    bad.push_back("{SQLite3 ODBC Driver}," + home.path() + "/no/such/dir/x.db,,,");
  } else {
    bad.push_back(test::WrongPassword(backend));
    std::string d = backend.descriptor;
    // The ODBC source gets only the wrong-password case; the servers also get a descriptor whose
    // port is replaced.
    if (backend.name != "OdbcDsn") {
      size_t colon = d.find("127.0.0.1:") + 10;
      d.replace(colon, d.find('@', colon) - colon, "1");  // nothing listens on port 1
      bad.push_back(d);
    }
  }
  for (const auto& descriptor : bad) {
    cAdo ado(descriptor);
    const DbStatus status = ado.Connect();
    EXPECT_EQ(status.GetKind(), DbStatus::Kind::Failed) << descriptor;
    EXPECT_FALSE(ado.IsConnected());
    // The driver's diagnostics, or the SQLite library's text with its code.
    const char* mark = backend.name == "SQLite" ? "(SQLite " : "SQLSTATE";
    EXPECT_NE(status.Message().find(mark), std::string::npos) << status.Message();
    // The state named in the text is the status's own.
    if (backend.name != "SQLite") {
      // The text must carry "(SQLSTATE x)" with the same x that SqlState returns.
      EXPECT_NE(status.Message().find("(SQLSTATE " + status.SqlState() + ")"), std::string::npos)
          << status.Message();
    }
  }
}

TEST_P(OnBackend, ConnectAndDisconnectAreIdempotent) {
  cAdo ado(backend.descriptor);
  // Disconnecting before any connect succeeds; so do a second Connect while connected and a second
  // Disconnect after closing.
  EXPECT_TRUE(ado.Disconnect());
  ASSERT_TRUE(test::Ok(ado.Connect()));
  EXPECT_TRUE(ado.Connect());
  EXPECT_TRUE(ado.IsConnected());
  EXPECT_TRUE(ado.Disconnect());
  EXPECT_FALSE(ado.IsConnected());
  EXPECT_TRUE(ado.Disconnect());
  // Connecting and disconnecting leave the descriptor as it was given.
  EXPECT_EQ(ado.GetDescriptor(), backend.descriptor);
}

TEST_P(OnBackend, SavedSessionsAndHistoryRoundTrip) {
  {
    // The inner scope ends this object, so its destructor writes the saved settings before
    // ReadConnect reads them.
    cBrenmoSessions sessions;
    ASSERT_EQ(sessions.GetCount(), 0);
    sessions.Add(1, "first", backend.descriptor);
    sessions.Add(2, S("二番目"), backend.descriptor);
    ASSERT_TRUE(test::Ok(sessions.Connect(2)));
    sessions.SetActive(1);
    // destruction saves: the connected second session is marked.
  }
  // Each saved entry is name, a connected flag, ";" and the descriptor; only session 2 was
  // connected, so only it has 1.
  EXPECT_EQ(ReadConnect("1"), "first,0;" + backend.descriptor);
  EXPECT_EQ(ReadConnect("2"), S("二番目") + ",1;" + backend.descriptor);
  {
    cBrenmoSessions restored;
    ASSERT_EQ(restored.GetCount(), 2);
    EXPECT_FALSE(restored.IsConnected(1));
    EXPECT_TRUE(restored.IsConnected(2));
    // After restoring, the connected session 2 is active and is connected again, although session
    // 1 was made active before saving.
    EXPECT_EQ(restored.GetActiveNo(), 2);
    cAdoSqlHistorys history(30);
    test::RecordingHost host;
    SqlRunner runner(restored, history, host);
    runner.Run("SELECT 1 AS one");
    ASSERT_EQ(host.results.size(), 1u) << host.FailureText();
    // The history is saved inside the scope and loaded into a fresh object below; its descriptor
    // joins back to the original string.
    ASSERT_TRUE(history.SaveToFile(HistoryFileName()));
  }
  cAdoSqlHistorys loaded(30);
  ASSERT_TRUE(loaded.LoadFromFile(HistoryFileName()));
  ASSERT_EQ(loaded.GetCount(), 1);
  EXPECT_EQ(loaded.At(0).sql, "SELECT 1 AS one");
  EXPECT_EQ(loaded.At(0).descriptor.Join(), backend.descriptor);
}

TEST_P(OnBackend, BinaryValuesShowAsHexadecimal) {
  cAdo ado(backend.descriptor);
  ASSERT_TRUE(test::Ok(ado.Connect()));
  // These defaults serve MariaDB; SQLite and the PostgreSQL-type sources replace them below.
  std::string type = "VARBINARY(400)", small = "X'00FF10'", large = "REPEAT(X'AB', 300)";
  std::string largeHex;
  for (int i = 0; i < 300; ++i) largeHex += "AB";
  if (backend.name == "SQLite") {
    type = "BLOB";
    large = "zeroblob(300)";
    // zeroblob(300) gives 300 zero bytes, so 600 '0' digits follow "0x".
    largeHex = std::string(600, '0');
  } else if (backend.name == "PostgreSQL" || backend.name == "OdbcDsn") {
    type = "BYTEA";
    small = "decode('00ff10', 'hex')";
    // PostgreSQL is given lowercase hex, but the values must still show in uppercase, e.g. 00 ff
    // 10 becomes "0x00FF10".
    large = "decode(repeat('ab', 300), 'hex')";
  }
  Exec(ado, "CREATE TABLE " + table + " (id INTEGER, b " + type + ")");
  Exec(ado, "INSERT INTO " + table + " VALUES (1, " + small + ")");
  Exec(ado, "INSERT INTO " + table + " VALUES (2, " + large + ")");
  Exec(ado, "INSERT INTO " + table + " VALUES (3, NULL)");
  RecordSet set;
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT b FROM " + table + " ORDER BY id", set)));
  ASSERT_EQ(set.RecordCount(), 3);
  EXPECT_EQ(set.Value(0, 0), "0x00FF10");
  EXPECT_EQ(set.Value(1, 0), "0x" + largeHex);
  EXPECT_TRUE(set.IsNull(2, 0));
}

TEST_P(OnBackend, AStatementWithoutAResultSetIsReportedAsACommand) {
  std::string sql;
  // MariaDB stores into a user variable; the other servers create `table` from the SELECT, which
  // TearDown then drops.
  if (backend.name == "MariaDB") sql = "SELECT 7 INTO @v";
  else if (backend.name != "SQLite") sql = "SELECT 7 AS a INTO " + table;
  else GTEST_SKIP() << "SQLite has no SELECT ... INTO";
  Run run;
  ASSERT_TRUE(test::Ok(Connect(run)));
  // The four names bind to Run's members in declaration order.
  auto& [sessions, history, host, runner] = run;
  auto summary = runner.Run(sql);
  EXPECT_EQ(summary.failed, 0) << host.FailureText();
  // A statement returning no columns opens no result window; it is shown as a command affecting
  // one row.
  EXPECT_TRUE(host.results.empty()) << "no result window with zero columns";
  ASSERT_EQ(host.entries.size(), 1u);
  EXPECT_EQ(test::EntryHead(host.entries[0]), sql + "\n1" + S("件処理しました。"));
  EXPECT_EQ(history.GetCount(), 1);
}

// Statements a cursor-wrapping driver would send as DECLARE ... CURSOR FOR,
// which the server refuses, run as written; a plain query with "into" inside
// a string or a bracket still fetches.
TEST_P(OnBackend, SelectIntoAndWithInsertRunAsWritten) {
  if (backend.name == "MariaDB") GTEST_SKIP() << "MariaDB has neither form";
  Run run;
  ASSERT_TRUE(test::Ok(Connect(run)));
  auto& [sessions, history, host, runner] = run;
  const bool sqlite = backend.name == "SQLite";
  // The third statement has "into" only inside a string literal and a parenthesised subquery, so
  // it must still fetch its row.
  std::vector<std::string> script = {
      "CREATE TABLE " + table + " (a INTEGER)",
      "WITH t AS (SELECT 1 AS a) INSERT INTO " + table + " SELECT a FROM t",
      "SELECT 'into' AS w, (SELECT a FROM " + table + ") AS a FROM " + table,
  };
  if (!sqlite) {
    // The TEMP table is not dropped here; the _u table is dropped at the end because TearDown
    // drops only `table`.
    script.push_back("SELECT 7 AS a INTO TEMP " + table + "_t FROM " + table);
    script.push_back("SELECT 7 AS a INTO " + table + "_u");
  }
  std::string text;
  // Each statement is ended with ";\n" to make one script.
  for (const auto& s : script) text += s + ";\n";
  auto summary = runner.Run(text);
  EXPECT_EQ(summary.failed, 0) << host.FailureText();
  // Every statement that succeeds makes an entry, the query included; only the query makes a
  // result.
  ASSERT_EQ(host.entries.size(), script.size());
  // The SQLite driver counts rows only for statements that start with INSERT;
  // the query below shows the row arrived.
  if (!sqlite) {
    EXPECT_EQ(test::EntryHead(host.entries[1]), script[1] + "\n1" + S("件処理しました。"));
  }
  ASSERT_EQ(host.results.size(), 1u);
  EXPECT_EQ(host.results[0].records.Value(0, 0), "into");
  // Column 1 is the subquery's value, the single row inserted through WITH.
  EXPECT_EQ(host.results[0].records.Value(0, 1), "1");
  if (!sqlite) {
    // Entry 3 is the INTO TEMP statement, which reports one row.
    EXPECT_EQ(test::EntryHead(host.entries[3]), script[3] + "\n1" + S("件処理しました。"));
    cAdo ado(backend.descriptor);
    ASSERT_TRUE(test::Ok(ado.Connect()));
    Exec(ado, "DROP TABLE " + table + "_u");
  }
}

// A transaction the user opens holds across the queries inside it: fetching
// a result (through a driver cursor where the driver uses one) neither ends
// it nor commits it.
TEST_P(OnBackend, QueriesInsideAUserTransactionLeaveItToTheUser) {
  Run run;
  ASSERT_TRUE(test::Ok(Connect(run)));
  auto& [sessions, history, host, runner] = run;
  // SQLite opens a transaction with BEGIN; the other backends use START TRANSACTION.
  const std::string begin = backend.name == "SQLite" ? "BEGIN" : "START TRANSACTION";
  auto summary = runner.Run("CREATE TABLE " + table + " (a INTEGER);" + begin + ";INSERT INTO " +
                            table + " VALUES (1);SELECT count(*) AS n FROM " + table +
                            ";ROLLBACK;SELECT count(*) AS n FROM " + table + ";");
  EXPECT_EQ(summary.failed, 0) << host.FailureText();
  ASSERT_EQ(host.results.size(), 2u);
  // The count read inside the transaction sees the uncommitted row; the count after ROLLBACK is 0,
  // so the fetch did not commit it.
  EXPECT_EQ(host.results[0].records.Value(0, 0), "1");
  EXPECT_EQ(host.results[1].records.Value(0, 0), "0") << "the rollback undid the insert";
}

TEST_P(OnBackend, ALostConnectionShowsAsDisconnectedAndConnectsAgain) {
  std::string whoAmI, kill;
  // MariaDB kills a connection with a KILL command; PostgreSQL and the ODBC source call
  // pg_terminate_backend, which is run as a query and gets its ")" appended below.
  if (backend.name == "MariaDB") {
    whoAmI = "SELECT CONNECTION_ID()";
    kill = "KILL ";
  } else if (backend.name != "SQLite") {
    whoAmI = "SELECT pg_backend_pid()";
    kill = "SELECT pg_terminate_backend(";
  } else {
    GTEST_SKIP() << "SQLite has no server to lose";
  }
  cAdoSessions sessions;
  sessions.Add(1, "db", backend.descriptor);
  ASSERT_TRUE(test::Ok(sessions.ConnectActive()));
  RecordSet id;
  ASSERT_TRUE(test::Ok(sessions.OpenQuery(whoAmI, id)));
  // The id of the session's own server connection, which the second connection kills.
  const std::string victim(id.Value(0, 0));
  {
    // The killing connection closes at the end of this scope, before the wait.
    cAdo other(backend.descriptor);
    ASSERT_TRUE(test::Ok(other.Connect()));
    RecordSet done;
    if (backend.name == "MariaDB") Exec(other, kill + victim);
    else ASSERT_TRUE(test::Ok(other.OpenQuery(kill + victim + ")", done)));
  }
  ::usleep(200000);
  RecordSet set;
  // The first query after the kill fails, and the session must then report itself disconnected.
  const StatementRun lost = sessions.OpenQuery("SELECT 1", set);
  EXPECT_EQ(lost.status.GetKind(), DbStatus::Kind::Failed);
  EXPECT_FALSE(sessions.IsActiveConnected()) << "lost: " << lost.status.Message();
  int rows = 0;
  // The next command fails too, without connecting again on its own.
  EXPECT_FALSE(sessions.ExecuteCommand("UPDATE nothing SET a = 1", rows)) << "still closed";
  // Connect works again, as after a disconnect.
  ASSERT_TRUE(test::Ok(sessions.ConnectActive()));
  EXPECT_TRUE(test::Ok(sessions.OpenQuery("SELECT 1 AS a", set)));
}

// Four instances, one per backend; the name generator runs before any fixture exists, so it reads
// the names from a list built with "/".
INSTANTIATE_TEST_SUITE_P(Databases, OnBackend, ::testing::Range(0, 4),
                         [](const auto& info) {
                           return test::AllBackends("/")[static_cast<size_t>(info.param)].name;
                         });

// A kanji whose second byte is "{" or "}" in a path reaches the driver as
// it is written.
TEST(SQLite, APathWithKanjiOfBraceBytes) {
  test::TempDir dir;
  // The directory is made from the literal path, and the database is placed in it through the
  // descriptor's path.
  ASSERT_EQ(::mkdir((dir.path() + "/本").c_str(), 0700), 0);
  cAdo ado("{SQLite3 ODBC Driver}," + std::string(dir.path()) + "/" + S("本") + "/" + S("図") + ".db,,,");
  // MissingDatabase::Create lets Connect create the file instead of failing on it.
  ASSERT_TRUE(test::Ok(ado.Connect(MissingDatabase::Create)));
  int rows = 0;
  ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE x (a INTEGER)", rows));
  // The file must exist under the directory made by mkdir, so the driver received the path as
  // written.
  EXPECT_EQ(::access((dir.path() + "/本/図.db").c_str(), F_OK), 0);
}

// Access through MDBTools, read-only, when the sample database is at hand.
TEST(Access, QueriesAnAccess97File) {
  const char* mdb = std::getenv("TOLVANE_TEST_MDB");
  // An unset or empty variable skips the test.
  if (!mdb || !*mdb) GTEST_SKIP() << "TOLVANE_TEST_MDB is not set (no Access 97 sample file)";
  cAdo ado(std::string("Microsoft.Jet.OLEDB.3.51,") + mdb + ",,,");
  // The type name comes from the descriptor alone, before any connection is made.
  EXPECT_EQ(ado.GetTypeName(), "Access97");
  ASSERT_TRUE(test::Ok(ado.Connect()));
  RecordSet set;
  ASSERT_TRUE(test::Ok(ado.OpenQuery("SELECT * FROM Shippers", set)));
  EXPECT_GE(set.FieldCount(), 2);
  EXPECT_GE(set.RecordCount(), 3);
}

}  // namespace

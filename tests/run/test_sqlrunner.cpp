/*
 * Tests SqlRunner on a SQLite file, and on a PostgreSQL server when one is configured. Each test
 * hands the runner a text whose statements are cleaned of comments, split at semicolons and run in
 * order, and then checks what reached the host: monitor entries, query results, row-count
 * questions and failures. The history is checked too, and it gains one record per statement that
 * ran. The Runner fixture builds a 150-row table and then clears the history, so counts start from
 * zero. The Cancel tests run the runner on a worker thread and use a host that signals when
 * statement k starts, so Cancel lands while that statement is running.
 */
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <thread>

#include "run/SqlRunner.h"
#include "settings/Fbrenmoini.h"
#include "support/Backends.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

class Runner : public test::HomeTest {
 protected:
  void SetUp() override {
    // The descriptor is a comma-separated list whose first field is the driver and whose second is
    // the database file; the other fields stay empty.
    sessions.Add(1, "db", "{SQLite3 ODBC Driver}," + home.File("run.db") + ",,,");
    ASSERT_TRUE(test::Ok(sessions.ConnectActive()));
    // Setup reports to a host of its own, so its entries never show up in `host`.
    test::RecordingHost setupHost;
    // The recursive CTE inserts ids 1 to 150 with names 'row1' to 'row150'. The count of 150
    // matters to RowCountQuestion, where a limit of exactly 150 asks nothing.
    SqlRunner(sessions, history, setupHost)
        .Run("CREATE TABLE t (id INTEGER, name TEXT);"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
             "INSERT INTO t SELECT i, 'row' || i FROM n;");
    ASSERT_TRUE(setupHost.failures.empty()) << setupHost.FailureText();
    // Without this, the CREATE and INSERT records would inflate every history count checked below.
    history.Clear();
  }
  // Each call builds a new runner over the same sessions, history and host, so entries and results
  // pile up in `host` across calls.
  SqlRunSummary Run(const std::string& text) { return SqlRunner(sessions, history, host).Run(text); }

  cAdoSessions sessions;
  cAdoSqlHistorys history{30};
  test::RecordingHost host;
};

TEST_F(Runner, MonitorEntryFormat) {
  Run("SELECT * FROM t WHERE id <= 14");
  ASSERT_EQ(host.entries.size(), 1u);
  const std::string utf8 = std::string(host.entries[0]);
  std::regex shape(
      "SELECT \\* FROM t WHERE id <= 14\n14件処理しました。 \\[処理時間 [0-9]+\\.[0-9]{6} 秒\\] "
      "\\[処理日時 [0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\]");
  // The entry is the statement, a newline, the count line, the elapsed time with exactly six
  // decimals and the date and time in a yyyy/mm/dd hh:mm:ss form.
  EXPECT_TRUE(std::regex_match(utf8, shape)) << utf8;
  ASSERT_EQ(host.results.size(), 1u);
  const QueryResult& result = host.results[0];
  // The result's dateTimeText is the very text the entry closes with, so the window and the
  // monitor show the same moment.
  EXPECT_NE(utf8.find(result.dateTimeText + "]"), std::string::npos);
  // The result carries what its window shows: the statement as it ran, its
  // time as the entry writes it, the session's name and data source.
  EXPECT_EQ(result.sql, "SELECT * FROM t WHERE id <= 14");
  // Both the entry and the result take their time from one elapsed value, which is why ElapsedText
  // of result.elapsed is found in the entry.
  EXPECT_NE(utf8.find(SqlRunner::ElapsedText(result.elapsed)), std::string::npos);
  EXPECT_EQ(result.sessionName, "db");
  EXPECT_EQ(result.dataSource, home.File("run.db"));
  EXPECT_EQ(result.records.RecordCount(), 14);
  // 0.015625 is 1/64, which a double holds exactly, so six decimals print it without rounding.
  EXPECT_EQ(SqlRunner::ElapsedText(0.015625), S(" [処理時間 0.015625 秒]"));
}

TEST_F(Runner, CountsOfCommands) {
  Run("DELETE FROM t WHERE 1=0;UPDATE t SET name = 'x' WHERE id <= 3;");
  ASSERT_EQ(host.entries.size(), 2u);
  // A DELETE that matches nothing still writes an entry, with a count of 0.
  EXPECT_EQ(test::EntryHead(host.entries[0]), "DELETE FROM t WHERE 1=0\n0" + S("件処理しました。"));
  EXPECT_EQ(test::EntryHead(host.entries[1]), "UPDATE t SET name = 'x' WHERE id <= 3\n3" + S("件処理しました。"));
  // A count the data source reports as -1 is written unsigned.
  SqlRunner(sessions, history, host).ShowCommandResult("UPDATE t SET name = 'x' WHERE id <= 3", 0.0, -1);
  // The -1 comes out as 4294967295, which is 2^32 - 1, the value -1 takes as a 32-bit unsigned
  // number.
  EXPECT_EQ(test::EntryHead(host.entries[2]),
            "UPDATE t SET name = 'x' WHERE id <= 3\n4294967295" + S("件処理しました。"));
}

TEST_F(Runner, StatementsAreCleanedSplitAndRunInOrder) {
  // The text holds a block comment, a line comment and CRLF line ends, and all of them must be
  // stripped before splitting.
  auto summary = Run("/* header */ SELECT id FROM t WHERE id = 1; -- first\r\n"
                     "select name FROM t WHERE id = 2;\r\nSELECT 3");
  // Only two statements run. The trailing "SELECT 3" after the last semicolon is not run here,
  // whereas a text with no semicolon at all runs as one statement (see MonitorEntryFormat).
  EXPECT_EQ(summary.statements, 2);
  ASSERT_EQ(host.results.size(), 2u);
  EXPECT_EQ(host.results[0].records.Value(0, 0), "1");
  EXPECT_EQ(host.results[1].records.Value(0, 0), "row2");
  EXPECT_EQ(test::EntryHead(host.entries[0]), "SELECT id FROM t WHERE id = 1\n1" + S("件処理しました。"));
  // The head keeps the statement's own case ("select") and drops the comment and the surrounding
  // whitespace.
  EXPECT_EQ(test::EntryHead(host.entries[1]), "select name FROM t WHERE id = 2\n1" + S("件処理しました。"));
  ASSERT_EQ(history.GetCount(), 2);
  // The history holds the cleaned statement, so the comment and line ends are not stored.
  EXPECT_EQ(history.At(0).sql, "SELECT id FROM t WHERE id = 1");
}

TEST_F(Runner, RowCountQuestion) {
  struct {
    int maxRow;
    bool answer;
    bool asked;
    bool shown;
  } cases[] = {
      {100, false, true, false}, {100, true, true, true}, {150, false, false, true},
      {0, false, false, true},   {-5, false, false, true},
  };
  for (const auto& c : cases) {
    SetMaxRow(c.maxRow);
    // A fresh host per case, so that question, entry and result counts belong to this case alone.
    host = test::RecordingHost();
    host.answer = c.answer;
    history.Clear();
    Run("SELECT * FROM t");
    EXPECT_EQ(host.questions.size(), c.asked ? 1u : 0u) << c.maxRow;
    if (c.asked) {
      EXPECT_EQ(host.questions[0],
                std::to_string(c.maxRow) + S("件を越えるデータが抽出されました。表示してもよろしいですか？"));
    }
    EXPECT_EQ(host.entries.size(), c.shown ? 1u : 0u) << c.maxRow;
    EXPECT_EQ(host.results.size(), c.shown ? 1u : 0u) << c.maxRow;
    EXPECT_EQ(history.GetCount(), 1) << "the history entry stays even when declined";
  }
}

TEST_F(Runner, EmptyTextRunsOneEmptyCommandThatFails) {
  // Only comments remain, so cleaning leaves an empty text. It still runs as one statement, which
  // fails, and it writes no entry and no history record.
  auto summary = Run(" -- nothing\r\n/* at all */");
  EXPECT_EQ(summary.statements, 1);
  EXPECT_EQ(summary.failed, 1);
  ASSERT_EQ(host.failures.size(), 1u);
  EXPECT_EQ(host.failures[0].GetKind(), DbStatus::Kind::Failed);
  EXPECT_TRUE(host.entries.empty());
  EXPECT_EQ(history.GetCount(), 0);
}

TEST_F(Runner, WithoutAnActiveSessionNothingRunsAndNothingIsShown) {
  sessions.Clear();
  auto summary = Run("SELECT 1;DELETE FROM t;");
  // With no sessions both statements count as failed, yet the host gets neither a failure nor an
  // entry.
  EXPECT_EQ(summary.failed, 2);
  EXPECT_TRUE(host.failures.empty());
  EXPECT_TRUE(host.entries.empty());
}

}  // namespace

// --- statements classed as commands that answer with rows ---

namespace {

class CommandRows : public Runner {};

TEST_F(CommandRows, AreShownExactlyAsAQuerysResult) {
  struct {
    const char* sql;
    size_t rows;
    const char* firstValue;
  } cases[] = {
      {"WITH x AS (SELECT id FROM t WHERE id <= 3) SELECT id FROM x", 3, "1"},
      {"PRAGMA user_version", 1, "0"},
      {"VALUES (7), (8)", 2, "7"},
      {"PRAGMA table_info(t)", 2, "0"},
  };
  for (const auto& c : cases) {
    host = test::RecordingHost();
    history.Clear();
    auto summary = Run(c.sql);
    EXPECT_EQ(summary.succeeded, 1) << c.sql;
    ASSERT_EQ(host.results.size(), 1u) << c.sql;
    EXPECT_EQ(host.results[0].records.RowCount(), c.rows) << c.sql;
    EXPECT_EQ(host.results[0].records.Value(0, 0), c.firstValue) << c.sql;
    ASSERT_EQ(host.entries.size(), 1u);
    EXPECT_EQ(test::EntryHead(host.entries[0]),
              std::string(c.sql) + "\n" + std::to_string(c.rows) + S("件処理しました。"));
    EXPECT_EQ(history.GetCount(), 1) << c.sql;
  }
  // A command without rows is untouched.
  host = test::RecordingHost();
  Run("UPDATE t SET name = name WHERE id <= 2");
  EXPECT_TRUE(host.results.empty());
  EXPECT_EQ(test::EntryHead(host.entries.at(0)),
            "UPDATE t SET name = name WHERE id <= 2\n2" + S("件処理しました。"));
}

TEST_F(CommandRows, TheRowCountQuestionIsAskedAsForAQuery) {
  SetMaxRow(100);
  host.answer = false;
  // The WITH query returns all 150 rows, above the limit of 100. Once declined, it shows nothing
  // but keeps its history record.
  Run("WITH a AS (SELECT * FROM t) SELECT * FROM a");
  EXPECT_EQ(host.questions.size(), 1u);
  EXPECT_TRUE(host.entries.empty());
  EXPECT_TRUE(host.results.empty());
  EXPECT_EQ(history.GetCount(), 1);
}

TEST(CommandRowsOnServers, ValuesShowAndParenthesesOnPostgreSql) {
  test::TempDir dir;
  // Index 1 of AllBackends is PostgreSQL; its descriptor is empty when no server is set up, and
  // then the test is skipped.
  auto pg = test::AllBackends(dir.path())[1];
  if (pg.descriptor.empty()) GTEST_SKIP() << pg.skipReason;
  cAdoSessions sessions;
  sessions.Add(1, "pg", pg.descriptor);
  ASSERT_TRUE(test::Ok(sessions.ConnectActive()));
  cAdoSqlHistorys history{30};
  test::RecordingHost host;
  SqlRunner(sessions, history, host).Run("VALUES (7), (8);SHOW client_encoding;(SELECT 5 AS n);");
  EXPECT_TRUE(host.failures.empty()) << host.FailureText();
  ASSERT_EQ(host.results.size(), 3u);
  EXPECT_EQ(host.results[0].records.RowCount(), 2u);
  // SHOW and a parenthesised SELECT each produce a result window, just as VALUES does.
  EXPECT_EQ(host.results[1].records.Value(0, 0), "UTF8");
  EXPECT_EQ(host.results[2].records.Value(0, 0), "5");
  EXPECT_EQ(history.GetCount(), 3);
}

// The run time reads with a point whatever the process locale says.
TEST(MonitorTime, IsWrittenInTheCLocale) {
  test::TempDir dir;
  // localedef compiles a de_DE locale into the temporary directory. LOCPATH then points setlocale
  // there, so no system-wide locale is needed.
  const std::string cmd = "localedef -i de_DE -f UTF-8 " + dir.File("de_DE.UTF-8") + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef cannot make de_DE";
  const char* old = std::getenv("LOCPATH");
  // The value is copied because setenv may invalidate the pointer getenv returned.
  const std::string saved = old ? old : "";
  setenv("LOCPATH", dir.path().c_str(), 1);
  // The name is copied because a later setlocale call may overwrite the string it returns.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 0.5);
  // The probe proves the comma locale really is in force, so the check below means something.
  EXPECT_STREQ(probe, "0,5") << "the locale is in force";
  const std::string text = SqlRunner::ElapsedText(0.003906);
  // Locale and LOCPATH are restored before the final expectation, so later tests run under the old
  // settings whatever the result.
  std::setlocale(LC_NUMERIC, before.c_str());
  if (old) setenv("LOCPATH", saved.c_str(), 1);
  else unsetenv("LOCPATH");
  EXPECT_EQ(text, S(" [処理時間 0.003906 秒]"));
}

// --- cancel ---

// A host that lets the test wait for statement k to start.
class WaitingHost : public test::RecordingHost {
 public:
  // The runner calls this on the worker thread as statement k of n begins; it records k and wakes
  // any waiter.
  void StatementStarting(int k, int n) override {
    std::lock_guard<std::mutex> lock(m);
    started = k;
    count = n;
    cv.notify_all();
  }
  bool WaitFor(int k) {
    std::unique_lock<std::mutex> lock(m);
    // Returns false after 20 s. The test `started >= k` is also met once a later statement has
    // started.
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return started >= k; });
  }
  std::mutex m;
  std::condition_variable cv;
  int started = 0, count = 0;
};

class Cancel : public test::HomeTest {
 protected:
  // Runs `text` on a thread, cancels once statement `at` has started (and
  // `delay` has passed), returns the seconds from the cancel to the run's end.
  double RunAndCancel(const std::string& text, int at, std::chrono::milliseconds delay) {
    SqlRunner runner(sessions, history, host);
    // The worker writes `summary`, and the join below comes before anyone reads it. The join also
    // ends the thread before `runner`, which it uses by reference, goes out of scope.
    std::thread worker([&] { summary = runner.Run(text); });
    EXPECT_TRUE(host.WaitFor(at));
    std::this_thread::sleep_for(delay);
    // The clock starts at the cancel, so the figure measures how fast the running statement stops,
    // not how long it ran.
    auto t0 = std::chrono::steady_clock::now();
    runner.Cancel();
    worker.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  DbStatus Connect(const std::string& descriptor) {
    sessions.Add(1, "db", descriptor);
    return sessions.ConnectActive();
  }
  cAdoSessions sessions;
  cAdoSqlHistorys history{30};
  WaitingHost host;
  SqlRunSummary summary;
};

TEST_F(Cancel, InterruptsALongPostgreSqlQueryAtOnce) {
  auto pg = test::AllBackends(home.path())[1];
  if (pg.descriptor.empty()) GTEST_SKIP() << pg.skipReason;
  ASSERT_TRUE(Connect(pg.descriptor));
  // Statement 2 sleeps for 30 s, so a figure under one second shows that the cancel cut it short.
  const double took = RunAndCancel("SELECT 1 AS a;SELECT pg_sleep(30);SELECT 2 AS b;", 2,
                                   std::chrono::milliseconds(300));
  EXPECT_LT(took, 1.0) << "the sleeping statement was interrupted";
  EXPECT_EQ(summary.cancelledAt, 2);
  EXPECT_TRUE(host.failures.empty()) << "a cancel is not a failure to show";
  ASSERT_EQ(host.entries.size(), 2u);
  EXPECT_EQ(test::EntryHead(host.entries[0]), "SELECT 1 AS a\n1" + S("件処理しました。"));
  // The cancel entry names statement 2 of 3 and replaces the entry statement 2 would have written.
  EXPECT_EQ(host.entries[1], SqlRunner::CancelledEntry(2, 3));
  EXPECT_EQ(host.entries[1], S("実行を中止しました。 (2 / 3 文目)"));
  EXPECT_EQ(history.GetCount(), 1) << "what finished keeps its record";
  // The session works again for the next run.
  test::RecordingHost again;
  // cancelledAt is 0 for a run that no one cancelled.
  auto next = SqlRunner(sessions, history, again).Run("SELECT 3 AS c");
  EXPECT_EQ(next.succeeded, 1);
  EXPECT_EQ(next.cancelledAt, 0);
}

TEST_F(Cancel, BetweenStatementsRunsNoFurtherStatement) {
  ASSERT_TRUE(Connect("{SQLite3 ODBC Driver}," + home.File("c.db") + ",,,"));
  SqlRunner runner(sessions, history, host);
  // A cancel made before Run is not lost. The run stops before statement 1, runs nothing and
  // writes only the cancel entry, naming statement 1 of 2.
  runner.Cancel();
  summary = runner.Run("SELECT 1;SELECT 2;");
  EXPECT_EQ(summary.statements, 0);
  EXPECT_EQ(summary.cancelledAt, 1);
  ASSERT_EQ(host.entries.size(), 1u);
  EXPECT_EQ(host.entries[0], SqlRunner::CancelledEntry(1, 2));
  EXPECT_EQ(history.GetCount(), 0);
}

TEST_F(Cancel, InterruptsALongSqliteQuery) {
  ASSERT_TRUE(Connect("{SQLite3 ODBC Driver}," + home.File("c.db") + ",,,"));
  const double took = RunAndCancel(
      "SELECT 1;WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
      "SELECT count(*) FROM n;",
      2, std::chrono::milliseconds(300));
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(summary.cancelledAt, 2);
  EXPECT_TRUE(host.failures.empty());
  EXPECT_EQ(host.entries.back(), SqlRunner::CancelledEntry(2, 2));
}

TEST_F(Cancel, InterruptsALongSqliteCommandAndItsChangeIsUndone) {
  ASSERT_TRUE(Connect("{SQLite3 ODBC Driver}," + home.File("c.db") + ",,,"));
  ASSERT_TRUE(SqlRunner(sessions, history, host).Run("CREATE TABLE big (i INTEGER);").failed == 0);
  host.entries.clear();
  // Resetting started makes WaitFor(2) count statements of the next run only.
  host.started = 0;
  // A command that would insert rows for a very long time.
  const double took = RunAndCancel(
      "INSERT INTO big VALUES (0);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) INSERT INTO big SELECT i FROM n;"
      "INSERT INTO big VALUES (-1);",
      2, std::chrono::milliseconds(300));
  EXPECT_LT(took, 1.0);
  EXPECT_EQ(summary.cancelledAt, 2);
  EXPECT_EQ(summary.succeeded, 1);
  EXPECT_TRUE(host.failures.empty()) << host.FailureText();
  EXPECT_EQ(host.entries.back(), SqlRunner::CancelledEntry(2, 3));
  // The interrupted statement changed nothing, the one before stays, the
  // one after never ran; the session works for the next run.
  test::RecordingHost after;
  // Count 1 with minimum 0 means only the first INSERT's row is there. The interrupted INSERT left
  // none of its rows, and -1 never went in.
  auto next = SqlRunner(sessions, history, after).Run("SELECT count(*) AS n, min(i) AS lo FROM big");
  EXPECT_EQ(next.succeeded, 1);
  ASSERT_EQ(after.results.size(), 1u);
  EXPECT_EQ(after.results[0].records.Value(0, 0), "1");
  EXPECT_EQ(after.results[0].records.Value(0, 1), "0");
}

}  // namespace

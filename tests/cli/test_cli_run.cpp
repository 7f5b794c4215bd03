/*
 * Runs the command-line program's run and save subcommands end to end against a SQLite database
 * that SetUp creates in the test home, and against PostgreSQL where the test support supplies a
 * descriptor. The tests check the printed grids and entries, encodings and the count of values
 * Shift-JIS cannot hold, the history file, saved sessions, passwords, SIGINT handling, settings
 * permissions and leftover temporary files. Child processes are started through RunProgram, or by
 * fork and exec when a test must signal the child or watch its process entry.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "data/cAdo.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cText.h"
#include "support/Backends.h"

using namespace tolvane;
using test::RunProgram;
// The command line reads and writes Shift-JIS.
const auto S = test::Sjis;

namespace {

const std::string kCli = TOLVANE_CLI_PATH;

class CliRun : public test::HomeTest {
 protected:
  // A descriptor is driver, data source, user, password and extended property separated by commas;
  // this one leaves the last three empty.
  std::string Db() const { return "{SQLite3 ODBC Driver}," + home.File("cli.db") + ",,,"; }
  // Every CliRun test starts from table t with row 1 holding a Shift-JIS name and row 2 holding
  // NULL; a failed creation stops the test.
  void SetUp() override {
    auto r = RunProgram(kCli, {"run", "--descriptor", Db()},
                        "CREATE TABLE t (id INTEGER, name TEXT);"
                        "INSERT INTO t VALUES (1, '" + S("山田") + "'), (2, NULL);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Only newline-terminated lines are kept, e.g. "a\nb" gives {"a"}.
  static std::vector<std::string> Lines(const std::string& out) {
    std::vector<std::string> lines;
    size_t pos = 0;
    for (size_t lf; (lf = out.find('\n', pos)) != std::string::npos; pos = lf + 1)
      lines.push_back(out.substr(pos, lf - pos));
    return lines;
  }
};

// Seven lines: the grid (header and two rows, NULL printed empty), then for each statement its
// text and an entry whose count is checked by prefix only, since the rest of that line varies.
TEST_F(CliRun, PrintsResultsThenEntriesInCp932) {
  auto r = RunProgram(kCli, {"run", "--descriptor", Db()}, "SELECT * FROM t ORDER BY id;UPDATE t SET id = id;");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 7u) << r.out;
  EXPECT_EQ(lines[0], "id\tname");
  EXPECT_EQ(lines[1], "1\t" + S("山田"));
  EXPECT_EQ(lines[2], "2\t");
  EXPECT_EQ(lines[3], "SELECT * FROM t ORDER BY id");
  EXPECT_EQ(lines[4].substr(0, 1 + S("件処理しました。").size()), "2" + S("件処理しました。"));
  EXPECT_EQ(lines[5], "UPDATE t SET id = id");
  EXPECT_EQ(lines[6].substr(0, 1 + S("件処理しました。").size()), "2" + S("件処理しました。"));
}

TEST_F(CliRun, DispNullAndUtf8AndEucInput) {
  // Writes the setting to the settings file, which the child program then reads.
  SetDispNull(true);
  // The statement is given in EUC while --utf8 makes the output UTF-8, so both the input and
  // output conversions are exercised.
  auto r = RunProgram(kCli, {"run", "--utf8", "--descriptor", Db()},
                      cText::SjisToEuc("SELECT name AS " + S("名前") + " FROM t ORDER BY id;"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  auto lines = Lines(r.out);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "名前");
  EXPECT_EQ(lines[1], "山田");
  EXPECT_EQ(lines[2], "<NULL>");
}

// A failing statement exits 1 with its error on standard error, yet the later DELETE still runs:
// two grid lines and an entry for the first SELECT, none for the failed one, then the DELETE's
// text at index 4.
TEST_F(CliRun, FailuresGoToStandardErrorAndTheRunGoesOn) {
  auto r = RunProgram(kCli, {"run", "--descriptor", Db()},
                      "SELECT 1 AS a;SELECT nosuch FROM t;DELETE FROM t WHERE id = 2;");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("nosuch"), std::string::npos) << r.err;
  auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[4], "DELETE FROM t WHERE id = 2");
}

TEST_F(CliRun, SavedSessionAndHistory) {
  // Each saved connection is a name and a flag, then a semicolon and the descriptor; session 2
  // picks the second.
  WriteConnect("1", "other,0;{SQLite3 ODBC Driver}," + home.File("other.db") + ",,,");
  WriteConnect("2", "main,0;" + Db());
  const std::string before = test::ReadFile(IniPath());
  auto r = RunProgram(kCli, {"run", "--session", "2", "--history"}, "SELECT count(*) AS n FROM t;");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Lines(r.out).at(1), "2");
  EXPECT_EQ(test::ReadFile(IniPath()), before) << "a command-line run leaves the saved sessions alone";
  // Each history entry is the SQL, "@", the descriptor and a semicolon, appended in the order run.
  EXPECT_EQ(test::ReadFile(home.File("SQLHistory.Dat")), "SELECT count(*) AS n FROM t@" + Db() + ";");
  r = RunProgram(kCli, {"run", "--session", "2", "--history"}, "SELECT 2 AS n");
  EXPECT_EQ(test::ReadFile(home.File("SQLHistory.Dat")),
            "SELECT count(*) AS n FROM t@" + Db() + ";SELECT 2 AS n@" + Db() + ";");
}

// SIGINT during a long statement: the statement is cancelled, what finished
// is printed and kept in the history, and the exit status is 130.
TEST_F(CliRun, InterruptCancelsTheRunningStatementAndSavesWhatFinished) {
  // Index 1 of AllBackends is PostgreSQL; without a server the test is skipped.
  auto pg = test::AllBackends(home.path())[1];
  if (pg.descriptor.empty()) GTEST_SKIP() << pg.skipReason;
  const std::string in = home.File("in.sql"), out = home.File("out"), err = home.File("err");
  test::WriteFile(in, "SELECT 1 AS a;SELECT pg_sleep(30);SELECT 2 AS b;");
  // Starting from an empty history shows exactly what the interrupted run appended.
  test::WriteFile(home.File("SQLHistory.Dat"), "");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    execl(kCli.c_str(), kCli.c_str(), "run", "--history", "--descriptor", pg.descriptor.c_str(),
          in.c_str(), static_cast<char*>(nullptr));
    // 127 marks an exec that failed, so the exit-status check below would catch it.
    _exit(127);
  }
  // Wait until the server is running the sleep.
  cAdo watch(pg.descriptor);
  // A second connection polls pg_stat_activity every 50 ms for up to 200 tries, about 10 seconds,
  // until the sleep is running; the signal is sent even if it is never seen.
  ASSERT_TRUE(watch.Connect());
  for (int i = 0; i < 200; ++i) {
    RecordSet set;
    ASSERT_TRUE(watch.OpenQuery(
        "SELECT count(*) FROM pg_stat_activity WHERE query = 'SELECT pg_sleep(30)'", set));
    if (set.Value(0, 0) != "0") break;
    usleep(50 * 1000);
  }
  auto t0 = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The program must catch SIGINT and exit by itself; status 130 is the usual 128 plus the signal
  // number 2.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of stopping cleanly";
  EXPECT_EQ(WEXITSTATUS(status), 130) << test::ReadFile(err);
  // Well under the 30-second sleep, so the statement was cancelled rather than waited out.
  EXPECT_LT(took, 2.0);
  auto lines = Lines(test::ReadFile(out));
  // Lines: header and row of the first SELECT, its text at index 2, its entry, then the abort
  // message naming statement 2 of 3; the third statement never runs.
  ASSERT_EQ(lines.size(), 5u) << test::ReadFile(out);
  EXPECT_EQ(lines[2], "SELECT 1 AS a");
  EXPECT_EQ(lines[4], S("実行を中止しました。 (2 / 3 文目)"));
  EXPECT_EQ(test::ReadFile(home.File("SQLHistory.Dat")), "SELECT 1 AS a@" + pg.descriptor + ";");
}

// Exit 2 for usage errors (no source, both a session and a descriptor, a non-numeric session, a
// flag without its value); exit 1 when the connection fails (unknown session, a directory that
// does not exist, a missing workbook).
TEST_F(CliRun, UsageAndConnectionErrors) {
  struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{"run"}, 2},
      {{"run", "--session", "1", "--descriptor", "x,y,,,"}, 2},
      {{"run", "--session", "one"}, 2},
      {{"run", "--descriptor"}, 2},
      {{"run", "--session", "9"}, 1},
      {{"run", "--descriptor", "{SQLite3 ODBC Driver}," + home.path() + "/no/dir/x.db,,,"}, 1},
      {{"run", "--descriptor", "Microsoft.Jet.OLEDB.4.0,a.xls,,,Excel 8.0"}, 1},
  };
  for (const auto& c : cases) {
    auto r = RunProgram(kCli, c.args, "SELECT 1;");
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.back();
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
  }
  // The error names the workbook that is not there.
  auto r = RunProgram(kCli, {"run", "--descriptor", "Microsoft.Jet.OLEDB.4.0,a.xls,,,Excel 8.0"}, "SELECT 1;");
  EXPECT_NE(r.err.find("a.xls"), std::string::npos) << r.err;
}

// A CSV folder's tables are its files with # in place of the dot, and a quoted field keeps its
// comma; an HTML page's tables are named by caption or, without one, by position (Table2).
TEST_F(CliRun, FileSourcesPrintTheirTables) {
  const std::string dir = home.File("csv");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  test::WriteFile(dir + "/社員.csv", S("番号,氏名\r\n1,\"山田, 太郎\"\r\n2,\r\n"));
  test::WriteFile(home.File("p.html"),
                  "<html><meta charset=utf-8><table><caption>一覧</caption><tr><th>a<th>b"
                  "<tr><td>1<td>x</table><table><tr><td>c<tr><td>2</table>");
  struct {
    std::string descriptor, sql, out;
  } cases[] = {
      {"Microsoft.Jet.OLEDB.4.0," + dir + ",,,Text",
       "SELECT * FROM [" + S("社員#csv") + "] ORDER BY 1;",
       S("番号\t氏名\n1\t山田, 太郎\n2\t\n")},
      {"Microsoft.Jet.OLEDB.4.0," + home.File("p.html") + ",,,HTML Import",
       "SELECT * FROM [" + S("一覧") + "]; SELECT * FROM Table2;", "a\tb\n1\tx\nc\n2\n"},
  };
  for (const auto& c : cases) {
    test::WriteFile(home.File("q.sql"), c.sql);
    auto r = RunProgram(kCli, {"run", "--descriptor", c.descriptor, home.File("q.sql")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The grids without the monitor entries.
    std::string grids;
    // Drops the entry lines and the echoed statements, which start with SELECT, leaving only the
    // grids.
    for (const auto& line : Lines(r.out))
      if (line.find(S("件処理しました。")) == std::string::npos && line.rfind("SELECT", 0) != 0)
        grids += line + "\n";
    EXPECT_EQ(grids, c.out) << c.descriptor;
  }
}

// Like the sqlite3 shell, the run creates a missing database file.
TEST_F(CliRun, AMissingSqliteFileIsCreatedAsTheShellDoes) {
  const std::string path = home.File("fresh.db");
  auto r = RunProgram(kCli, {"run", "--descriptor", "{SQLite3 ODBC Driver}," + path + ",,,"},
                      "CREATE TABLE z (a);");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0);
}

std::string Utf8(const std::string& sjis) { return Cp932ToUtf8(sjis); }

// Counts matches that do not overlap, because each search resumes after the previous match:
// Count("aaaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

// 120000 rows; the substring start moves with n % 7, so line lengths vary and buffer chunk
// boundaries fall inside lines.
TEST_F(CliRun, Utf8OutputIsConvertedPastItsFirstMegabyte) {
  // About 3 MiB of output in lines of varying length, so that the buffer's
  // chunks end inside lines.
  auto r = RunProgram(kCli, {"run", "--utf8", "--descriptor", Db()},
                      "SELECT n, substr('" + S("山田太郎花子一二三四五六七八九十") +
                          "', 1 + n % 7) || n AS v FROM (WITH RECURSIVE c(n) AS "
                          "(SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 120000) "
                          "SELECT n FROM c)");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_GT(r.out.size(), 3u << 20);
  EXPECT_TRUE(IsValidUtf8(r.out));
  EXPECT_FALSE(HoldsCp932Misfit(r.out)) << "no byte went out unconverted";
  auto lines = Lines(r.out);
  // Header, 120000 rows, the statement's text and its entry.
  ASSERT_EQ(lines.size(), 120003u);
  // Row 100000 is at index 100000 after the header; 100000 % 7 is 5, so substr starts at character
  // 6 and drops the first five characters.
  EXPECT_EQ(lines[100000], "100000\t" + Utf8(S("子一二三四五六七八九十")) + "100000");
}

// Every n divisible by 1000 holds char(233): 25 values in the first result and 12 in the second,
// 37 in all.
TEST_F(CliRun, LargeResultsGoOutInBatchesEachWithOneHeaderAndItsWholeCount) {
  // Two results of many batches each, one value in a thousand outside
  // Shift-JIS: each result has its field names once, every row as the sqlite3
  // shell prints it, its entry counts every row, and the marks are counted
  // over all batches.
  const std::string query =
      "SELECT n, CASE WHEN n % 1000 = 0 THEN char(233) ELSE '" + S("東京") + "' || n END AS v "
      "FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 25000) "
      "SELECT n FROM c)";
  auto r = RunProgram(kCli, {"run", "--utf8", "--descriptor", Db()}, query + ";\n" + query + " LIMIT 12345;");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string db = home.File("cli.db");
  auto shell = RunProgram("/usr/bin/sqlite3", {"-header", "-separator", "\t", db, Utf8(query)}, "");
  ASSERT_EQ(shell.exitCode, 0) << shell.err;
  auto lines = Lines(r.out);
  // Each result is header, rows, statement text and entry; the header appears once per result
  // however many batches carry its rows.
  ASSERT_EQ(lines.size(), 1 + 25000 + 2 + 1 + 12345 + 2u);
  std::string first;
  for (size_t i = 0; i <= 25000; ++i) first += lines[i] + "\n";
  // The first result must match the sqlite3 shell run on the same database byte for byte.
  EXPECT_EQ(first, shell.out);
  EXPECT_EQ(lines[25002].substr(0, lines[25002].find(' ')), Utf8(S("25000件処理しました。")));
  EXPECT_EQ(lines[25003], "n\tv");
  // Index 25003 + 12345 is the last row of the second result, n = 12345, which is not a multiple
  // of 1000 and so holds the Shift-JIS text.
  EXPECT_EQ(lines[25003 + 12345], "12345\t" + Utf8(S("東京")) + "12345");
  EXPECT_EQ(lines[25005 + 12345].substr(0, lines[25005 + 12345].find(' ')), Utf8(S("12345件処理しました。")));

  // Without --utf8 the 37 values go out as CP932 and a single count line reports them across all
  // batches of both results.
  r = RunProgram(kCli, {"run", "--descriptor", Db()}, query + ";\n" + query + " LIMIT 12345;");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("tolvane-cli run: 37 value(s) hold characters Shift-JIS cannot hold"), std::string::npos)
      << r.err;
}

// Values outside Shift-JIS on SQLite and PostgreSQL: --utf8 prints them
// whole; without it they go out as CP932 with the geta mark, and one line on
// standard error counts them.
class CliMisfits : public test::HomeTest, public ::testing::WithParamInterface<int> {
 protected:
  // Rows 1 to 3 each hold one character outside Shift-JIS and row 4 fits; SQLite names the
  // function char and PostgreSQL chr.
  void SetUp() override {
    backend = test::AllBackends(home.path())[static_cast<size_t>(GetParam())];
    if (backend.descriptor.empty()) GTEST_SKIP() << backend.name << ": " << backend.skipReason;
    table = test::UniqueTable("tv_cli_" + backend.name);
    const std::string chr = backend.name == "SQLite" ? "char" : "chr";
    auto r = RunProgram(kCli, {"run", "--descriptor", backend.descriptor},
                        "CREATE TABLE " + table + " (id INTEGER, v VARCHAR(100));"
                        "INSERT INTO " + table + " VALUES (1, 'Gen' || " + chr + "(232) || 've');"
                        "INSERT INTO " + table + " VALUES (2, " + chr + "(134071) || '" + S("野家") + "');"
                        "INSERT INTO " + table + " VALUES (3, 'ok ' || " + chr + "(128512));"
                        "INSERT INTO " + table + " VALUES (4, '" + S("山田") + "?');");
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // Drops the table only when SetUp got far enough to create it.
  void TearDown() override {
    if (!backend.descriptor.empty())
      RunProgram(kCli, {"run", "--descriptor", backend.descriptor}, "DROP TABLE " + table);
  }
  std::string Select() const { return "SELECT v FROM " + table + " ORDER BY id;"; }
  test::Backend backend;
  std::string table;
};

TEST_P(CliMisfits, Utf8PrintsOriginalsAndCp932CountsTheMarks) {
  auto r = RunProgram(kCli, {"run", "--utf8", "--descriptor", backend.descriptor}, Select());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("SELECT")), "v\nGenève\n𠮷野家\nok 😀\n山田?\n");
  const std::string count =
      "tolvane-cli run: 3 value(s) hold characters Shift-JIS cannot hold, written as the geta mark "
      "(0x81 0xAC); --utf8 prints them whole\n";
  // With --utf8 nothing is replaced, so no count line is written; count is used further down.
  EXPECT_EQ(r.err.find("geta"), std::string::npos) << r.err;

  r = RunProgram(kCli, {"run", "--descriptor", backend.descriptor}, Select());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string geta = "\x81\xAC";
  EXPECT_EQ(r.out.substr(0, r.out.find("SELECT")),
            "v\nGen" + geta + "ve\n" + geta + S("野家") + "\nok " + geta + "\n" + S("山田") + "?\n");
  // One line, after any warning of the connection.
  ASSERT_GE(r.err.size(), count.size());
  // The count line is the last output on standard error, after any connection warning, and appears
  // once.
  EXPECT_EQ(r.err.substr(r.err.size() - count.size()), count);
  EXPECT_EQ(r.err.find("geta"), r.err.rfind("geta"));

  // save writes the mark too, and says so.
  r = RunProgram(kCli, {"save", "--descriptor", backend.descriptor, "--out", home.File("m.csv")}, Select());
  // save separates rows with \r and writes the same marks as run, and reports its own count.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::ReadFile(home.File("m.csv")),
            "v\rGen" + geta + "ve\r" + geta + S("野家") + "\rok " + geta + "\r" + S("山田") + "?");
  EXPECT_NE(r.err.find("tolvane-cli save: 3 value(s) hold characters Shift-JIS cannot hold"), std::string::npos)
      << r.err;
}

// Without --utf8 the field name itself gets the mark, just as values do.
TEST_F(CliRun, AFieldNameOutsideShiftJisIsPrintedWholeWithUtf8) {
  // Made by the sqlite3 shell: SQL from tolvane is Shift-JIS and cannot name it.
  const std::string db = home.File("names.db");
  auto made = RunProgram("/usr/bin/sqlite3", {db, "CREATE TABLE n (\"café\" TEXT); INSERT INTO n VALUES ('x');"}, "");
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string descriptor = "{SQLite3 ODBC Driver}," + db + ",,,";
  auto r = RunProgram(kCli, {"run", "--utf8", "--descriptor", descriptor}, "SELECT * FROM n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find("SELECT")), "café\nx\n");
  r = RunProgram(kCli, {"run", "--descriptor", descriptor}, "SELECT * FROM n");
  EXPECT_EQ(r.out.substr(0, r.out.find("SELECT")), "caf\x81\xAC\nx\n");
}

INSTANTIATE_TEST_SUITE_P(Databases, CliMisfits, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "SQLite" : "PostgreSQL"; });

// Session 1 is flagged and points at a missing directory; running session 2 alone leaves standard
// error empty.
TEST_F(CliRun, ASessionRunsAloneWithoutReconnectingOthers) {
  WriteConnect("1", "gone,1;{SQLite3 ODBC Driver}," + home.path() + "/no/such/dir/x.db,,,");
  WriteConnect("2", "main,0;" + Db());
  auto r = RunProgram(kCli, {"run", "--session", "2"}, "SELECT count(*) AS n FROM t;");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "") << "session 1 is not touched";
  EXPECT_EQ(Lines(r.out).at(1), "2");
}

TEST_F(CliRun, PasswordsFromTheEnvironmentOrAFile) {
  const std::string noPassword = "{SQLite3 ODBC Driver}," + home.File("cli.db") + ",u,,";
  test::WriteFile(home.File("pw"), "from-file\nsecond line\n");
  ::setenv("TOLVANE_PASSWORD", "from-env", 1);
  // The file's first line wins even while the environment variable is set; the recorded history
  // shows which password was used.
  struct {
    std::vector<std::string> extra;
    const char* password;
  } cases[] = {
      {{}, "from-env"},
      {{"--password-file", home.File("pw")}, "from-file"},
  };
  for (const auto& c : cases) {
    ::unlink(home.File("SQLHistory.Dat").c_str());
    // Each case starts without a history file, so the comparison covers that case's run only.
    std::vector<std::string> args{"run", "--history", "--descriptor", noPassword};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto r = RunProgram(kCli, args, "SELECT 1 AS a");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "") << "no warning when the password does not come on the command line";
    EXPECT_EQ(test::ReadFile(home.File("SQLHistory.Dat")),
              "SELECT 1 AS a@{SQLite3 ODBC Driver}," + home.File("cli.db") + ",u," + c.password + ",;");
  }
  ::unsetenv("TOLVANE_PASSWORD");
  // A password file that cannot be read stops the run with exit 1 and names the file.
  auto r = RunProgram(kCli, {"run", "--descriptor", noPassword, "--password-file", home.File("none")},
                      "SELECT 1 AS a");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(home.File("none")), std::string::npos) << r.err;
}

TEST_F(CliRun, APasswordOnTheCommandLineLeavesTheProcessList) {
  const std::string secret = "Sekret-4711";
  const std::string descriptor = "{SQLite3 ODBC Driver}," + home.File("cli.db") + ",u," + secret + ",";
  const std::string fifo = home.File("in");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The writing end is open first, so the program blocks reading its input
  // after it has parsed its arguments.
  int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  // Opening the FIFO read-write does not wait for a reader, so the child's read-only open below
  // succeeds at once and its read then blocks.
  ASSERT_GE(writer, 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(fifo.c_str(), O_RDONLY);
    int out = ::open(home.File("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(home.File("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execl(kCli.c_str(), kCli.c_str(), "run", "--descriptor", descriptor.c_str(), (char*)nullptr);
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  std::string cmdline;
  // Polls the process's command line, up to 500 times every 10 ms, until the password field reads
  // x.
  for (int i = 0; i < 500; ++i) {
    cmdline = test::ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
    if (cmdline.find(",u,x,") != std::string::npos) break;
    ::usleep(10000);
  }
  const std::string sql = "SELECT 1 AS a;";
  // Closing the writer right after gives the child end of input, so the run finishes.
  ASSERT_EQ(::write(writer, sql.data(), sql.size()), static_cast<ssize_t>(sql.size()));
  ::close(writer);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_EQ(cmdline.find(secret), std::string::npos) << "ps still shows the password";
  EXPECT_NE(cmdline.find(home.File("cli.db") + ",u,x,"), std::string::npos)
      << "the other fields stay readable";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string err = test::ReadFile(home.File("err"));
  // A password given on the command line is warned about once.
  EXPECT_EQ(Count(err, "warning"), 1u) << err;
  EXPECT_EQ(Lines(test::ReadFile(home.File("out"))).at(0), "a");
}

// A , or ; inside any descriptor field is refused with exit 1 and a message naming the field; a
// password from the environment is checked the same way, and no history is written.
TEST_F(CliRun, SeparatorsInDescriptorFieldsAreRefused) {
  const std::string db = home.File("cli.db");
  struct {
    std::string descriptor;
    const char* message;
  } cases[] = {
      {"{SQLite3 ODBC Driver}," + db + ",u,pa;ss,", "ﾊﾟｽﾜｰﾄﾞに「,」や「;」は使えません。"},
      {"{SQLite3 ODBC Driver}," + db + ";x,u,,", "ﾃﾞｰﾀｿｰｽ名に「,」や「;」は使えません。"},
      {"{SQLite3 ODBC Driver}," + db + ",u;1,,", "ﾕｰｻﾞｰ名に「,」や「;」は使えません。"},
      {"{SQLite3 ODBC Driver}," + db + ",u,,a,b", "拡張ﾌﾟﾛﾊﾟﾃｨに「,」や「;」は使えません。"},
  };
  for (const auto& c : cases) {
    auto r = RunProgram(kCli, {"run", "--history", "--descriptor", c.descriptor}, "SELECT 1 AS a");
    EXPECT_EQ(r.exitCode, 1) << c.descriptor;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  ::setenv("TOLVANE_PASSWORD", "a;b", 1);
  auto r = RunProgram(kCli, {"run", "--history", "--descriptor", "{SQLite3 ODBC Driver}," + db + ",u,,"},
                      "SELECT 1 AS a");
  ::unsetenv("TOLVANE_PASSWORD");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("ﾊﾟｽﾜｰﾄﾞに"), std::string::npos) << r.err;
  EXPECT_NE(::access(home.File("SQLHistory.Dat").c_str(), F_OK), 0) << "nothing was recorded";
}

// Eight runs of five statements at once must leave 40 entries; 256 kept entries means none are
// trimmed away.
TEST_F(CliRun, RunsAtTheSameTimeKeepEachOthersHistory) {
  SetHistoryNum(256);
  std::string script;
  for (int p = 0; p < 8; ++p) {
    std::string sql;
    for (int i = 0; i < 5; ++i) sql += "SELECT " + std::to_string(p * 10 + i) + " AS n;";
    script += "echo '" + sql + "' | '" + kCli + "' run --history --descriptor '" + Db() + "' >/dev/null & ";
  }
  script += "wait";
  auto r = RunProgram("/bin/sh", {"-c", script});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string file = test::ReadFile(home.File("SQLHistory.Dat"));
  EXPECT_EQ(Count(file, "@{SQLite3"), 40u) << file;
  for (int n : {0, 14, 33, 74}) EXPECT_NE(file.find("SELECT " + std::to_string(n) + " AS n@"), std::string::npos) << n;
}

// The history is made write-only for the other user, so the run refuses with exit 1, runs nothing
// and leaves the file as it was; the database is opened up so only the history stops the run.
TEST_F(CliRun, AHistoryThatCannotBeReadIsKept) {
  const std::string before = "SELECT 1@p,s,u,secret,;";
  test::WriteFile(home.File("SQLHistory.Dat"), before);
  test::GiveToOtherUser(home.path());  // the folder is the other user's own
  ::chmod(home.File("cli.db").c_str(), 0666);
  test::GiveToOtherUser(home.File("SQLHistory.Dat"));
  ::chmod(home.File("SQLHistory.Dat").c_str(), 0200);
  auto r = test::RunProgramAsOtherUser(kCli, {"run", "--history", "--descriptor", Db()}, "SELECT 2 AS n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find(home.File("SQLHistory.Dat")), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "") << "nothing runs that could not be recorded";
  EXPECT_EQ(test::ReadFile(home.File("SQLHistory.Dat")), before);
}

// A settings file writable by the group stops both run and format with a single message that names
// the file twice, once in the chmod 600 advice.
TEST_F(CliRun, SettingsOthersCanChangeStopTheRun) {
  WriteConnect("1", "main,0;" + Db());
  ::chmod(IniPath().c_str(), 0664);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"run", "--session", "1"}, std::vector<std::string>{"format"}}) {
    auto r = RunProgram(kCli, args, "SELECT 1 AS a");
    EXPECT_EQ(r.exitCode, 1) << args[0];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("chmod 600 " + IniPath()), std::string::npos) << r.err;
    EXPECT_EQ(Count(r.err, IniPath()), 2u) << "one message: " << r.err;
  }
}

// Temporary copies left beside the settings and history files are deleted when the program starts,
// even though this run writes the history.
TEST_F(CliRun, TemporariesLeftByKilledWritesGoAtStart) {
  const char* stale[] = {"tolvane.ini.tmp0123456789abcdef", "SQLHistory.Dat.tmpfedcba9876543210"};
  for (const char* n : stale) test::WriteFile(home.File(n), "password");
  auto r = RunProgram(kCli, {"run", "--history", "--descriptor", Db()}, "SELECT 1 AS a");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  for (const char* n : stale) EXPECT_NE(::access(home.File(n).c_str(), F_OK), 0) << n;
}

}  // namespace

// PostgreSQL and MariaDB through their own client libraries: values printed
// by tolvane-cli byte for byte as the servers' own clients print them, the
// field list's types, a silent server within the login timeout, and cancel.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "data/cAdo.h"
#include "settings/Fbrenmoini.h"
#include "support/Backends.h"

using namespace tolvane;
using test::RunProgram;

namespace {

// The tolvane-cli binary under test, its path fixed at build time by the TOLVANE_CLI_PATH macro.
const std::string kCli = TOLVANE_CLI_PATH;

// Returns the variable's value, or an empty string when it is unset, so callers only test for
// emptiness; a variable set to the empty string reads the same as an unset one.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Splits at every separator and keeps empty fields: "a\t\tb\t" gives "a", "", "b", "", and a text
// without the separator gives one element, so mine.out ending in "\n" yields a last empty line.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t pos = 0;
  for (size_t at; (at = s.find(sep, pos)) != std::string::npos; pos = at + 1)
    out.push_back(s.substr(pos, at - pos));
  out.push_back(s.substr(pos));
  return out;
}

// One server under test: its display name, the environment variable that holds its port, and the
// provider text that starts its descriptor.
struct Server {
  const char* name;
  const char* portVariable;
  const char* provider;
};
// The tests tell the servers apart by address (&s == &kPostgres), so a copy of one of these
// constants would be handled as MariaDB by Native and not matched by ExpectSameRow.
constexpr Server kPostgres{"PostgreSQL", "TOLVANE_TEST_PG_PORT", "PostgreSQL OLE DB Provider"};
constexpr Server kMaria{"MariaDB", "TOLVANE_TEST_MARIA_PORT", "{MySQL ODBC 5.1 Driver}"};

class CliServer : public test::HomeTest {
 protected:
  // Sets port_ as a side effect; DescriptorOf and Native read port_, so Available must be called
  // for a server first, and the last call decides the port they use.
  bool Available(const Server& s) {
    port_ = Env(s.portVariable);
    return !port_.empty();
  }
  std::string DescriptorOf(const Server& s) const {
    return std::string(s.provider) + ",127.0.0.1:" + port_ + "@tolvane_test,tolvane,tolvane-pw,";
  }
  // The native client's output of one statement: psql -At, mariadb --batch --raw.
  test::RunResult Native(const Server& s, const std::string& sql) const {
    // Anything but kPostgres by address goes to the mariadb client; psql gets its password through
    // the environment, and ON_ERROR_STOP turns a failing statement into a non-zero exit.
    if (&s == &kPostgres)
      return RunProgram("env", {"PGPASSWORD=tolvane-pw", "PGCLIENTENCODING=UTF8", "psql", "-X", "-h",
                                "127.0.0.1", "-p", port_, "-U", "tolvane", "-d", "tolvane_test",
                                "-At", "-F", "\t", "-v", "ON_ERROR_STOP=1", "-c", sql});
    // Both clients print rows only, fields split by tabs and without column names, so each line is
    // directly comparable to tolvane-cli's data line.
    return RunProgram("mariadb", {"--no-defaults", "-h", "127.0.0.1", "-P", port_, "-u", "tolvane",
                                  "-ptolvane-pw", "--default-character-set=utf8mb4", "--batch",
                                  "--raw", "--skip-column-names", "tolvane_test", "-e", sql});
  }
  // The single row of `sql` as tolvane-cli prints it, against the native
  // client's, value by value (the names from tolvane-cli's header).
  void ExpectSameRow(const Server& s, const std::string& sql) {
    // The statement goes in on standard input with ";" added; tolvane-cli prints a header line of
    // names and then the row.
    auto mine = RunProgram(kCli, {"run", "--utf8", "--descriptor", DescriptorOf(s)}, sql + ";");
    ASSERT_EQ(mine.exitCode, 0) << mine.err;
    auto theirs = Native(s, sql);
    ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
    // lines[0] is the header and lines[1] the single row; the native output has no header, so all
    // of it except its final newline is the row.
    const auto lines = Split(mine.out, '\n');
    ASSERT_GE(lines.size(), 2u) << mine.out;
    const auto names = Split(lines[0], '\t');
    const auto got = Split(lines[1], '\t');
    // An empty native output means no row was printed; the check also keeps size() - 1 from
    // wrapping on an empty string.
    ASSERT_FALSE(theirs.out.empty());
    const auto want = Split(theirs.out.substr(0, theirs.out.size() - 1), '\t');
    // A tab inside a value would split it into extra fields and show up here as a count mismatch;
    // the native output is cut at 2000 bytes because mb_text alone is 350000 three-byte
    // characters.
    ASSERT_EQ(got.size(), names.size());
    ASSERT_EQ(want.size(), names.size()) << theirs.out.substr(0, 2000);
    for (size_t i = 0; i < names.size(); ++i) {
      // NULL shows empty, as on every route; the mariadb client writes "NULL".
      if (&s == &kMaria && want[i] == "NULL") {
        EXPECT_EQ(got[i], "") << names[i];
      } else if (want[i].size() > 1000) {
        EXPECT_TRUE(got[i] == want[i]) << names[i] << ": " << got[i].size() << " bytes, expected "
                                       << want[i].size();
      } else {
        EXPECT_EQ(got[i], want[i]) << names[i];
      }
    }
  }
  // Set by Available; empty when the server's port variable is unset.
  std::string port_;
};

TEST_F(CliServer, PostgreSqlValuesAreWhatPsqlPrints) {
  if (!Available(kPostgres)) GTEST_SKIP() << "no test server: run the tests through scripts/test.sh";
  // ASCII statements, the other characters made by the server.
  ExpectSameRow(
      kPostgres,
      "SELECT 'infinity'::date AS d_inf, '-infinity'::timestamp AS ts_minf, '4713-01-01 BC'::date AS bc, "
      "'0044-03-15 12:00:00 BC'::timestamp AS ts_bc, "
      "'2024-03-01 12:34:56.789+09'::timestamptz AS tstz, '2024-01-02 03:04:05.5'::timestamp AS frac, "
      "'12:34:56.123456'::time AS t6, '12:00+05:30'::timetz AS ttz, "
      "'A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'::uuid AS id, "
      "interval '1 year 2 mons 3 days 04:05:06.7' AS iv, interval '-1 day -00:00:01' AS iv_neg, "
      "true AS yes, false AS no, ARRAY[1,2,NULL] AS arr, ARRAY['a b','c\"d','{}'] AS arr_text, "
      "'{\"a\": [1, 2, {\"b\": null}]}'::json AS js, '{\"b\":1,\"a\":[true]}'::jsonb AS jsb, "
      "repeat(U&'\\3042', 350000) AS mb_text, "
      "1234567890.123456789012345678901234567890::numeric(60,30) AS num60, 'NaN'::numeric AS num_nan, "
      "'NaN'::float8 AS nan, 'Infinity'::float8 AS inf, '-Infinity'::float8 AS minf, "
      "'-0'::float8 AS mzero, 0.1::float8 AS tenth, 1e100::float8 AS big, 0.1::float4 AS f4, "
      "12.34::money AS cash, 'x' || chr(128512) || 'y' AS emoji, U&'\\5C71\\7530' AS kanji, "
      "'{\"a\":1}'::jsonb ? 'a' AS q, '{\"a\":1}'::jsonb ?| array['a','b'] AS q_any, "
      "'{\"a\":1}'::jsonb ?& array['a','b'] AS q_all, '192.168.0.1/24'::inet AS net, "
      "'a'::\"char\" AS ch, point(1,2) AS pt, 'x'::varchar(5) AS vc");
}

TEST_F(CliServer, MariaDbValuesAreWhatTheMariadbClientPrints) {
  if (!Available(kMaria)) GTEST_SKIP() << "no test server: run the tests through scripts/test.sh";
  // The table is created, filled and dropped through the native client, so only the SELECT goes
  // through tolvane-cli.
  const std::string table = test::UniqueTable("tv_values");
  // The zero date goes in under a lenient mode.
  auto setup = Native(
      kMaria,
      "SET SESSION sql_mode = ''; DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table +
          " (d DATE, dt DATETIME(6), zdt DATETIME, tmax TIME, tmin TIME, t3 TIME(3), "
          "n DECIMAL(65,30), e ENUM('red','green'), j JSON, f DOUBLE, f4 FLOAT, b BOOL, "
          "u BIGINT UNSIGNED, y YEAR, s SET('a','b'), ts TIMESTAMP(3) NULL, nul INT); "
          "INSERT INTO " + table + " VALUES ('0000-00-00', '2024-01-02 03:04:05.123456', "
          "'0000-00-00 00:00:00', '838:59:59', '-838:59:59', '12:34:56.789', "
          "-12345678901234567890123456789012345.123456789012345678901234567891, 'green', "
          "'{\"a\": [1, \"x\"]}', 0.1, 1.1, true, 18446744073709551615, 2024, 'a,b', "
          "'2024-05-06 07:08:09.120', NULL)");
  // Without the row, ExpectSameRow would read a missing or empty table.
  ASSERT_EQ(setup.exitCode, 0) << setup.err;
  ExpectSameRow(kMaria,
                "SELECT t.*, CONCAT('x', CHAR(128512 USING utf32), 'y') AS emoji, "
                "CONVERT(CHAR(0x5C71, 0x7530 USING ucs2) USING utf8mb4) AS kanji, "
                "REPEAT(CHAR(12354 USING utf32), 350000) AS mb_text, 1e100 AS big, -0e0 AS mzero, "
                "CAST(1.5 AS DECIMAL(65,30)) AS d65, 1/3 AS third, JSON_OBJECT('k', 'v') AS jo "
                "FROM " + table + " t");
  Native(kMaria, "DROP TABLE " + table);
}

// Each case creates a table with the native client, lists its fields through tolvane-cli columns,
// then drops it; each listed line is number, name, type, digits and precision, e.g. timestamp(3)
// gives "DBTimeStamp 23 3" and numeric(60,30) gives "Numeric 60 30".
TEST_F(CliServer, TheFieldListTypesComeFromTheServersTypes) {
  struct Case {
    const Server* server;
    std::string columns;
    std::string expected;
  };
  const Case cases[] = {
      {&kPostgres,
       "b boolean, n numeric(60,30), nu numeric, m money, tz timestamptz, t3 timestamp(3), "
       "u uuid, v varchar(20), c char(3), tx text, by bytea, i int, f float8",
       "1\tb\tBoolean\t1\t0\n2\tn\tNumeric\t60\t30\n3\tnu\tNumeric\t0\t0\n"
       "4\tm\tCurrency\t19\t2\n5\ttz\tDBTimeStamp\t26\t6\n6\tt3\tDBTimeStamp\t23\t3\n"
       "7\tu\tGUID\t37\t0\n8\tv\tVarChar\t20\t0\n9\tc\tChar\t3\t0\n10\ttx\tLongVarChar\t8190\t0\n"
       "11\tby\tLongVarBinary\t0\t0\n12\ti\tInteger\t10\t0\n13\tf\tDouble\t17\t0\n"},
      {&kMaria,
       "b BIT(1), n DECIMAL(65,30), e ENUM('red','green'), dt DATETIME(6), t TIME, "
       "v VARCHAR(20), vb VARBINARY(8), tx TEXT, u INT UNSIGNED, f FLOAT",
       "1\tb\tBoolean\t1\t0\n2\tn\tDecimal\t65\t30\n3\te\tWChar\t5\t0\n"
       "4\tdt\tDBTimeStamp\t26\t6\n5\tt\tDBTime\t8\t0\n6\tv\tVarWChar\t20\t0\n"
       "7\tvb\tVarBinary\t8\t0\n8\ttx\tLongVarWChar\t65535\t0\n9\tu\tUnsignedInt\t10\t0\n"
       "10\tf\tSingle\t7\t0\n"},
  };
  for (const auto& c : cases) {
    // GTEST_SKIP returns from the whole test, so when PostgreSQL has no port the MariaDB case is
    // not run either; the same holds in the later loops.
    if (!Available(*c.server)) GTEST_SKIP() << "no test server: run the tests through scripts/test.sh";
    const std::string table = test::UniqueTable(c.server == &kPostgres ? "tv_fields_pg" : "tv_fields_my");
    auto made = Native(*c.server, "CREATE TABLE " + table + " (" + c.columns + ")");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto r = RunProgram(kCli, {"columns", "--utf8", "--descriptor", DescriptorOf(*c.server), table});
    // The table is dropped before the results are checked, so a failed expectation leaves no table
    // behind.
    Native(*c.server, "DROP TABLE " + table);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The header's first column is empty, followed by the fixed names of the four listed columns.
    EXPECT_EQ(r.out, "\tﾌｨｰﾙﾄﾞ名\t型\t桁\t精度\n" + c.expected) << c.server->name;
  }
}

// A loopback listener that takes connections and never says a word.
TEST_F(CliServer, ASilentServerFailsTheConnectWithinTheLoginTimeout) {
  test::SilentListener silent;
  SetLoginTimeout(2);
  // No Available check: both descriptors point at the silent listener's port, so neither test
  // server is needed.
  for (const Server* s : {&kPostgres, &kMaria}) {
    const std::string descriptor =
        std::string(s->provider) + ",127.0.0.1:" + silent.Port() + "@db,u,p,";
    // With the 2 given to SetLoginTimeout, the run must fail after at least 1.5 s and before 3 s,
    // and its error must mention the timeout.
    const auto start = std::chrono::steady_clock::now();
    auto r = RunProgram(kCli, {"run", "--descriptor", descriptor}, "SELECT 1;");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_NE(r.exitCode, 0) << s->name;
    EXPECT_LT(took, std::chrono::milliseconds(3000)) << s->name << ": the login timeout plus a second";
    EXPECT_GE(took, std::chrono::milliseconds(1500)) << s->name << ": the timeout was the one set";
    EXPECT_NE(r.err.find("timeout"), std::string::npos) << s->name << ": " << r.err;
  }
}

// A second thread cancels after 500 ms while OpenQuery runs a 30-second sleep on the same cAdo;
// the query must return false within a second of the cancel, show no message, and leave the
// connection usable.
TEST_F(CliServer, ACancelledSleepEndsWithinASecondAndTheSessionRunsTheNext) {
  const struct {
    const Server* server;
    const char* sleep;
  } cases[] = {{&kPostgres, "SELECT pg_sleep(30)"}, {&kMaria, "SELECT SLEEP(30)"}};
  for (const auto& c : cases) {
    if (!Available(*c.server)) GTEST_SKIP() << "no test server: run the tests through scripts/test.sh";
    cAdo ado(DescriptorOf(*c.server));
    ASSERT_TRUE(ado.Connect()) << c.server->name;
    // Written by the canceller thread and read only after the join at 210, which orders the write
    // before the read.
    std::chrono::steady_clock::time_point cancelled;
    std::thread canceller([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      cancelled = std::chrono::steady_clock::now();
      ado.Cancel();
    });
    RecordSet set;
    const bool ran = ado.OpenQuery(c.sleep, set);
    // Taken before the join, so waiting for the thread does not count toward the one-second limit.
    const auto ended = std::chrono::steady_clock::now();
    canceller.join();
    EXPECT_FALSE(ran) << c.server->name;
    EXPECT_LT(ended - cancelled, std::chrono::milliseconds(1000)) << c.server->name;
    EXPECT_TRUE(shown.messages.empty()) << c.server->name << ": a cancel is no error";
    // The cancel is cleared before the same session runs the next query at 216.
    ado.ResetCancel();
    ASSERT_TRUE(ado.IsConnected()) << c.server->name;
    ASSERT_TRUE(ado.OpenQuery("SELECT 2 AS b", set)) << c.server->name;
    // Value takes the row first, then the field, as the Value(0, 1) of "3" in the next test shows.
    EXPECT_EQ(set.Value(0, 0), "2");
  }
}

// Needs no server: only the parsing and the shown string are checked; PostgreSQL settings are
// space-separated with the database quoted and the brackets taken off the IPv6 host, MySQL
// settings end in ";", each adds its encoding setting last, and the password shows as ****.
TEST_F(CliServer, TheShownConnectionStringIsTheLibrarysOwnWithoutThePassword) {
  const Descriptor pg = ParseDescriptor(
      "PostgreSQL OLE DB Provider,[::1]:5433@sales db,alice,s3cret,sslmode=require sslrootcert=/etc/ca.pem");
  EXPECT_EQ(ShownConnectionString(SourceCode::PostgreSql, pg),
            "host=::1 port=5433 dbname='sales db' user=alice password=**** sslmode=require "
            "sslrootcert=/etc/ca.pem client_encoding=UTF8");
  const Descriptor my = ParseDescriptor(
      "{MySQL ODBC 5.1 Driver},db.example:3307@shop,bob,pw,ssl-ca=/etc/ca.pem;ssl-verify-server-cert=1");
  EXPECT_EQ(ShownConnectionString(SourceCode::MySql, my),
            "host=db.example;port=3307;database=shop;user=bob;password=****;ssl-ca=/etc/ca.pem;"
            "ssl-verify-server-cert=1;default-character-set=utf8mb4;");
  // Collects the messages shown while it is in scope; sslmode is a PostgreSQL setting, so the
  // MySQL connect must fail with exactly one message that names it.
  test::RecordingDisplay quiet;
  cAdo bad("{MySQL ODBC 5.1 Driver},h@d,u,p,sslmode=require");
  EXPECT_FALSE(bad.Connect());
  ASSERT_EQ(quiet.messages.size(), 1u);
  EXPECT_NE(quiet.messages[0].find("sslmode"), std::string::npos);
}

}  // namespace

namespace {

class ServerStatements : public CliServer {
 protected:
  // Joins every message the fixture has recorded, one per line, for the failure output.
  std::string Messages() const {
    std::string all;
    for (const auto& m : shown.messages) all += m + "\n";
    return all;
  }
};

// Commands that answer with rows, several statements in one text, and the
// server's message with its SQLSTATE when a statement fails.
TEST_F(ServerStatements, CommandsWithRowsSeveralStatementsAndErrors) {
  // The process id in the table and procedure names keeps test processes that run at the same time
  // from sharing them.
  const struct {
    const Server* server;
    std::vector<std::string> setup;
    std::string command;  // answers with rows: the first value is "7"
    std::string failing;
    std::string state;
  } cases[] = {
      {&kPostgres,
       {"CREATE TABLE tv_ret_" + std::to_string(::getpid()) + " (id int)"},
       "INSERT INTO tv_ret_" + std::to_string(::getpid()) + " VALUES (7), (8) RETURNING id",
       "SELECT nosuch FROM tv_ret_" + std::to_string(::getpid()), "(SQLSTATE 42703)"},
      {&kMaria,
       {"CREATE TABLE tv_ret_" + std::to_string(::getpid()) + " (id int)",
        "CREATE PROCEDURE tv_proc_" + std::to_string(::getpid()) + "() SELECT 7 AS id UNION SELECT 8"},
       "CALL tv_proc_" + std::to_string(::getpid()) + "()",
       "SELECT nosuch FROM tv_ret_" + std::to_string(::getpid()), "(SQLSTATE 42S22)"},
  };
  for (const auto& c : cases) {
    if (!Available(*c.server)) GTEST_SKIP() << "no test server: run the tests through scripts/test.sh";
    cAdo ado(DescriptorOf(*c.server));
    ASSERT_TRUE(ado.Connect()) << Messages();
    int rows = 0;
    for (const auto& s : c.setup) ASSERT_TRUE(ado.ExecuteCommand(s, rows)) << s << Messages();
    RecordSet set;
    // The command's rows (7 and 8) fill set, and rows reports 2: from RETURNING on PostgreSQL,
    // from the procedure's SELECT on MariaDB.
    ASSERT_TRUE(ado.ExecuteCommand(c.command, rows, &set)) << Messages();
    EXPECT_TRUE(set.Active()) << c.server->name;
    ASSERT_EQ(set.RecordCount(), 2) << c.server->name;
    EXPECT_EQ(set.Value(0, 0), "7");
    EXPECT_EQ(rows, 2);
    // The last statement that gives rows is the result.
    ASSERT_TRUE(ado.OpenQuery("SELECT 1 AS a; SELECT 2 AS b, 3 AS c", set)) << Messages();
    // Two fields, b and c, show that set holds the second statement's result, not the first's.
    ASSERT_EQ(set.FieldCount(), 2);
    EXPECT_EQ(set.FieldName(0), "b");
    EXPECT_EQ(set.Value(0, 1), "3");
    // A failing query shows exactly one message that names the unknown column and carries the
    // server's SQLSTATE; the messages are cleared so the next case starts with none.
    EXPECT_FALSE(ado.OpenQuery(c.failing, set));
    ASSERT_EQ(shown.messages.size(), 1u);
    EXPECT_NE(shown.messages[0].find("nosuch"), std::string::npos) << Messages();
    EXPECT_NE(shown.messages[0].find(c.state), std::string::npos) << Messages();
    shown.messages.clear();
    // Drop results are not checked; the procedure exists only on MariaDB.
    ado.ExecuteCommand("DROP TABLE tv_ret_" + std::to_string(::getpid()), rows);
    if (c.server == &kMaria) ado.ExecuteCommand("DROP PROCEDURE tv_proc_" + std::to_string(::getpid()), rows);
  }
}

// TLS settings in the extended properties reach the library: the test
// servers offer no TLS, so requiring it fails and refusing it connects.
TEST_F(ServerStatements, TlsSettingsOfTheExtendedPropertiesAreHonoured) {
  const struct {
    const Server* server;
    const char* without;
    const char* required;
  } cases[] = {{&kPostgres, "sslmode=disable", "sslmode=require"},
               {&kMaria, "ssl=0", "ssl-verify-server-cert=1"}};
  for (const auto& c : cases) {
    if (!Available(*c.server)) GTEST_SKIP() << "no test server: run the tests through scripts/test.sh";
    // The setting is appended after the descriptor's final comma as its extended properties.
    cAdo plain(DescriptorOf(*c.server) + c.without);
    EXPECT_TRUE(plain.Connect()) << c.server->name << ": " << Messages();
    shown.messages.clear();
    cAdo tls(DescriptorOf(*c.server) + c.required);
    // The test servers offer no TLS, so requiring it must fail with one message that carries a
    // SQLSTATE.
    EXPECT_FALSE(tls.Connect()) << c.server->name;
    ASSERT_EQ(shown.messages.size(), 1u) << c.server->name;
    EXPECT_NE(shown.messages[0].find("SQLSTATE"), std::string::npos) << Messages();
    shown.messages.clear();
  }
}

}  // namespace

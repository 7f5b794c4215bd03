// tolvane-cli save through the built program: the result window's save text
// for a query, in the configured character code, with the quoting rule.
#include <sys/stat.h>

#include "settings/Fbrenmoini.h"
#include "sqltext/cText.h"
#include "support/Backends.h"

using namespace tolvane;
using test::RunProgram;
// The command line reads and writes Shift-JIS.
const auto S = test::Sjis;

namespace {

// Every test here runs this one executable as a child process, feeding SQL on standard input and
// checking its exit code and output streams.
const std::string kCli = TOLVANE_CLI_PATH;

// Each test starts from save.db under home, seeded by SetUp; Save runs the save command and Out
// reads back the bytes it wrote.
class CliSave : public test::HomeTest {
 protected:
  std::string Db() const { return "{SQLite3 ODBC Driver}," + home.File("save.db") + ",,,"; }
  void SetUp() override {
    // Row 1 holds double-byte text and half-width kana, and row 2 a NULL name; table d stays empty
    // until the dirty-values test fills it.
    auto r = RunProgram(kCli, {"run", "--descriptor", Db()},
                        "CREATE TABLE t (id INTEGER, name TEXT);"
                        "INSERT INTO t VALUES (1, '" + S("山田ｶﾅ") + "'), (2, NULL), (3, 'x');"
                        "CREATE TABLE d (id INTEGER, v TEXT);");
    ASSERT_EQ(r.exitCode, 0) << r.err;
  }
  // The query goes in on standard input, and the output name is taken under home.
  test::RunResult Save(const std::string& query, const std::string& out = "out.csv") {
    return RunProgram(kCli, {"save", "--descriptor", Db(), "--out", home.File(out)}, query);
  }
  std::string Out(const std::string& name = "out.csv") { return test::ReadFile(home.File(name)); }
};

TEST_F(CliSave, CleanResultInTheWindowsFormatAndBothCodes) {
  auto r = Save("SELECT id, name AS " + S("名前") + " FROM t ORDER BY id");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Rows are joined by a bare CR with none after the last, and the NULL of row 2 is an empty
  // field.
  const std::string sjis = "id," + S("名前") + "\r1," + S("山田ｶﾅ") + "\r2,\r3,x";
  EXPECT_EQ(Out(), sjis);
  // With save type 2 and NULL display on, the same query must give the EUC conversion of the same
  // rows, with the NULL now reading <NULL>.
  SetSaveType(2);
  SetDispNull(true);
  r = Save("SELECT id, name AS " + S("名前") + " FROM t ORDER BY id");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Out(), cText::SjisToEuc("id," + S("名前") + "\r1," + S("山田ｶﾅ") + "\r2,<NULL>\r3,x"));
}

TEST_F(CliSave, SavedSessionQueryFileInEucAndAnEmptyResult) {
  WriteConnect("3", "db,0;" + Db());
  // The file is EUC with CR LF lines and a leading comment; the program must still find the one
  // SELECT in it.
  test::WriteFile(home.File("q.sql"), cText::SjisToEuc("-- " + S("件数") + "\r\nSELECT name AS " +
                                                       S("名前") + " FROM t WHERE id > 5;\r\n"));
  auto r = RunProgram(kCli, {"save", "--session", "3", "--out", home.File("e.csv"), home.File("q.sql")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // No id is above 5, so only the header is written, with no CR after it, and in Shift-JIS though
  // the query file was EUC.
  EXPECT_EQ(Out("e.csv"), S("名前"));
}

TEST_F(CliSave, DirtyValuesReadBackWithCsvRules) {
  // Comma, quote, CR, LF, CR LF, TAB, and a double-byte character next to them.
  auto r = RunProgram(kCli, {"run", "--descriptor", Db()},
                      "INSERT INTO d VALUES (1, 'a,b'), (2, 'say \"hi\"'), (3, 'one' || char(13) || 'two'),"
                      " (4, 'l1' || char(10) || 'l2'), (5, 'x' || char(13, 10) || 'y'),"
                      " (6, 'tab' || char(9) || 'bed'), (7, '" + S("表,\"ソ\"") + "'), (8, '');");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The alias holds a comma, so the header field needs quoting too.
  r = Save("SELECT id, v AS \"a,b\" FROM d ORDER BY id");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string bytes = Out();
  // The 12 bytes are id, a comma, the quoted 5-byte "a,b", a CR, then row 1 up to its opening
  // quote.
  EXPECT_EQ(bytes.substr(0, 12), "id,\"a,b\"\r1,\"");
  EXPECT_EQ(bytes.back(), ',');  // the last row ends with its empty value, nothing after it
  // Python's csv module as a LibreOffice-compatible reader: each row back whole.
  const std::string script =
      "import csv, io, json, sys\n"
      "text = open(sys.argv[1], 'rb').read().decode('cp932')\n"
      "rows = list(csv.reader(io.StringIO(text, newline=''), lineterminator='\\r'))\n"
      "sys.stdout.write(json.dumps(rows, ensure_ascii=True))\n";
  // Decoding as cp932 with newline='' lets CR and LF inside quoted values reach the reader
  // untouched; ensure_ascii keeps the JSON pure ASCII for comparison.
  test::WriteFile(home.File("read.py"), script);
  auto py = RunProgram("python3", {home.File("read.py"), home.File("out.csv")});
  ASSERT_EQ(py.exitCode, 0) << py.err;
  // Each value returns whole: quotes undoubled, the CR, LF, CR LF and TAB kept inside their
  // fields, and row 8 an empty string.
  EXPECT_EQ(py.out,
            "[[\"id\", \"a,b\"], [\"1\", \"a,b\"], [\"2\", \"say \\\"hi\\\"\"], [\"3\", \"one\\rtwo\"], "
            "[\"4\", \"l1\\nl2\"], [\"5\", \"x\\r\\ny\"], [\"6\", \"tab\\tbed\"], "
            "[\"7\", \"\\u8868,\\\"\\u30bd\\\"\"], [\"8\", \"\"]]");
}

TEST_F(CliSave, AFailingQueryLeavesTheFileAlone) {
  test::WriteFile(home.File("out.csv"), "before");
  auto r = Save("SELECT nosuch FROM t");
  // Exit 1 marks a failure while running; usage errors exit 2.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("nosuch"), std::string::npos) << r.err;
  EXPECT_EQ(Out(), "before");
  // A session that cannot connect, and a saved session that does not exist.
  r = RunProgram(kCli, {"save", "--descriptor", "{No Such Driver},x,,,", "--out", home.File("out.csv")},
                 "SELECT 1");
  EXPECT_EQ(r.exitCode, 1);
  r = RunProgram(kCli, {"save", "--session", "9", "--out", home.File("out.csv")}, "SELECT 1");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Out(), "before");
  // An unwritable target: the write fails, the reason is shown.
  r = Save("SELECT 1", "no/such/dir/out.csv");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(r.err.empty());
}

TEST_F(CliSave, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {"save", "--descriptor", Db()},                                       // no --out
      {"save", "--out", home.File("u.csv")},                                // no session
      {"save", "--session", "1", "--descriptor", Db(), "--out", home.File("u.csv")},
      {"save", "--session", "x", "--out", home.File("u.csv")},
      {"save", "--descriptor", Db(), "--out"},
      {"save", "--descriptor", Db(), "--out", home.File("u.csv"), "--utf8"},
      {"save", "--descriptor", Db(), "--out", home.File("u.csv"), "a.sql", "b.sql"},
  };
  for (const auto& args : cases) {
    auto r = RunProgram(kCli, args, "SELECT 1");
    EXPECT_EQ(r.exitCode, 2) << args.size();
    EXPECT_NE(r.err.find("usage: tolvane-cli save"), std::string::npos);
  }
  // Not exactly one query: nothing runs, nothing is written.
  for (const char* q : {"UPDATE t SET id = id", "SELECT 1; SELECT 2", "SELECT 1; DELETE FROM t;", "", ";"}) {
    auto r = Save(q, "u.csv");
    EXPECT_EQ(r.exitCode, 2) << q;
  }
  // stat failing shows that u.csv was never created.
  struct stat st {};
  EXPECT_NE(::stat(home.File("u.csv").c_str(), &st), 0);
  // The count is still 3, so the DELETE after a valid SELECT never ran.
  auto r = RunProgram(kCli, {"run", "--descriptor", Db()}, "SELECT count(*) FROM t");
  EXPECT_NE(r.out.find("\n3\n"), std::string::npos) << "the DELETE did not run";
}

}  // namespace

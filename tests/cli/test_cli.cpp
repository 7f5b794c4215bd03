/*
 * Runs the built command-line program as a separate process in the test home and checks the split,
 * detect, convert and format subcommands and the exit codes of bad calls. Each test feeds input on
 * standard input or through a file and compares the program's exact standard output, error text
 * and exit status.
 */
#include "support/TestSupport.h"

using namespace tolvane;
using test::RunProgram;
// The command line reads and writes Shift-JIS.
const auto S = test::Sjis;

namespace {

const std::string kCli = TOLVANE_CLI_PATH;

class Cli : public test::HomeTest {};

// Traced: the semicolon inside the line comment does not end the first statement, its backslash
// and tab are printed escaped, SELECT statements are marked Q and others C, and the empty
// statement before ";select" is printed as an empty C line.
TEST_F(Cli, SplitPrintsOneEscapedLinePerStatement) {
  auto r = RunProgram(kCli, {"split"},
                      "SELECT a,\\b\tFROM t -- c;\nWHERE x = 1;\r\n/* d */ UPDATE t SET a = 1;"
                      "\n;select 2 -- open");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Q\tSELECT a,\\\\b\\tFROM t WHERE x = 1\n"
            "C\tUPDATE t SET a = 1\n"
            "C\t\n");
}

// Without a semicolon the whole file is one statement: the Shift-JIS bytes pass through unchanged,
// the CRLF inside it is printed as the escape \r\n and the trailing comment is dropped.
TEST_F(Cli, SplitOfAFileWithoutSemicolonIsOneStatement) {
  test::WriteFile(home.File("q.sql"), S("SELECT '漢字'\r\n  FROM t -- 最後"));
  auto r = RunProgram(kCli, {"split", home.File("q.sql")});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "Q\t" + S("SELECT '漢字'") + "\\r\\n  FROM t\n");
}

// By default every semicolon outside quotes splits; mysql honours DELIMITER and drops the
// DELIMITER lines, postgresql keeps the $$ literal whole, and any other dialect is a usage error
// with exit 2.
TEST_F(Cli, SplitTakesTheDialectOfASession) {
  const std::string script =
      "INSERT INTO t VALUES ('a;b');\nDELIMITER //\nCREATE PROCEDURE p() BEGIN SELECT 1; END//\n"
      "DELIMITER ;\nSELECT $$x;y$$;";
  struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"split"},
       "C\tINSERT INTO t VALUES ('a;b')\nC\tDELIMITER //\\r\\nCREATE PROCEDURE p() BEGIN SELECT 1\n"
       "C\tEND//\\r\\nDELIMITER\nQ\tSELECT $$x\nC\ty$$\n"},
      {{"split", "--dialect", "mysql"},
       "C\tINSERT INTO t VALUES ('a;b')\nC\tCREATE PROCEDURE p() BEGIN SELECT 1; END\nQ\tSELECT $$x\nC\ty$$\n"},
      {{"split", "--dialect=postgresql"},
       "C\tINSERT INTO t VALUES ('a;b')\nC\tDELIMITER //\\r\\nCREATE PROCEDURE p() BEGIN SELECT 1\n"
       "C\tEND//\\r\\nDELIMITER\nQ\tSELECT $$x;y$$\n"},
  };
  for (const auto& c : cases) {
    auto r = RunProgram(kCli, c.args, script);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args.back();
  }
  auto r = RunProgram(kCli, {"split", "--dialect", "oracle"}, script);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("--dialect needs sqlite, postgresql or mysql"), std::string::npos) << r.err;
}

// The two files hold the same text in EUC and Shift-JIS, so each conversion must produce the bytes
// of the other file, and converting to a file's own encoding leaves its bytes unchanged.
TEST_F(Cli, DetectAndConvert) {
  const std::string euc = "\xA4\xA2\xA4\xA4\xA4\xA6";
  test::WriteFile(home.File("e.txt"), euc);
  test::WriteFile(home.File("s.txt"), S("あいう"));
  struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"detect", home.File("e.txt")}, "EUC\n"},
      {{"detect", home.File("s.txt")}, "SHIFT-JIS\n"},
      {{"convert", "--to", "sjis", home.File("e.txt")}, S("あいう")},
      {{"convert", "--to", "sjis", home.File("s.txt")}, S("あいう")},
      {{"convert", "--to", "euc", home.File("s.txt")}, euc},
      {{"convert", "--to=euc", home.File("e.txt")}, euc},
  };
  for (const auto& c : cases) {
    auto r = RunProgram(kCli, c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args[0];
    // Comparing in hex makes a failing byte visible in the message.
    EXPECT_EQ(test::Hex(r.out), test::Hex(c.out)) << c.args[0] << " " << c.args.back();
  }
  // With no file argument, convert reads its input from standard input.
  auto piped = RunProgram(kCli, {"convert", "--to", "sjis"}, euc);
  EXPECT_EQ(piped.out, S("あいう"));
}

TEST_F(Cli, FormatUsesTheSettingsFile) {
  // After puts a break after SELECT and Both puts breaks around FROM and WHERE, which gives the
  // expected layout below.
  test::WriteFile(IniPath(), "[SQL]\r\nAfter=SELECT\r\nBoth=FROM,WHERE\r\n");
  auto r = RunProgram(kCli, {"format"}, "SELECT a, b FROM t WHERE c = 1");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "SELECT\r\n\t a,\r\n\t b \r\nFROM\r\n\t t \r\nWHERE\r\n\t c = 1");
}

// Usage errors exit 2 and unreadable input exits 1; in every case something is written to standard
// error and nothing to standard output.
TEST_F(Cli, UsageErrorsExit2AndUnreadableFilesExit1) {
  struct {
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {{}, 2},
      {{"explode"}, 2},
      {{"split", "--bogus"}, 2},
      {{"split", "a", "b"}, 2},
      {{"detect"}, 2},
      {{"convert", "--to", "utf16"}, 2},
      {{"convert", "--to"}, 2},
      {{"split", home.File("missing.sql")}, 1},
      {{"detect", home.path()}, 1},
  };
  for (const auto& c : cases) {
    auto r = RunProgram(kCli, c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_FALSE(r.err.empty());
    EXPECT_TRUE(r.out.empty());
  }
  auto r = RunProgram(kCli, {"split", home.File("missing.sql")});
  EXPECT_NE(r.err.find("missing.sql"), std::string::npos);
  // The message names the file and holds the reason as UTF-8 text.
  EXPECT_NE(r.err.find("を開けません"), std::string::npos) << "reason in UTF-8 on a terminal";
}

}  // namespace

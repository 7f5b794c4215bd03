/*
 * Tests how editor text becomes statements. EditorLinesText ends every line with CR LF, cSQL
 * removes block and then line comments and trims, SplitStatements cuts at terminators, and IsQuery
 * marks statements that start with SELECT. Table cases run this path with SqlRules that choose a
 * dialect and an encoding, covering literals, dollar quotes, bodies and DELIMITER lines in CP932
 * and UTF-8 bytes. Random tests check that every byte is accounted for by the removed ranges and
 * ScanStatements pieces, and that the scanner agrees with a plain repeated search. The last tests
 * compare the in-place run's path with the copying one.
 */
#include <random>

#include "platform/Encoding.h"
#include "platform/cFileIO.h"
#include "sqltext/cSQL.h"
#include "support/TestSupport.h"

using namespace tolvane;

namespace {

struct SplitCase {
  const char* name;
  std::string text;
  std::vector<std::string> statements;  // each prefixed "Q " or "C "
};
// Lets googletest print a case by its name rather than by its fields.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }


// Cleans and splits with the default rules, then prefixes each statement with Q when IsQuery
// accepts it and C otherwise.
std::vector<std::string> Classified(const std::string& editorText) {
  std::vector<std::string> out;
  for (const auto& st : SplitStatements(cSQL(editorText).GetSql()))
    out.push_back((IsQuery(st) ? "Q " : "C ") + st);
  return out;
}

class SplitTable : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTable, CleansSplitsAndClassifies) {
  EXPECT_EQ(Classified(GetParam().text), GetParam().statements);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTable,
    ::testing::Values(
        SplitCase{"empty", "", {"C "}},
        SplitCase{"only_blanks_and_comments", " \r\n/* x */ -- y\r\n\t", {"C "}},
        SplitCase{"no_semicolon", "SELECT 1", {"Q SELECT 1"}},
        SplitCase{"text_after_last_dropped", "SELECT 1; SELECT 2", {"Q SELECT 1"}},
        SplitCase{"empty_between", "SELECT 1;;SELECT 2;", {"Q SELECT 1", "C ", "Q SELECT 2"}},
        SplitCase{"semicolon_in_literal", "SELECT ';' FROM t;", {"Q SELECT ';' FROM t"}},
        SplitCase{"semicolon_in_block_comment", "SELECT 1 /* a; b */;", {"Q SELECT 1"}},
        SplitCase{"semicolon_in_line_comment", "SELECT 1 -- one;\r\n;", {"Q SELECT 1"}},
        SplitCase{"dashes_in_literal", "SELECT '--' FROM t\r\n", {"Q SELECT '--' FROM t"}},
        SplitCase{"unterminated_block", "SELECT 1 /* open;", {"Q SELECT 1 /* open"}},
        SplitCase{"unterminated_line", "UPDATE t SET a = 1 -- note",
                  {"C UPDATE t SET a = 1 -- note"}},
        SplitCase{"overlapping_close", "/*/ x */ SELECT 1", {"C x */ SELECT 1"}},
        SplitCase{"lower_case_query", " \r\n select 1 ;", {"Q select 1"}},
        SplitCase{"comment_glues_words", "SELECT/*x*/a;", {"Q SELECTa"}},
        SplitCase{"line_comment_joins_lines", "SELECT a--x\r\nFROM t;", {"Q SELECT aFROM t"}},
        SplitCase{"block_inside_line_comment", "SELECT 1 -- /* \r\n, 2 */ ;", {"Q SELECT 1 --"}},
        SplitCase{"dashes_inside_block", "SELECT /* -- */ 1;", {"Q SELECT  1"}},
        SplitCase{"classification", "select*from t;Select 1;SELECTED;(SELECT 1);WITH x AS "
                                    "(SELECT 1) SELECT * FROM x;SELEC;",
                  {"Q select*from t", "Q Select 1", "Q SELECTED", "C (SELECT 1)",
                   "C WITH x AS (SELECT 1) SELECT * FROM x", "C SELEC"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Full-width letters are different bytes from ASCII SELECT, so the statement counts as a command.
TEST(cSQL, FullWidthSelectIsACommand) {
  EXPECT_FALSE(IsQuery(test::S("ＳＥＬＥＣＴ 1")));
}

TEST(cSQL, UnterminatedCommentUndoesEveryRemovalOfItsPass) {
  // The first comment is complete, the second is not: the pass gives back
  // its input unchanged, the first comment included.
  EXPECT_EQ(cSQL::DeleteBlockComments("a/*1*/b/*2"), "a/*1*/b/*2");
  EXPECT_EQ(cSQL::DeleteLineComments("a--1\nb--2"), "a--1\nb--2");
  // The other pass still runs.
  EXPECT_EQ(cSQL::DeleteComments("a--1\nb/*2"), "ab/*2");
}

TEST(cSQL, RemovalThatJoinsANewMarkerRemovesItToo) {
  // ‹a/› + ‹/*x*/› + ‹* b */›: after the first removal ‹a/* b */› holds a new
  // comment, which the repeated search finds.
  EXPECT_EQ(cSQL::DeleteBlockComments("a//*x*/* b */c"), "ac");
  // Cutting "--x\n" leaves "a-y\nz", whose single dash opens nothing. With three dashes the first
  // two open the comment and the third goes with it, so the result is the same. A lone dash before
  // a line end is no marker.
  EXPECT_EQ(cSQL::DeleteLineComments("a--x\n-y\nz"), "a-y\nz");
  EXPECT_EQ(cSQL::DeleteLineComments("a---x\n-y\nz"), "a-y\nz");
  EXPECT_EQ(cSQL::DeleteLineComments("a-\n"), "a-\n");
}

// Both bytes of CR LF go with the comment, so the blank before the dashes is the only space left
// between a and FROM.
TEST(cSQL, LineCommentTakesCarriageReturnAndLineFeed) {
  EXPECT_EQ(cSQL::DeleteLineComments("SELECT a -- all\r\nFROM t"), "SELECT a FROM t");
}

// SetSql cleans and trims the new text as the constructor does, and the old text is dropped.
TEST(cSQL, SetSqlReplacesTheText) {
  cSQL sql("SELECT 1");
  sql.SetSql(" /*c*/ SELECT 2 ");
  EXPECT_EQ(sql.GetSql(), "SELECT 2");
}

// Scripts as the engines' own clients take them: literals, bodies and
// DELIMITER lines, per dialect. Statements are listed untrimmed of nothing:
// each is what SplitStatements gives.
struct ScriptCase {
  const char* name;
  SqlDialect dialect;
  std::string text;
  std::vector<std::string> statements;
};
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.name; }

// The text gets CR LF line ends first, which is why expected bodies that span lines hold \r\n.
// Cleaning and splitting then use the same rules.
std::vector<std::string> Statements(const std::string& text, const SqlRules& rules) {
  return SplitStatements(cSQL(EditorLinesText(text), rules).GetSql(), rules);
}

class ScriptTable : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(ScriptTable, SplitsAsTheEnginesClientDoes) {
  EXPECT_EQ(Statements(GetParam().text, {GetParam().dialect, TextEncoding::Utf8}), GetParam().statements);
  // ASCII text is the same in both encodings.
  EXPECT_EQ(Statements(GetParam().text, {GetParam().dialect, TextEncoding::Cp932}), GetParam().statements);
}

constexpr auto kCommon = SqlDialect::Common;
constexpr auto kSQLite = SqlDialect::SQLite;
constexpr auto kPg = SqlDialect::PostgreSql;
constexpr auto kMy = SqlDialect::MySql;

// Common knows four kinds of quoting, each escaped by doubling its closing mark, and has no
// backslash escape, dollar quote, body or DELIMITER line. A literal left open runs to the end,
// semicolons included. SQLite keeps trigger bodies whole up to their END. PostgreSql keeps dollar
// quotes and BEGIN ATOMIC bodies and takes escapes only in E strings. MySql takes backslash
// escapes, END IF-style block ends and DELIMITER lines. A transaction's plain BEGIN opens no body
// in any dialect. In block_comment_opens_in_line_comment the block cut comes first, so its quote
// opens no literal.
INSTANTIATE_TEST_SUITE_P(
    Dialects, ScriptTable,
    ::testing::Values(
        ScriptCase{"shared_literals", kCommon,
                   "SELECT 'it''s; ok', \"a;b\", `c;d`, [e;f] FROM t; SELECT 2;",
                   {"SELECT 'it''s; ok', \"a;b\", `c;d`, [e;f] FROM t", "SELECT 2"}},
        ScriptCase{"comment_markers_in_literals", kCommon,
                   "INSERT INTO t VALUES ('Quanta Gente Veio ver--Bonus', '/* x');\nSELECT 2 /* it's */;",
                   {"INSERT INTO t VALUES ('Quanta Gente Veio ver--Bonus', '/* x')", "SELECT 2"}},
        ScriptCase{"quote_in_line_comment", kCommon, "SELECT 1 -- don't\n; SELECT 2;",
                   {"SELECT 1", "SELECT 2"}},
        ScriptCase{"block_comment_opens_in_line_comment", kCommon,
                   "SELECT 1 -- ' /* \n; 2 */ ;\nSELECT 3;", {"SELECT 1 SELECT 3"}},
        ScriptCase{"unclosed_literal_runs_to_the_end", kCommon, "SELECT 1; SELECT 'abc; SELECT 2;",
                   {"SELECT 1", "SELECT 'abc; SELECT 2;"}},
        ScriptCase{"tail_without_literal_dropped", kCommon, "SELECT 1; SELECT 2", {"SELECT 1"}},
        ScriptCase{"no_terminator_one_statement", kCommon, "SELECT 'a", {"SELECT 'a"}},
        ScriptCase{"common_has_no_escapes", kCommon, "SELECT 'a\\'; SELECT 2;", {"SELECT 'a\\'", "SELECT 2"}},
        ScriptCase{"common_has_no_dollar_quotes", kCommon, "SELECT $$;$$;", {"SELECT $$", "$$"}},
        ScriptCase{"common_has_no_bodies", kCommon, "CREATE TRIGGER t AFTER INSERT ON a BEGIN SELECT 1; END;",
                   {"CREATE TRIGGER t AFTER INSERT ON a BEGIN SELECT 1", "END"}},
        ScriptCase{"brackets_doubled", kCommon, "SELECT [a]];b] FROM t;", {"SELECT [a]];b] FROM t"}},

        ScriptCase{"sqlite_trigger", kSQLite,
                   "CREATE TRIGGER tr AFTER INSERT ON a BEGIN\n  INSERT INTO b VALUES (1);\n"
                   "  UPDATE c SET x = CASE WHEN 1 THEN 2 END;\nEND;\nSELECT 1;",
                   {"CREATE TRIGGER tr AFTER INSERT ON a BEGIN\r\n  INSERT INTO b VALUES (1);\r\n"
                    "  UPDATE c SET x = CASE WHEN 1 THEN 2 END;\r\nEND",
                    "SELECT 1"}},
        ScriptCase{"sqlite_temp_trigger", kSQLite,
                   "create temp trigger if not exists tr before delete on a begin select raise(abort, 'no;'); end;"
                   "select 1;",
                   {"create temp trigger if not exists tr before delete on a begin select raise(abort, 'no;'); end",
                    "select 1"}},
        ScriptCase{"sqlite_explain_trigger", kSQLite,
                   "EXPLAIN CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT 1; END; SELECT 2;",
                   {"EXPLAIN CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT 1; END", "SELECT 2"}},
        ScriptCase{"sqlite_transaction_stays", kSQLite, "BEGIN; INSERT INTO t VALUES (1); END; BEGIN TRANSACTION; COMMIT;",
                   {"BEGIN", "INSERT INTO t VALUES (1)", "END", "BEGIN TRANSACTION", "COMMIT"}},
        ScriptCase{"sqlite_unclosed_trigger_is_sent", kSQLite,
                   "SELECT 1; CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT 1;",
                   {"SELECT 1", "CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT 1;"}},
        ScriptCase{"sqlite_view_is_plain", kSQLite, "CREATE VIEW v AS SELECT 'begin'; SELECT 2;",
                   {"CREATE VIEW v AS SELECT 'begin'", "SELECT 2"}},

        ScriptCase{"pg_dollar_body", kPg,
                   "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql; SELECT 1;",
                   {"CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql", "SELECT 1"}},
        ScriptCase{"pg_tagged_dollar", kPg, "DO $body$ BEGIN RAISE NOTICE '$$;'; END $body$; SELECT 1;",
                   {"DO $body$ BEGIN RAISE NOTICE '$$;'; END $body$", "SELECT 1"}},
        ScriptCase{"pg_parameter_is_no_tag", kPg, "PREPARE p AS SELECT $1; EXECUTE p(1);",
                   {"PREPARE p AS SELECT $1", "EXECUTE p(1)"}},
        ScriptCase{"pg_dollar_inside_word", kPg, "SELECT a$$b; SELECT 2;", {"SELECT a$$b", "SELECT 2"}},
        ScriptCase{"pg_e_string", kPg, "SELECT E'a\\'; b', e'\\\\'; SELECT 'c\\'; SELECT 2;",
                   {"SELECT E'a\\'; b', e'\\\\'", "SELECT 'c\\'", "SELECT 2"}},
        ScriptCase{"pg_bracket_is_subscript", kPg, "SELECT x[; SELECT 2;", {"SELECT x[", "SELECT 2"}},
        ScriptCase{"pg_begin_atomic", kPg,
                   "CREATE OR REPLACE FUNCTION f(a int) RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT a + 1; "
                   "SELECT CASE WHEN a > 0 THEN 1 END; END; SELECT 2;",
                   {"CREATE OR REPLACE FUNCTION f(a int) RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT a + 1; "
                    "SELECT CASE WHEN a > 0 THEN 1 END; END",
                    "SELECT 2"}},
        ScriptCase{"pg_procedure_atomic", kPg,
                   "CREATE PROCEDURE p() LANGUAGE sql BEGIN ATOMIC INSERT INTO t VALUES (1); END; CALL p();",
                   {"CREATE PROCEDURE p() LANGUAGE sql BEGIN ATOMIC INSERT INTO t VALUES (1); END", "CALL p()"}},
        ScriptCase{"pg_transaction_stays", kPg, "BEGIN; SELECT 1; END;", {"BEGIN", "SELECT 1", "END"}},
        ScriptCase{"pg_trigger_is_plain", kPg,
                   "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION f(); SELECT 1;",
                   {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW EXECUTE FUNCTION f()", "SELECT 1"}},

        ScriptCase{"mysql_backslash", kMy, "INSERT INTO t VALUES ('a\\';b', \"c\\\";d\"); SELECT 2;",
                   {"INSERT INTO t VALUES ('a\\';b', \"c\\\";d\")", "SELECT 2"}},
        ScriptCase{"mysql_trigger_without_delimiter", kMy,
                   "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN IF NEW.a < 0 THEN SET NEW.a = 0; "
                   "END IF; SET NEW.b = CASE WHEN NEW.a > 1 THEN 'x' ELSE 'y' END; END; SELECT 1;",
                   {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN IF NEW.a < 0 THEN SET NEW.a = 0; "
                    "END IF; SET NEW.b = CASE WHEN NEW.a > 1 THEN 'x' ELSE 'y' END; END",
                    "SELECT 1"}},
        ScriptCase{"mysql_trigger_without_begin", kMy,
                   "CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1; SELECT 1;",
                   {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW SET NEW.a = 1", "SELECT 1"}},
        ScriptCase{"mysql_procedure_blocks", kMy,
                   "CREATE DEFINER=`root`@`localhost` PROCEDURE p() BEGIN DECLARE x INT DEFAULT 0; "
                   "lbl: LOOP LEAVE lbl; END LOOP lbl; WHILE x < 1 DO SET x = x + 1; END WHILE; "
                   "CASE x WHEN 1 THEN SELECT 1; ELSE BEGIN END; END CASE; END; CALL p();",
                   {"CREATE DEFINER=`root`@`localhost` PROCEDURE p() BEGIN DECLARE x INT DEFAULT 0; "
                    "lbl: LOOP LEAVE lbl; END LOOP lbl; WHILE x < 1 DO SET x = x + 1; END WHILE; "
                    "CASE x WHEN 1 THEN SELECT 1; ELSE BEGIN END; END CASE; END",
                    "CALL p()"}},
        ScriptCase{"mysql_event", kMy,
                   "CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO BEGIN DELETE FROM t; END; SELECT 1;",
                   {"CREATE EVENT e ON SCHEDULE EVERY 1 DAY DO BEGIN DELETE FROM t; END", "SELECT 1"}},
        ScriptCase{"mysql_delimiter_block", kMy,
                   "DELIMITER ;;\nCREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END;;\n"
                   "DELIMITER ;\nSELECT 1;",
                   {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = 1; END", "SELECT 1"}},
        ScriptCase{"mysql_delimiter_dollars", kMy,
                   "delimiter $$\nCREATE PROCEDURE p() BEGIN SELECT 1; END$$\nSELECT 2; SELECT 3$$\n"
                   "  Delimiter ;\nCALL p();",
                   {"CREATE PROCEDURE p() BEGIN SELECT 1; END", "SELECT 2; SELECT 3", "CALL p()"}},
        ScriptCase{"mysql_delimiter_ends_pending_text", kMy, "SELECT 1\nDELIMITER //\nSELECT 2//",
                   {"SELECT 1", "SELECT 2"}},
        ScriptCase{"mysql_delimiter_needs_a_token", kMy, "DELIMITER \nSELECT 1;", {"DELIMITER \r\nSELECT 1"}},
        ScriptCase{"delimiter_is_mysql_only", kCommon, "DELIMITER ;;\nSELECT 1;;",
                   {"DELIMITER", "", "SELECT 1", ""}},
        ScriptCase{"mysql_transaction_stays", kMy, "BEGIN; INSERT INTO t VALUES (1); COMMIT;",
                   {"BEGIN", "INSERT INTO t VALUES (1)", "COMMIT"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Japanese text whose CP932 second bytes look like "\", "[", "]", "`" and
// "E": each is stepped over as part of its character, in CP932 as in UTF-8.
struct EncodingCase {
  const char* name;
  SqlDialect dialect;
  const char* text;  // UTF-8
  std::vector<const char*> statements;
};
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class EncodingTable : public ::testing::TestWithParam<EncodingCase> {};

// The second run converts both the text and the expected statements to CP932, so the same cut
// points must be found whatever the byte length of each character.
TEST_P(EncodingTable, StepsOverWholeCharacters) {
  const EncodingCase& c = GetParam();
  std::vector<std::string> utf8(c.statements.begin(), c.statements.end());
  EXPECT_EQ(Statements(c.text, {c.dialect, TextEncoding::Utf8}), utf8);
  std::vector<std::string> cp932;
  for (const auto& st : utf8) cp932.push_back(Utf8ToCp932(st));
  EXPECT_EQ(Statements(Utf8ToCp932(c.text), {c.dialect, TextEncoding::Cp932}), cp932);
}

// In dollar_after_japanese_is_a_word, the first $$ follows a letter and opens nothing, while the
// later $$;$$ is a dollar quote that keeps its semicolon.
INSTANTIATE_TEST_SUITE_P(
    Japanese, EncodingTable,
    ::testing::Values(
        // ソ is 0x83 0x5C in CP932.
        EncodingCase{"backslash_trail_in_mysql", kMy, "SELECT 'ソ', 1; SELECT 2;", {"SELECT 'ソ', 1", "SELECT 2"}},
        EncodingCase{"backslash_trail_in_e_string", kPg, "SELECT E'表'; SELECT 2;", {"SELECT E'表'", "SELECT 2"}},
        // ゾ is 0x83 0x5D, ゼ 0x83 0x5B, 〜 0x81 0x60.
        EncodingCase{"bracket_trail", kCommon, "SELECT [ゾ;ゼ] FROM t; SELECT 2;",
                     {"SELECT [ゾ;ゼ] FROM t", "SELECT 2"}},
        EncodingCase{"backquote_trail", kMy, "SELECT `〜;` FROM t; SELECT 2;", {"SELECT `〜;` FROM t", "SELECT 2"}},
        // ウ is 0x83 0x45: its second byte is no E that opens E'…'.
        EncodingCase{"e_trail_is_no_e_string", kPg, "SELECT xウ'\\'; SELECT 2;", {"SELECT xウ'\\'", "SELECT 2"}},
        EncodingCase{"dollar_after_japanese_is_a_word", kPg, "SELECT 名$$; SELECT $$;$$;",
                     {"SELECT 名$$", "SELECT $$;$$"}},
        EncodingCase{"begin_after_japanese_is_no_keyword", kSQLite,
                     "CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT '表'; END; SELECT 2;",
                     {"CREATE TRIGGER tr AFTER INSERT ON a BEGIN SELECT '表'; END", "SELECT 2"}},
        EncodingCase{"quote_in_japanese_comment", kCommon, "SELECT '山田;' -- 表'ソ\n; /* ゾ' */ SELECT 2;",
                     {"SELECT '山田;'", "SELECT 2"}},
        EncodingCase{"delimiter_with_japanese", kMy,
                     "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 'ソ;'; END;;\nDELIMITER ;\nSELECT '表';",
                     {"CREATE PROCEDURE p() BEGIN SELECT 'ソ;'; END", "SELECT '表'"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every byte of a text lands in exactly one place: a removed comment, or a
// statement, terminator, DELIMITER line or dropped tail of the cleaned text.
void ExpectPartition(const std::string& text, const SqlRules& rules) {
  // Each pass runs with a list of removed ranges. The ranges must be ordered, non-empty and
  // disjoint, and the input with them cut out must equal the pass's output. The second pass works
  // on the first pass's output, as DeleteComments does.
  std::string input = text;
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<ByteRange> removed;
    const std::string out = pass == 0 ? cSQL::DeleteBlockComments(input, {}, rules, &removed)
                                      : cSQL::DeleteLineComments(input, {}, rules, &removed);
    std::string kept;
    size_t at = 0;
    for (const auto& r : removed) {
      ASSERT_LE(at, r.begin) << test::Hex(text);
      ASSERT_LT(r.begin, r.end) << test::Hex(text);
      kept += input.substr(at, r.begin - at);
      at = r.end;
    }
    ASSERT_LE(at, input.size());
    kept += input.substr(at);
    ASSERT_EQ(kept, out) << test::Hex(text);
    input = out;
  }
  size_t at = 0;
  // The pieces must tile the cleaned text: each starts where the last one ended, and a piece may
  // be empty.
  for (const auto& piece : ScanStatements(input, rules)) {
    ASSERT_EQ(piece.range.begin, at) << test::Hex(text);
    ASSERT_LE(piece.range.begin, piece.range.end) << test::Hex(text);
    at = piece.range.end;
  }
  // The last piece must end at the end of the text, so no tail goes unaccounted for.
  ASSERT_EQ(at, input.size()) << test::Hex(text);
}

TEST(cSQL, EveryByteLandsInOnePieceOnRandomScripts) {
  // A joined opening whose first byte was written before an earlier comment.
  ExpectPartition("//*/*/", {});
  // A fixed seed makes any failing text recur, and Hex prints its bytes.
  std::mt19937 rng(2026);
  const std::vector<std::string> atoms = {"'", "\"", "`", "[", "]", "$", "$a$", "E'", "\\", "/", "*", "-",
                                          "\n", "\r", ";", " ", "a", "BEGIN ", "END ", "CASE ",
                                          "CREATE TRIGGER ", "CREATE FUNCTION ", "DELIMITER ;;\n",
                                          "DELIMITER ;\n", "\x83\x5C", "\xE3\x82\xBD", "\x83"};
  for (int round = 0; round < 20000; ++round) {
    std::string t;
    // Between 0 and 19 atoms, mixing quotes, markers, body keywords, DELIMITER lines, a CP932
    // pair, a UTF-8 character and a lone lead byte.
    for (size_t k = rng() % 20; k > 0; --k) t += atoms[rng() % atoms.size()];
    for (auto dialect : {kCommon, kSQLite, kPg, kMy})
      for (auto encoding : {TextEncoding::Cp932, TextEncoding::Utf8})
        ExpectPartition(t, {dialect, encoding});
    // An ASSERT inside ExpectPartition only leaves that call, so the loop checks for a fatal
    // failure itself and stops at the first bad text.
    if (HasFatalFailure()) return;
  }
}

// The removal rules written the plain way: search the whole text again after
// each cut. The scanner must agree with it on any input.
std::string ReferenceDelete(const std::string& t, const std::string& open,
                            const std::string& close) {
  std::string w = t;
  for (;;) {
    size_t o = w.find(open);
    if (o == std::string::npos) return w;
    size_t c = w.find(close, o);
    if (c == std::string::npos) return t;
    w = w.substr(0, o) + w.substr(c + close.size());
  }
}

// A text without any semicolon gets one, so it comes back as a single statement; otherwise
// whatever follows the last semicolon is dropped. Each piece is trimmed, so "a; b;c" gives a and
// b.
std::vector<std::string> ReferenceSplit(std::string c) {
  if (c.find(';') == std::string::npos) c += ';';
  std::vector<std::string> list;
  for (size_t p; (p = c.find(';')) != std::string::npos; c.erase(0, p + 1))
    list.push_back(Trim(c.substr(0, p)));
  return list;
}

// The alphabet has comment markers, line ends, a semicolon, a letter and a blank, but no quotes or
// keywords, so every dialect must match the plain search.
TEST(cSQL, AgreesWithRepeatedSearchOnRandomTexts) {
  std::mt19937 rng(12345);
  const char alphabet[] = "/*-\n\r;a ";
  for (int round = 0; round < 20000; ++round) {
    // Lengths run from 0 to 23 bytes.
    std::string t(rng() % 24, ' ');
    // sizeof counts the terminating NUL, hence the minus one.
    for (auto& ch : t) ch = alphabet[rng() % (sizeof alphabet - 1)];
    std::string block = ReferenceDelete(t, "/*", "*/");
    std::string line = ReferenceDelete(block, "--", "\n");
    // Without quotes and the dialects' constructs every dialect splits as
    // before any of them was known.
    for (auto dialect : {kCommon, kSQLite, kPg, kMy}) {
      const SqlRules rules{dialect, TextEncoding::Cp932};
      ASSERT_EQ(cSQL::DeleteBlockComments(t, {}, rules), block) << test::Hex(t);
      ASSERT_EQ(cSQL::DeleteComments(t, {}, rules), line) << test::Hex(t);
      // Trim(line) stands for cSQL's trimmed output, and splitting it must match ReferenceSplit
      // exactly.
      ASSERT_EQ(SplitStatements(Trim(line), rules), ReferenceSplit(Trim(line))) << test::Hex(t);
    }
  }
}

// A mebibyte of text ends in one comment. The callback must run between 8 and 32 times, so it
// fires every so many bytes rather than once per byte, and the comment is still removed.
TEST(cSQL, ProgressIsReportedAtIntervalsNotPerByte) {
  std::string big(1 << 20, 'a');
  big += "/* x */";
  int calls = 0;
  std::string out = cSQL::DeleteBlockComments(big, [&] { ++calls; });
  EXPECT_EQ(out.size(), size_t{1} << 20);
  EXPECT_GE(calls, 8);
  EXPECT_LE(calls, 32);
}

// A lone CR, a lone LF and CR LF each become CR LF, a last line without an end gets one, and empty
// text stays empty.
TEST(cSQL, EditorLinesEndEveryLineWithCrLf) {
  EXPECT_EQ(EditorLinesText(""), "");
  EXPECT_EQ(EditorLinesText("a"), "a\r\n");
  EXPECT_EQ(EditorLinesText("a\nb\r\nc\rd\n"), "a\r\nb\r\nc\r\nd\r\n");
  EXPECT_EQ(EditorLinesText("\n\n"), "\r\n\r\n");
  // A final line comment is closed by the added line break.
  EXPECT_EQ(Classified(EditorLinesText("SELECT 1 -- end")), std::vector<std::string>{"Q SELECT 1"});
}

// The run's path (CleanEditorText, StatementRanges) cleans and splits every
// text as the copying one does, byte for byte, in every dialect: line ends of
// each form, comments of both kinds (closed, left open, inside literals, "/*"
// inside "--"), literals left open, bodies, DELIMITER lines, blanks at both
// ends.
TEST(cSQL, TheRunsPathCleansAndSplitsAsTheCopyingOne) {
  const std::vector<std::string> texts = {
      "",
      "  \r\n ",
      "SELECT 1",
      "SELECT 1;\r\nSELECT 2;\r\n",
      "a\nb\r\nc\rd\n",
      "\n\n\r\r\n;",
      " INSERT INTO t VALUES ('a;b -- c', \"/* d */\"); -- note\n/* x */ SELECT 2; ",
      "SELECT 1; -- never closed",
      "SELECT 1; /* never closed",
      "SELECT 1 -- /* x\n*/ ; SELECT 2;",
      "a/ /*x*/* b */ c;",
      "SELECT 'open;\nSELECT 2;",
      "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1); END;\rSELECT 3;",
      "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql;\nSELECT 4;",
      "DELIMITER ;;\nCREATE PROCEDURE p() BEGIN SELECT 'x;y'; END;;\nDELIMITER ;\nSELECT 5;",
      "SELECT [a;b], `c;d` FROM t; SELECT '山田; 表示 -- 1', 'a /* b */ c; it''s'; -- row 1\n",
  };
  for (const auto dialect : {SqlDialect::Common, SqlDialect::SQLite, SqlDialect::PostgreSql, SqlDialect::MySql}) {
    // Only the dialect is given, so the rules' default encoding is used.
    const SqlRules rules{dialect};
    for (const std::string& text : texts) {
      // A failure names the dialect by number and shows the text as googletest prints it.
      SCOPED_TRACE(testing::Message() << static_cast<int>(dialect) << " " << testing::PrintToString(text));
      const std::string cleaned = cSQL(EditorLinesText(text), rules).GetSql();
      EXPECT_EQ(CleanEditorText(text, rules), cleaned);
      std::vector<std::string> ranged;
      // StatementRanges gives offsets into the cleaned text; the bytes they cover must equal the
      // trimmed statements of SplitStatements.
      for (const ByteRange& r : StatementRanges(cleaned, rules))
        ranged.push_back(cleaned.substr(r.begin, r.end - r.begin));
      EXPECT_EQ(ranged, SplitStatements(cleaned, rules));
      EXPECT_EQ(EditorLinesTextInPlace(text), EditorLinesText(text));
    }
  }
}

// Taking the text, the run's path makes no copy of one that needs none: its
// lines end in CR LF and it holds no comment.
TEST(cSQL, TheRunsPathKeepsATextThatNeedsNoChangeWhereItIs) {
  // The text already ends its lines in CR LF and its dashes lie inside a literal, so cleaning only
  // trims the final CR LF.
  std::string text = "SELECT '-- not a comment';\r\nSELECT 2;\r\n";
  text.reserve(4096);  // beyond the short-string room
  const char* where = text.data();
  // The string is moved in; equal data pointers show that the same buffer came back, trimmed but
  // not copied.
  const std::string cleaned = CleanEditorText(std::move(text));
  EXPECT_EQ(cleaned, "SELECT '-- not a comment';\r\nSELECT 2;");
  EXPECT_EQ(cleaned.data(), where);

  // Line ends are widened where the text lies when its room allows.
  std::string lf = "SELECT 1;\nSELECT 2;";
  lf.reserve(4096);
  const char* at = lf.data();
  // Three bytes are added, a CR before the inner LF and a CR LF after the last line. They fit in
  // the reserved room, so the buffer stays where it was.
  const std::string widened = EditorLinesTextInPlace(std::move(lf));
  EXPECT_EQ(widened, "SELECT 1;\r\nSELECT 2;\r\n");
  EXPECT_EQ(widened.data(), at);

  // A script read with room for its line ends keeps it: lines of 16 bytes
  // or more are widened where the bytes were read.
  test::TempDir dir;
  std::string script;
  // Each line is at least 26 bytes long, ending in a lone LF.
  for (int i = 0; i < 2000; ++i) script += "INSERT INTO t VALUES (" + std::to_string(i) + ");\n";
  test::WriteFile(dir.File("s.sql"), script);
  std::string read;
  ASSERT_TRUE(cFileIO::ReadText(dir.File("s.sql"), read, true));
  // The read must give the file's bytes unchanged before any widening.
  EXPECT_EQ(read, script);
  const char* readAt = read.data();
  const std::string lines = EditorLinesTextInPlace(std::move(read));
  EXPECT_EQ(lines, EditorLinesText(script));
  // Equal pointers show the 2000 line ends were widened inside the buffer that ReadText filled.
  EXPECT_EQ(lines.data(), readAt);
}

}  // namespace

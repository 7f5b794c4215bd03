// Whole scripts in the style of the public sample databases, run through
// tolvane-cli and through the engine's own client from the same file: both
// must leave the same tables, rows, functions, triggers and views, compared
// through the engine's own tools.
#include <unistd.h>

#include <cstdlib>

#include "support/Backends.h"

using namespace tolvane;
using test::RunProgram;

namespace {

// Each test runs this executable on a script file and compares the result with the engine's own
// client run on the same text.
const std::string kCli = TOLVANE_CLI_PATH;

// The search resumes after the inserted text, so a to that contains from is not scanned again;
// Replace("a\r\n\r\n", "\r\n", "\n") gives "a\n\n".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// F5 ends every line of the editor's text with CR LF, so the definitions the
// server keeps have them where the client's have LF.
std::string Lf(const std::string& text) { return Replace(text, "\r\n", "\n"); }

// Values with ";", "--" and "/*" inside quotes, doubled quotes and Japanese
// text, shared by the three scripts.
const char* const kSqliteScript = R"SQL(/*******************************************************************************
   Sample database -- "version 1.0"; it's made for the tests
   Script: sample_sqlite.sql (the /* and -- above are inside this comment)
********************************************************************************/

-- Tables; the names quoted each way the engine takes
CREATE TABLE [Artist]
(
    [ArtistId] INTEGER  NOT NULL,
    [Name] NVARCHAR(120),
    CONSTRAINT [PK_Artist] PRIMARY KEY  ([ArtistId])
);
CREATE TABLE "Album" ("AlbumId" INTEGER PRIMARY KEY, "Title" TEXT NOT NULL,
    "ArtistId" INTEGER REFERENCES [Artist]([ArtistId]));
CREATE TABLE `Track` (TrackId INTEGER PRIMARY KEY, Name TEXT, Composer TEXT, AlbumId INTEGER);
CREATE TABLE audit_log (id INTEGER PRIMARY KEY AUTOINCREMENT, note TEXT,
    origin TEXT DEFAULT 'script; -- not a comment');

-- A trigger whose body holds statements, a CASE and quoted markers
CREATE TRIGGER album_audit AFTER INSERT ON "Album"
BEGIN
    INSERT INTO audit_log (note) VALUES ('album; ' || NEW."Title");
    UPDATE audit_log SET note = note || CASE WHEN NEW."AlbumId" > 1 THEN ' -- many' ELSE ' /* first */' END
     WHERE id = (SELECT max(id) FROM audit_log);
END;

CREATE TRIGGER IF NOT EXISTS track_name_check BEFORE INSERT ON `Track`
WHEN NEW.Name = ''
BEGIN
    SELECT RAISE(ABORT, 'empty name; refused');
END;

BEGIN TRANSACTION;
INSERT INTO [Artist] ([ArtistId], [Name]) VALUES (1, 'AC/DC');
INSERT INTO [Artist] ([ArtistId], [Name]) VALUES (2, 'Sully Erna; Tony Rombola');
INSERT INTO [Artist] ([ArtistId], [Name]) VALUES (3, 'It''s /* not */ a comment');
INSERT INTO [Artist] ([ArtistId], [Name]) VALUES (4, '山田太郎; 表示 -- ソフト');
INSERT INTO "Album" VALUES (1, 'For Those About To Rock; We Salute You', 1);
INSERT INTO "Album" VALUES (2, 'Quanta Gente Veio ver--Bonus De Carnaval', 2);
INSERT INTO "Album" VALUES (3, '能力'';表', 4);
COMMIT;

INSERT INTO `Track` (Name, Composer, AlbumId) VALUES
    ('Balls to the Wall', 'U. Dirkscneider; W. Hoffmann', 1),
    ('Put The Finger On You', 'Angus Young, Malcolm Young, Brian Johnson', 1),
    ('表計算 -- 第1版', '作曲者 /* 不明 */', 3);

CREATE VIEW "v_album" AS
    SELECT a."Title" || ' ・ ' || r.[Name] AS label, ';' AS sep
      FROM "Album" a JOIN [Artist] r ON r.[ArtistId] = a."ArtistId";
)SQL";

// This script has dollar-quoted bodies under three tags, one holding $$ inside $body$, BEGIN
// ATOMIC bodies with inner semicolons, an E'' string with backslash escapes, and array literals.
// All of these hold semicolons or comment markers that do not end a statement, so the schemas
// match only if each statement reaches the server whole.
const char* const kPgScript = R"SQL(--
-- Sample database for PostgreSQL -- in the style of pagila; it's "ours"
--

CREATE TABLE artist (artist_id integer PRIMARY KEY, name character varying(120));
CREATE TABLE album (album_id integer PRIMARY KEY, title text NOT NULL,
    artist_id integer REFERENCES artist (artist_id), last_update text DEFAULT 'never; --');
CREATE TABLE track (track_id serial PRIMARY KEY, name text, composer text, album_id integer,
    tags text[]);
CREATE TABLE audit_log (id serial PRIMARY KEY, note text);

CREATE FUNCTION last_updated() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
    NEW.last_update = 'updated; /* by the trigger */';
    RETURN NEW;
END $$;

CREATE FUNCTION _group_concat(text, text) RETURNS text
    LANGUAGE sql IMMUTABLE
    AS $_$
SELECT CASE
  WHEN $2 IS NULL THEN $1
  WHEN $1 IS NULL THEN $2
  ELSE $1 || '; ' || $2
END
$_$;

CREATE AGGREGATE group_concat(text) (SFUNC = _group_concat, STYPE = text);

CREATE FUNCTION audit_album() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
    msg text := 'album -- ';
BEGIN
    INSERT INTO audit_log (note) VALUES (msg || NEW.title || $$; it's$$);
    RETURN NEW;
END;
$body$;

CREATE FUNCTION add_one(a integer) RETURNS integer
    LANGUAGE sql
    BEGIN ATOMIC
        SELECT a + 1;
    END;

CREATE PROCEDURE add_artist(id integer, label text)
    LANGUAGE sql
    BEGIN ATOMIC
        INSERT INTO artist VALUES (id, label || ';');
        INSERT INTO audit_log (note) VALUES (CASE WHEN id > 10 THEN 'big' ELSE 'small' END);
    END;

CREATE FUNCTION quoted_body() RETURNS text LANGUAGE sql AS 'SELECT ''x; -- y''::text';

CREATE TRIGGER last_updated BEFORE UPDATE ON album FOR EACH ROW EXECUTE FUNCTION last_updated();
CREATE TRIGGER audit_album AFTER INSERT ON album FOR EACH ROW EXECUTE FUNCTION audit_album();

COMMENT ON TABLE artist IS 'The artists; -- all of them';

BEGIN;
INSERT INTO artist VALUES (1, 'AC/DC'), (2, 'Sully Erna; Tony Rombola'), (3, E'Back\\slash \'quoted\'; ok');
INSERT INTO artist VALUES (4, '山田太郎; 表示 -- ソフト');
INSERT INTO album (album_id, title, artist_id) VALUES (1, 'Quanta Gente Veio ver--Bonus De Carnaval', 2);
INSERT INTO album (album_id, title, artist_id) VALUES (2, '能力'';表 /* x */', 4);
COMMIT;
UPDATE album SET title = title || '!' WHERE album_id = 1;
CALL add_artist(11, 'Procedure; made');
INSERT INTO track (name, composer, album_id, tags) VALUES
    ('Balls to the Wall', 'U. Dirkscneider; W. Hoffmann', 1, ARRAY['metal', 'a;b']),
    ('表計算', $$作曲者 -- 'の' /* 名 */$$, 2, '{"x;y"}');
INSERT INTO audit_log (note) SELECT group_concat(name) FROM artist;
INSERT INTO audit_log (note) SELECT add_one(41)::text || quoted_body();

CREATE VIEW v_album AS
    SELECT a.title || ' ・ ' || r.name AS label, t.tags[1] AS first_tag
      FROM album a JOIN artist r USING (artist_id) LEFT JOIN track t USING (album_id);
)SQL";

// @P@ becomes a per-run prefix, so both copies share one database. The DELIMITER lines are client
// commands, not SQL, and they switch the statement end to ;; and then // and back; tolvane-cli has
// to honour them as the mariadb client does.
const char* const kMariaScript = R"SQL(/*
 Sample database for MySQL/MariaDB -- in the style of the Chinook and sakila scripts; it's ours
*/

CREATE TABLE `@P@Artist` (
    `ArtistId` INT NOT NULL,
    `Name` VARCHAR(120),
    CONSTRAINT `PK_@P@Artist` PRIMARY KEY (`ArtistId`)
) CHARACTER SET utf8mb4;
CREATE TABLE `@P@Album` (`AlbumId` INT NOT NULL PRIMARY KEY, `Title` VARCHAR(160) NOT NULL,
    `ArtistId` INT, `last_update` VARCHAR(60) DEFAULT 'never; --') CHARACTER SET utf8mb4;
CREATE TABLE `@P@audit` (`id` INT AUTO_INCREMENT PRIMARY KEY, `note` VARCHAR(200)) CHARACTER SET utf8mb4;

--
-- Triggers in DELIMITER blocks, as the dump tools write them
--
DELIMITER ;;
CREATE TRIGGER `@P@ins_album` AFTER INSERT ON `@P@Album` FOR EACH ROW BEGIN
    INSERT INTO `@P@audit` (`note`) VALUES (CONCAT('album; ', NEW.`Title`, ' -- done'));
    IF NEW.`AlbumId` > 1 THEN
        INSERT INTO `@P@audit` (`note`) VALUES ('/* many */');
    END IF;
END;;
CREATE TRIGGER `@P@upd_album` BEFORE UPDATE ON `@P@Album` FOR EACH ROW BEGIN
    SET NEW.`last_update` = CASE WHEN NEW.`Title` LIKE '%!' THEN 'shouted; yes' ELSE 'quiet' END;
END;;
DELIMITER ;

DELIMITER //
CREATE PROCEDURE `@P@album_count`(IN p_artist INT, OUT p_count INT)
READS SQL DATA
BEGIN
    DECLARE n INT DEFAULT 0;
    SELECT COUNT(*) INTO n FROM `@P@Album` WHERE `ArtistId` = p_artist;
    SET p_count = n;
END //
CREATE FUNCTION `@P@label`(t VARCHAR(200)) RETURNS VARCHAR(220) CHARSET utf8mb4 DETERMINISTIC
BEGIN
    DECLARE r VARCHAR(220);
    IF t IS NULL THEN SET r = '-;-'; ELSE SET r = CONCAT('[', t, ']'); END IF;
    RETURN r;
END //
DELIMITER ;

INSERT INTO `@P@Artist` (`ArtistId`, `Name`) VALUES (1, 'AC/DC'), (2, 'Sully Erna; Tony Rombola');
INSERT INTO `@P@Artist` VALUES (3, 'Back\\slash \'quoted\'; ok'), (4, "double \"quoted\"; -- ok");
INSERT INTO `@P@Artist` VALUES (5, '山田太郎; 表示 -- ソフト');
INSERT INTO `@P@Album` (`AlbumId`, `Title`, `ArtistId`) VALUES (1, 'Quanta Gente Veio ver--Bonus De Carnaval', 2);
INSERT INTO `@P@Album` (`AlbumId`, `Title`, `ArtistId`) VALUES (2, '能力'';表 /* x */', 5);
UPDATE `@P@Album` SET `Title` = CONCAT(`Title`, '!') WHERE `AlbumId` = 2;
INSERT INTO `@P@audit` (`note`) VALUES (`@P@label`('x; y'));

CREATE VIEW `@P@v_album` AS
    SELECT CONCAT(a.`Title`, ' ・ ', r.`Name`) AS label, ';' AS sep
      FROM `@P@Album` a JOIN `@P@Artist` r ON r.`ArtistId` = a.`ArtistId`;
)SQL";

// Each test runs a script natively and through RunTolvane, then compares the engine's own dumps of
// both results.
class CliScripts : public test::HomeTest {
 protected:
  // Runs the script through tolvane-cli (the file in Shift-JIS, as the
  // editor reads it) and expects every statement to succeed.
  void RunTolvane(const std::string& descriptor, const std::string& utf8Script) {
    const std::string file = home.File("tolvane.sql");
    test::WriteFile(file, test::S(utf8Script));
    // The password from the environment, so that nothing warns.
    ::setenv("TOLVANE_PASSWORD", "tolvane-pw", 1);
    // A descriptor holding ,tolvane-pw, has it replaced by ,, so the password must come from
    // TOLVANE_PASSWORD; the SQLite descriptor has no such field and passes unchanged. The variable
    // is removed straight after, so no later run inherits it.
    auto r = RunProgram(kCli, {"run", "--descriptor", Replace(descriptor, ",tolvane-pw,", ",,"), file});
    ::unsetenv("TOLVANE_PASSWORD");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // An empty standard error means no statement warned or failed, not only that the run ended
    // with 0.
    EXPECT_EQ(r.err, "");
  }
};

TEST_F(CliScripts, SqliteScriptLeavesWhatTheSqliteShellLeaves) {
  const std::string native = home.File("native.db"), ours = home.File("ours.db");
  const std::string file = home.File("native.sql");
  test::WriteFile(file, kSqliteScript);
  // -bail stops the shell at the first error, so exit 0 means every statement ran.
  auto r = RunProgram("sqlite3", {"-bail", native, ".read " + file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.err, "");
  RunTolvane("{SQLite3 ODBC Driver}," + ours + ",,,", kSqliteScript);
  // .dump writes schema and rows as SQL text, so equal contents give equal dumps.
  auto a = RunProgram("sqlite3", {native, ".dump"});
  auto b = RunProgram("sqlite3", {ours, ".dump"});
  // These checks keep two empty dumps from comparing equal: the native side must hold the trigger
  // and an artist value with a semicolon.
  EXPECT_NE(a.out.find("CREATE TRIGGER album_audit"), std::string::npos) << a.out;
  EXPECT_NE(a.out.find("Sully Erna; Tony Rombola"), std::string::npos) << a.out;
  // Only our dump goes through Lf; the native one already has LF.
  EXPECT_EQ(Lf(b.out), a.out);
}

TEST_F(CliScripts, PostgresqlScriptLeavesWhatPsqlLeaves) {
  // An empty descriptor at index 1 of AllBackends skips the test, reporting its skipReason.
  const auto pg = test::AllBackends(home.path())[1];
  if (pg.descriptor.empty()) GTEST_SKIP() << pg.skipReason;
  const std::string port = std::getenv("TOLVANE_TEST_PG_PORT");
  // The process id keeps concurrent runs on one server apart: pid 4242 gives tv_native_4242 and
  // tv_ours_4242.
  const std::string pid = std::to_string(::getpid());
  const std::string nativeSchema = "tv_native_" + pid, ourSchema = "tv_ours_" + pid;
  ::setenv("PGPASSWORD", "tolvane-pw", 1);
  // -X skips the user's psqlrc and -q keeps psql quiet, so a clean run leaves standard error
  // empty.
  const std::vector<std::string> connect = {"-X", "-q", "-h", "127.0.0.1", "-p", port, "-U", "tolvane",
                                            "-d", "tolvane_test"};
  auto psql = [&](std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), connect.begin(), connect.end());
    return RunProgram("psql", args, input);
  };
  // Both schemas are dropped before creation, which clears what was left behind by a run that an
  // assertion stopped before the final DROP.
  psql({"-c", "DROP SCHEMA IF EXISTS " + nativeSchema + " CASCADE; DROP SCHEMA IF EXISTS " + ourSchema +
                  " CASCADE; CREATE SCHEMA " + nativeSchema + "; CREATE SCHEMA " + ourSchema});
  // The search_path line puts every unqualified name into the given schema; the rest of the text
  // is the same for both runs.
  auto script = [&](const std::string& schema) {
    return "SET search_path TO " + schema + ";\n" + kPgScript;
  };
  const std::string file = home.File("native.sql");
  test::WriteFile(file, script(nativeSchema));
  // ON_ERROR_STOP=1 makes psql exit non-zero at the first failing statement, instead of going on
  // and exiting 0.
  auto r = psql({"-v", "ON_ERROR_STOP=1", "-f", file});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.err, "");
  RunTolvane(pg.descriptor, script(ourSchema));

  // Dumps one schema without ownership, drops the lines that differ per dump and renames the
  // schema to @S@, so tv_native_4242 and tv_ours_4242 compare as text.
  auto dump = [&](const std::string& schema) {
    auto d = RunProgram("pg_dump", {"-h", "127.0.0.1", "-p", port, "-U", "tolvane", "-d", "tolvane_test",
                                 "--no-owner", "-n", schema});
    EXPECT_EQ(d.exitCode, 0) << d.err;
    // Each dump has a random key of its own on its \\restrict lines.
    std::string text;
    for (size_t at = 0, lf; (lf = d.out.find('\n', at)) != std::string::npos; at = lf + 1)
      if (d.out.compare(at, 9, "\\restrict") != 0 && d.out.compare(at, 11, "\\unrestrict") != 0)
        text += d.out.substr(at, lf + 1 - at);
    return Lf(Replace(text, schema, "@S@"));
  };
  const std::string a = dump(nativeSchema), b = dump(ourSchema);
  // The native dump must hold a BEGIN ATOMIC body and the semicolon artist value, so two empty
  // schemas cannot pass.
  EXPECT_NE(a.find("BEGIN ATOMIC"), std::string::npos) << a;
  EXPECT_NE(a.find("Sully Erna; Tony Rombola"), std::string::npos) << a;
  EXPECT_EQ(b, a);
  // This is reached only when no assertion stopped the test; otherwise the DROP at the start of
  // the next run clears the schemas.
  psql({"-c", "DROP SCHEMA " + nativeSchema + " CASCADE; DROP SCHEMA " + ourSchema + " CASCADE"});
}

TEST_F(CliScripts, MariadbScriptLeavesWhatTheMariadbClientLeaves) {
  // An empty descriptor at index 2 of AllBackends skips the test the same way.
  const auto maria = test::AllBackends(home.path())[2];
  if (maria.descriptor.empty()) GTEST_SKIP() << maria.skipReason;
  const std::string port = std::getenv("TOLVANE_TEST_MARIA_PORT");
  const std::string pid = std::to_string(::getpid());
  // Both runs share the database tolvane_test and are told apart by prefix: pid 4242 gives
  // tvn4242_ and tvo4242_.
  const std::string nativePrefix = "tvn" + pid + "_", ourPrefix = "tvo" + pid + "_";
  // --no-defaults ignores option files, the password is attached to -p as the client takes it, and
  // utf8mb4 carries the Japanese text unchanged.
  const std::vector<std::string> connect = {"--no-defaults", "-h", "127.0.0.1", "-P", port, "-u", "tolvane",
                                            "-ptolvane-pw", "--default-character-set=utf8mb4"};
  auto client = [&](const std::string& program, std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), connect.begin(), connect.end());
    return RunProgram(program, args, input);
  };
  // Everything a prefix made, dropped.
  auto clean = [&](const std::string& prefix) {
    // -N drops the column header, so the output is only the generated DROP statements, one per
    // line, for the tables, views and routines whose names begin with the prefix.
    auto list = client("mariadb", {"-N", "-e",
                                   "SELECT CONCAT('DROP ', IF(table_type = 'VIEW', 'VIEW', 'TABLE'), ' `', "
                                   "table_name, '`;') FROM information_schema.tables WHERE table_schema = "
                                   "'tolvane_test' AND table_name LIKE '" + prefix + "%' UNION ALL "
                                   "SELECT CONCAT('DROP ', routine_type, ' `', routine_name, '`;') FROM "
                                   "information_schema.routines WHERE routine_schema = 'tolvane_test' AND "
                                   "routine_name LIKE '" + prefix + "%'", "tolvane_test"});
    // Foreign-key checks are off, so the order of the drops does not matter; triggers go with
    // their tables, and nothing runs when nothing matched.
    if (!list.out.empty()) client("mariadb", {"tolvane_test"}, "SET FOREIGN_KEY_CHECKS = 0;\n" + list.out);
  };
  // Cleaning first clears what an earlier run left behind.
  clean(nativePrefix);
  clean(ourPrefix);
  const std::string nativeScript = Replace(kMariaScript, "@P@", nativePrefix);
  auto r = client("mariadb", {"tolvane_test"}, nativeScript);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(r.err, "");
  RunTolvane(maria.descriptor, Replace(kMariaScript, "@P@", ourPrefix));

  // Builds one comparable text per prefix: the dump of its tables and views with their triggers,
  // then its routines from information_schema, which a table dump does not carry.
  auto snapshot = [&](const std::string& prefix) {
    auto tables = client("mariadb", {"-N", "-e",
                                     "SELECT table_name FROM information_schema.tables WHERE table_schema = "
                                     "'tolvane_test' AND table_name LIKE '" + prefix + "%' ORDER BY 1",
                                     "tolvane_test"});
    // --skip-comments and --skip-dump-date leave out lines that would differ between the two
    // dumps.
    std::vector<std::string> args = {"--skip-comments", "--skip-dump-date", "--triggers", "tolvane_test"};
    // Each name in the -N listing becomes an argument after the database, so only that prefix's
    // objects are dumped.
    for (size_t at = 0, lf; (lf = tables.out.find('\n', at)) != std::string::npos; at = lf + 1)
      args.push_back(tables.out.substr(at, lf - at));
    auto dump = client("mariadb-dump", args);
    EXPECT_EQ(dump.exitCode, 0) << dump.err;
    // CR is stripped from each routine body, and ordering by name gives both prefixes the same
    // order.
    auto routines = client("mariadb", {"-N", "-e",
                                       "SELECT routine_type, routine_name, REPLACE(routine_definition, CHAR(13), '') FROM "
                                       "information_schema.routines WHERE routine_schema = 'tolvane_test' "
                                       "AND routine_name LIKE '" + prefix + "%' ORDER BY 2",
                                       "tolvane_test"});
    // The prefix becomes @P@ again, as in the script, and CR LF becomes LF.
    return Lf(Replace(dump.out + routines.out, prefix, "@P@"));
  };
  const std::string a = snapshot(nativePrefix), b = snapshot(ourPrefix);
  // The native side must hold the trigger, the procedure and the semicolon artist value, so two
  // empty snapshots cannot pass.
  EXPECT_NE(a.find("ins_album"), std::string::npos) << a;
  EXPECT_NE(a.find("album_count"), std::string::npos) << a;
  EXPECT_NE(a.find("Sully Erna; Tony Rombola"), std::string::npos) << a;
  EXPECT_EQ(b, a);
  // The objects are cleaned again at the end; if an assertion stopped the test, the next run's
  // cleaning does it.
  clean(nativePrefix);
  clean(ourPrefix);
}

}  // namespace

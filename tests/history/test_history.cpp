/*
 * Tests for the SQL history: an in-memory list of numbered statements, each with a connection
 * descriptor, and a current entry that Prev and Next move. It is saved to and loaded from one file
 * of "statement@descriptor;" records in Shift-JIS, and records the plain form cannot carry are
 * escaped behind 0x01. Saving trims to the limit and merges with what the file holds by then.
 * Loading appends without trimming and accepts EUC-JP. The file is written 0600; a file that
 * others can write, that cannot be read, or that is a dangling link fails the call and leaves a
 * message in shown.
 */
#include <sys/stat.h>
#include <unistd.h>

#include "history/cAdoSqlHistorys.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cText.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

class History : public test::HomeTest {
 protected:
  std::string Path() const { return home.File("SQLHistory.Dat"); }
};

TEST_F(History, NumbersCurrentAndStepping) {
  // On an empty history both steps return false and the current statement is "".
  cAdoSqlHistorys h(30);
  EXPECT_FALSE(h.Prev());
  EXPECT_FALSE(h.Next());
  EXPECT_EQ(h.GetCurrentSql(), "");
  h.Add("A", "p,s,u,pw,");
  h.Add("B", "p,s,u,pw,");
  h.Add("C", "p,s,u,pw,");
  EXPECT_EQ(h.At(0).no, 0);
  EXPECT_EQ(h.At(2).no, 2);
  EXPECT_EQ(h.GetCurrentSql(), "C");
  struct {
    bool prev;
    const char* sql;
  } steps[] = {{true, "B"}, {true, "A"}, {true, "A"}, {false, "B"}, {false, "C"}, {false, "C"}};
  for (const auto& s : steps) {
    EXPECT_TRUE(s.prev ? h.Prev() : h.Next());
    EXPECT_EQ(h.GetCurrentSql(), s.sql);
  }
}

TEST_F(History, SaveKeepsTheNewestLimitRecords) {
  cAdoSqlHistorys h(30);
  // With 45 statements and a limit of 30, saving keeps the newest 30: 45 - 30 + 1 = 16, so SELECT
  // 16 to 45, renumbered 0 to 29.
  for (int i = 1; i <= 45; ++i) h.Add("SELECT " + std::to_string(i), "p,s,u,pw,");
  ASSERT_TRUE(h.SaveToFile(Path()));
  cAdoSqlHistorys loaded(30);
  ASSERT_TRUE(loaded.LoadFromFile(Path()));
  ASSERT_EQ(loaded.GetCount(), 30);
  EXPECT_EQ(loaded.At(0).sql, "SELECT 16");
  EXPECT_EQ(loaded.At(0).no, 0);
  EXPECT_EQ(loaded.At(29).sql, "SELECT 45");
  EXPECT_EQ(loaded.At(29).no, 29);
  EXPECT_EQ(loaded.GetCurrentSql(), "SELECT 45");
  struct stat st {};
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the history holds passwords";
}

TEST_F(History, TheLimitComesFromTheSettings) {
  SetHistoryNum(20);
  // Built without a limit, the history takes the HistoryNum setting.
  cAdoSqlHistorys h;
  EXPECT_EQ(h.GetLimit(), 20);
}

TEST_F(History, FileFormat) {
  cAdoSqlHistorys h(30);
  h.Add("SELECT *\r\nFROM " + S("社員"), "SQLOLEDB,srv@db,sa,pw,   ");
  h.Add("DELETE FROM t", "{SQLite3 ODBC Driver},a.db,,,");
  // The statement is stored in Shift-JIS with its CR LF as is, and the descriptor loses its
  // trailing spaces.
  EXPECT_EQ(h.FileText(), "SELECT *\r\nFROM " + test::Sjis("社員") + "@SQLOLEDB,srv@db,sa,pw,;"
                          "DELETE FROM t@{SQLite3 ODBC Driver},a.db,,,;");
}

// A statement the plain record cannot carry (characters Shift-JIS cannot
// hold, or a ";" inside a literal) is written escaped behind 0x01 and comes
// back whole; the plain records around it keep their bytes.
TEST_F(History, StatementsShiftJisCannotHoldOrWithSemicolonsSurviveTheFile) {
  cAdoSqlHistorys h(30);
  const std::string statements[] = {
      "SELECT '山田'",
      "INSERT INTO c VALUES ('Luís Gonçalves', '𠮷野家 😀')",
      "INSERT INTO a VALUES ('Sully Erna; Tony Rombola')",
      "SELECT '¥100 〜 50% @x'",
      "SELECT 1",
  };
  for (const auto& sql : statements) h.Add(sql, "p,srv@db,u,pw,");
  // Only statements that need it are escaped. Inside an escaped record, characters outside
  // Shift-JIS become percent-encoded UTF-8, and ";", "%" and "@" become %3B, %25 and %40, while
  // characters Shift-JIS holds (野家) keep their Shift-JIS bytes. 山田 and SELECT 1 stay plain.
  EXPECT_EQ(h.FileText(),
            "SELECT '" + test::Sjis("山田") + "'@p,srv@db,u,pw,;"
            "\x01INSERT INTO c VALUES ('Lu%C3%ADs Gon%C3%A7alves', '%F0%A0%AE%B7" + test::Sjis("野家") +
                " %F0%9F%98%80')@p,srv@db,u,pw,;"
                "\x01INSERT INTO a VALUES ('Sully Erna%3B Tony Rombola')@p,srv@db,u,pw,;"
                "\x01SELECT '%C2%A5100 %E3%80%9C 50%25 %40x'@p,srv@db,u,pw,;"
                "SELECT 1@p,srv@db,u,pw,;");
  ASSERT_TRUE(h.SaveToFile(Path()));
  cAdoSqlHistorys loaded(30);
  ASSERT_TRUE(loaded.LoadFromFile(Path()));
  ASSERT_EQ(loaded.GetCount(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(loaded.At(i).sql, statements[i]) << i;
    // The "@" in the data source does not shift where statement and descriptor split.
    EXPECT_EQ(loaded.At(i).descriptor.dataSource, "srv@db") << i;
  }
  // Saving what was loaded writes the same bytes again.
  const std::string once = test::ReadFile(Path());
  ASSERT_TRUE(loaded.SaveToFile(Path()));
  EXPECT_EQ(test::ReadFile(Path()), once);
}

TEST_F(History, EmptyHistorySavesAnEmptyFileAndLoadsBackEmpty) {
  cAdoSqlHistorys h(30);
  ASSERT_TRUE(h.SaveToFile(Path()));
  EXPECT_EQ(test::ReadFile(Path()), "");
  cAdoSqlHistorys loaded(30);
  EXPECT_TRUE(loaded.LoadFromFile(Path()));
  EXPECT_EQ(loaded.GetCount(), 0);
  EXPECT_TRUE(shown.messages.empty());
}

TEST_F(History, AMissingFileIsAnEmptyHistoryAndADanglingLinkIsReported) {
  cAdoSqlHistorys h(30);
  // Neither a missing file nor a missing folder is an error, and neither is reported.
  EXPECT_TRUE(h.LoadFromFile(Path()));
  EXPECT_TRUE(h.LoadFromFile(home.File("no/such/folder/SQLHistory.Dat")));
  EXPECT_EQ(h.GetCount(), 0);
  EXPECT_TRUE(shown.messages.empty());
  // A name that is there but leads nowhere is not a history not written yet.
  ASSERT_EQ(::symlink(home.File("gone").c_str(), Path().c_str()), 0);
  EXPECT_FALSE(h.LoadFromFile(Path()));
  EXPECT_EQ(shown.messages.size(), 1u);
}

TEST_F(History, LoadingAppendsAndReadsEucJp) {
  // Stored in EUC-JP. The trailing "tail" has no "@" and no ";", so it yields no record: two
  // records are loaded after FIRST, numbered on from 1.
  const std::string sjis = "SELECT '" + test::Sjis("日本語") + "'@p,s,u,pw,;UPDATE t SET a=1@p,s,u,pw,;tail";
  test::WriteFile(Path(), cText::SjisToEuc(sjis));
  cAdoSqlHistorys h(30);
  h.Add("FIRST", "p,s,u,pw,");
  ASSERT_TRUE(h.LoadFromFile(Path()));
  ASSERT_EQ(h.GetCount(), 3);
  EXPECT_EQ(h.At(1).sql, "SELECT '" + S("日本語") + "'");
  EXPECT_EQ(h.At(1).no, 1);
  EXPECT_EQ(h.At(2).sql, "UPDATE t SET a=1");
  EXPECT_EQ(h.At(2).descriptor, (Descriptor{"p", "s", "u", "pw", ""}));
  EXPECT_EQ(h.GetCurrentSql(), "UPDATE t SET a=1");
}

TEST_F(History, AtSignsInStatementsSurviveTheFile) {
  cAdoSqlHistorys h(30);
  h.Add("SELECT @@VERSION, @x", "SQLOLEDB,srv@db,sa,,");
  h.Add("SELECT a@", "p,s,u,pw,");
  ASSERT_TRUE(h.SaveToFile(Path()));
  cAdoSqlHistorys loaded(30);
  ASSERT_TRUE(loaded.LoadFromFile(Path()));
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_EQ(loaded.At(0).sql, "SELECT @@VERSION, @x");
  EXPECT_EQ(loaded.At(0).descriptor.dataSource, "srv@db");
  EXPECT_EQ(loaded.At(1).sql, "SELECT a@");
}

// Here the pieces "Exchange 4.0" and "TABLETYPE=0,x,,," hold no "@" and are skipped, and the first
// record keeps only the provider before the ";".
TEST_F(History, PiecesWithoutASeparatorArePassedOver) {
  // A descriptor holding ";" (the Outlook provider) cuts its record early;
  // the pieces it leaves do not stop the rest from loading.
  test::WriteFile(Path(),
                  "SELECT 1@Microsoft.Jet.OLEDB.4.0;Exchange 4.0;TABLETYPE=0,x,,,;SELECT 2@p,s,u,pw,;");
  cAdoSqlHistorys h(30);
  ASSERT_TRUE(h.LoadFromFile(Path()));
  ASSERT_EQ(h.GetCount(), 2);
  EXPECT_EQ(h.At(0).sql, "SELECT 1");
  EXPECT_EQ(h.At(0).descriptor.provider, "Microsoft.Jet.OLEDB.4.0");
  EXPECT_EQ(h.At(1).sql, "SELECT 2");
}

TEST_F(History, WriteFailureIsReported) {
  cAdoSqlHistorys h(30);
  h.Add("SELECT 1", "p,s,u,pw,");
  test::FailWrites fail;
  EXPECT_FALSE(h.SaveToFile(Path()));
  EXPECT_EQ(shown.messages.size(), 1u);
}

TEST_F(History, LoadingIsLinear) {
  // 200,000 records load in one pass; a quadratic cut would take minutes.
  std::string text;
  for (int i = 0; i < 200000; ++i) text += "SELECT " + std::to_string(i) + "@p,s,u,pw,;";
  test::WriteFile(Path(), text);
  cAdoSqlHistorys h(30);
  ASSERT_TRUE(h.LoadFromFile(Path()));
  // Loading does not apply the limit of 30; only saving trims.
  EXPECT_EQ(h.GetCount(), 200000);
  EXPECT_EQ(h.At(199999).sql, "SELECT 199999");
}

TEST_F(History, DoubleByteCharactersEndingIn0x40ReadBackRecordForRecord) {
  // "　" 81 40, "①" 87 40, "ァ" 83 40, "表" 95 5C: second bytes that are
  // "@" or "\\" belong to their character.
  const std::string statements[] = {
      "SELECT '" + S("　") + "'",
      "SELECT 1 AS " + S("①"),
      "SELECT '" + S("ァ") + "' FROM t WHERE a = '" + S("　ァ①") + "'",
      S("　"),
      "SELECT '" + S("表") + "@x', @@ROWCOUNT",
      "SELECT '@" + S("　") + "@'",
  };
  cAdoSqlHistorys h(30);
  for (const auto& sql : statements) h.Add(sql, "p,srv@db,u,pw,");
  ASSERT_TRUE(h.SaveToFile(Path()));
  // The first 12 bytes are "SELECT '" (8), the two-byte character, "'" and "@"; a doubled 0x40
  // would shift the "@".
  EXPECT_EQ(test::ReadFile(Path()).substr(0, 12), "SELECT '" + test::Sjis("　") + "'@")
      << "the character's 0x40 is not doubled";
  cAdoSqlHistorys loaded(30);
  ASSERT_TRUE(loaded.LoadFromFile(Path()));
  ASSERT_EQ(loaded.GetCount(), 6);
  for (int i = 0; i < 6; ++i) {
    // Compared in hex so that a failure shows which bytes differ.
    EXPECT_EQ(test::Hex(loaded.At(i).sql), test::Hex(statements[i])) << i;
    EXPECT_EQ(loaded.At(i).descriptor.dataSource, "srv@db") << i;
  }
}

TEST_F(History, APlainFileWithSuchCharactersReadsRecordForRecord) {
  // Written as the plain format has it: statement, "@", descriptor, ";".
  test::WriteFile(Path(), "SELECT '" + test::Sjis("　") + "'@p,s,u,pw,;" + test::Sjis("①") + "@p,s,u,pw,;" +
                              "SELECT '" + test::Sjis("ァ") + "'@p,s,u,pw,;");
  cAdoSqlHistorys h(30);
  ASSERT_TRUE(h.LoadFromFile(Path()));
  ASSERT_EQ(h.GetCount(), 3);
  EXPECT_EQ(h.At(0).sql, "SELECT '" + S("　") + "'");
  EXPECT_EQ(h.At(1).sql, S("①"));
  EXPECT_EQ(h.At(2).sql, "SELECT '" + S("ァ") + "'");
  EXPECT_EQ(h.At(2).descriptor, (Descriptor{"p", "s", "u", "pw", ""}));
}

TEST_F(History, SavingKeepsWhatOtherProcessesAddedMeanwhile) {
  // With a limit of 5, saving rereads the file, which now holds A, B, C, O1 and O2, and appends
  // only the window's own W1 and W2. A, B and C, which the window loaded, are not written twice,
  // and trimming to the newest 5 drops A and B.
  SetHistoryNum(5);
  test::WriteFile(Path(), "A@p,s,u,pw,;B@p,s,u,pw,;C@p,s,u,pw,;");
  cAdoSqlHistorys window, other;
  ASSERT_TRUE(window.LoadFromFile(Path()));
  ASSERT_TRUE(other.LoadFromFile(Path()));
  window.Add("W1", "p,s,u,pw,");
  other.Add("O1", "p,s,u,pw,");
  other.Add("O2", "p,s,u,pw,");
  ASSERT_TRUE(other.SaveToFile(Path()));
  window.Add("W2", "p,s,u,pw,");
  ASSERT_TRUE(window.SaveToFile(Path()));
  // The file's records, the window's own after them, then the limit of 5.
  EXPECT_EQ(test::ReadFile(Path()),
            "C@p,s,u,pw,;O1@p,s,u,pw,;O2@p,s,u,pw,;W1@p,s,u,pw,;W2@p,s,u,pw,;");
}

TEST_F(History, AFileThatCannotBeReadIsKept) {
  const std::string before = "SELECT 1@p,s,u,secret,;";
  test::WriteFile(Path(), before);
  test::GiveToOtherUser(home.path());  // the folder is the other user's own
  test::GiveToOtherUser(Path());
  ::chmod(Path().c_str(), 0200);
  {
    test::AsOtherUser other;
    cAdoSqlHistorys h(30);
    EXPECT_FALSE(h.LoadFromFile(Path()));
    h.Add("SELECT 2", "p,s,u,pw,");
    EXPECT_FALSE(h.SaveToFile(Path()));
  }
  EXPECT_EQ(test::ReadFile(Path()), before);
  // One message for the failed load and one for the failed save, the second naming the path.
  ASSERT_EQ(shown.messages.size(), 2u);
  EXPECT_NE(shown.messages[1].find(Path()), std::string::npos);
}

TEST_F(History, AFileOthersCanChangeIsNotUsed) {
  const std::string before = "SELECT 1@p,s,u,secret,;";
  test::WriteFile(Path(), before);
  ::chmod(Path().c_str(), 0666);
  cAdoSqlHistorys h(30);
  EXPECT_FALSE(h.LoadFromFile(Path()));
  EXPECT_EQ(h.GetCount(), 0);
  h.Add("SELECT 2", "p,s,u,pw,");
  EXPECT_FALSE(h.SaveToFile(Path()));
  EXPECT_EQ(test::ReadFile(Path()), before);
  ASSERT_EQ(shown.messages.size(), 2u);
  EXPECT_NE(shown.messages[0].find("chmod 600 " + Path()), std::string::npos)
      << std::string(shown.messages[0]);
}

TEST_F(History, AlwaysWritten0600AlsoThroughALink) {
  test::WriteFile(home.File("real.dat"), "");
  ::chmod(home.File("real.dat").c_str(), 0644);
  ASSERT_EQ(::symlink("real.dat", Path().c_str()), 0);
  cAdoSqlHistorys h(30);
  h.Add("SELECT 1", "p,s,u,pw,");
  ASSERT_TRUE(h.SaveToFile(Path()));
  struct stat st {};
  // The link stays a link; only its target gets the new contents and mode 0600.
  ASSERT_EQ(::lstat(Path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(test::ReadFile(home.File("real.dat")), "SELECT 1@p,s,u,pw,;");
}

}  // namespace

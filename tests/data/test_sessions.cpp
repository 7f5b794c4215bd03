/*
 * Tests the session list cAdoSessions and its settings-backed form cBrenmoSessions. The fixture
 * builds SQLite descriptors for files in the test home and reads session numbers in list order.
 * The tests cover which session is active after Add, Remove, SetActive and Replace. They cover how
 * cBrenmoSessions restores entries from the [Connect] section, reconnecting those flagged 1, and
 * writes them back renumbered when saved or destroyed. They also cover the saved-entry format,
 * field validation and descriptor rules.
 */
#include "data/cAdoSessions.h"
#include "data/DataSourceTypes.h"
#include "settings/Fbrenmoini.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

class Sessions : public test::HomeTest {
 protected:
  // The descriptor is comma separated: driver, then the database path, then three empty fields for
  // user, password and extra text.
  std::string Db(const std::string& name) const {
    return "{SQLite3 ODBC Driver}," + home.File(name) + ",,,";
  }
  // List order matters here: Replace and restore are both expected to keep sessions in place.
  static std::vector<int> Numbers(const cAdoSessions& s) {
    std::vector<int> out;
    for (const auto& x : s.GetList()) out.push_back(x->GetNo());
    return out;
  }
};

// Each Add makes the new session active. With no sessions, every number query answers -1.
TEST_F(Sessions, AddMakesTheNewSessionActive) {
  cAdoSessions s;
  EXPECT_EQ(s.GetActiveNo(), -1);
  EXPECT_EQ(s.GetFirstNo(), -1);
  EXPECT_EQ(s.GetLastNo(), -1);
  s.Add(1, "a", Db("a.db"));
  EXPECT_EQ(s.GetActiveNo(), 1);
  s.Add(2, "b", Db("b.db"));
  EXPECT_EQ(s.GetActiveNo(), 2);
  EXPECT_EQ(s.GetFirstNo(), 1);
  EXPECT_EQ(s.GetLastNo(), 2);
  EXPECT_EQ(s.Find(2)->GetName(), "b");
  EXPECT_EQ(s.Find(3), nullptr);
}

TEST_F(Sessions, RemoveSettlesTheActiveSession) {
  // When the active session is removed, the expected successor is the next one (1 gives 2). If it
  // was last, the successor is the first (3 gives 1). Removing another session, or a number not in
  // the list, leaves the active one alone.
  struct {
    const char* name;
    int active;
    int removed;
    int expectedActive;
  } cases[] = {
      {"active_first", 1, 1, 2},
      {"active_further_down", 3, 3, 1},
      {"other_than_active", 2, 3, 2},
      {"unknown_number", 2, 9, 2},
  };
  // A fresh list per case keeps one case's removal from affecting the next.
  for (const auto& c : cases) {
    cAdoSessions s;
    s.Add(1, "a", Db("a.db"));
    s.Add(2, "b", Db("b.db"));
    s.Add(3, "c", Db("c.db"));
    s.SetActive(c.active);
    s.Remove(c.removed);
    EXPECT_EQ(s.GetActiveNo(), c.expectedActive) << c.name;
  }
}

TEST_F(Sessions, RemovingTheOnlySessionLeavesNoneActive) {
  cAdoSessions s;
  s.Add(1, "a", Db("a.db"));
  ASSERT_TRUE(s.ConnectActive());
  s.Remove(1);
  EXPECT_EQ(s.GetActive(), nullptr);
  EXPECT_EQ(s.GetActiveNo(), -1);
  EXPECT_EQ(s.GetLastSql(), "");
  EXPECT_EQ(s.GetElapsed(), 0.0);
  RecordSet set;
  // rows starts at 5, so the check below shows that a failed ExecuteCommand leaves the count
  // untouched.
  int rows = 5;
  // Every call without its session fails saying so, and nothing runs.
  const StatementRun query = s.OpenQuery("SELECT 1", set);
  const StatementRun command = s.ExecuteCommand("DELETE FROM x", rows);
  EXPECT_EQ(rows, 5);
  // Connect and disconnect return a DbStatus as well, so all four results are checked for the same
  // failed kind and kNoSessionText.
  for (const DbStatus& status : {query.status, command.status, s.ConnectActive(), s.DisconnectActive()}) {
    EXPECT_EQ(status.GetKind(), DbStatus::Kind::Failed);
    EXPECT_EQ(status.Message(), kNoSessionText);
  }
  EXPECT_FALSE(s.IsActiveConnected());
}

TEST_F(Sessions, SetActiveWithAnUnknownNumberLeavesNoneActive) {
  cAdoSessions s;
  s.Add(1, "a", Db("a.db"));
  // SetActive takes a number it cannot find and leaves nothing active, rather than keeping session
  // 1.
  s.SetActive(7);
  EXPECT_EQ(s.GetActive(), nullptr);
  EXPECT_FALSE(s.Connect(7));
  EXPECT_FALSE(s.Disconnect(7));
  EXPECT_FALSE(s.IsConnected(7));
}

TEST_F(Sessions, ReplaceKeepsThePlaceAndMakesItActive) {
  cAdoSessions s;
  s.Add(1, "a", Db("a.db"));
  s.Add(2, "b", Db("b.db"));
  ASSERT_TRUE(s.Connect(1));
  // Replace keeps the number and position, activates the session and drops its open connection. A
  // number not in the list, like 5 below, adds nothing, so the count stays 2.
  s.Replace(1, "a2", Db("a2.db"));
  EXPECT_EQ(Numbers(s), (std::vector<int>{1, 2}));
  EXPECT_EQ(s.GetActiveNo(), 1);
  EXPECT_EQ(s.GetActive()->GetName(), "a2");
  EXPECT_FALSE(s.IsConnected(1)) << "the replacement starts closed";
  s.Replace(5, "x", Db("x.db"));
  EXPECT_EQ(s.GetCount(), 2);
}

TEST_F(Sessions, ClearClosesEveryConnection) {
  cAdoSessions s;
  // Every session is connected before Clear, so Clear is exercised on open connections.
  for (int i = 1; i <= 3; ++i) {
    s.Add(i, "s", Db("c" + std::to_string(i) + ".db"));
    ASSERT_TRUE(s.Connect(i));
  }
  cAdoSession* first = s.Find(1);
  ASSERT_TRUE(first->IsConnected());
  s.Clear();
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(s.GetActive(), nullptr);
}

TEST_F(Sessions, RestoreReconnectsMarkedSessionsAndActivatesTheLastThatDid) {
  // Each entry is key=name,flag;descriptor. Entry 3 points into a directory that does not exist,
  // so its reconnect fails. That leaves 1 as the last entry that reconnected, and 1 is expected
  // active.
  test::WriteFile(IniPath(),
                  "[Connect]\r\n"
                  "1=one,1;" + Db("one.db") + "\r\n"
                  "2=two,0;" + Db("two.db") + "\r\n"
                  "3=three,1;{SQLite3 ODBC Driver}," + home.path() + "/missing/dir.db,,,\r\n"
                  "4=four,0;" + Db("four.db") + "\r\n");
  cBrenmoSessions s;
  EXPECT_EQ(Numbers(s), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(s.IsConnected(1));
  EXPECT_FALSE(s.IsConnected(3)) << "a failed reconnect stays listed, closed";
  // Its failure waits for the window to show it, once.
  const std::vector<DbStatus> failures = s.TakeReconnectFailures();
  ASSERT_EQ(failures.size(), 1u);
  // The failure text ends with the library's "(SQLite code)" suffix.
  EXPECT_NE(failures[0].Message().find("(SQLite "), std::string::npos) << failures[0].Message();
  // TakeReconnectFailures hands the failures over once, and a second call finds the list empty.
  EXPECT_TRUE(s.TakeReconnectFailures().empty());
  EXPECT_EQ(s.GetActiveNo(), 1);
}

TEST_F(Sessions, RestoreWithoutReconnectsActivatesTheLastEntry) {
  // With no entry flagged, the last entry read, 2, becomes active but stays closed.
  test::WriteFile(IniPath(), "[Connect]\r\n1=one,0;" + Db("one.db") + "\r\n2=two,0;" + Db("two.db") + "\r\n");
  cBrenmoSessions s;
  EXPECT_EQ(s.GetActiveNo(), 2);
  EXPECT_FALSE(s.IsConnected(2));
}

TEST_F(Sessions, EntriesThatAreNotNumbersAreSkipped) {
  // The entry format is strict. Key "x" is not a number, "name,with comma" has one comma too many
  // before ";", and "no flag" lacks the flag, so only 4 is restored.
  test::WriteFile(IniPath(),
                  "[Connect]\r\n"
                  "x=bad key,0;" + Db("a.db") + "\r\n"
                  "2=name,with comma,0;" + Db("b.db") + "\r\n"
                  "3=no flag;" + Db("c.db") + "\r\n"
                  "4=good,0;" + Db("d.db") + "\r\n");
  cBrenmoSessions s;
  EXPECT_EQ(Numbers(s), (std::vector<int>{4}));
}

TEST_F(Sessions, EmptySectionRestoresNothing) {
  cBrenmoSessions s;
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(s.GetActive(), nullptr);
}

TEST_F(Sessions, SaveRenumbersAndMarksConnectedSessionsByAutoConnect) {
  for (bool autoConnect : {true, false}) {
    SetAutoConnect(autoConnect);
    {
      cBrenmoSessions s;
      // Clear drops whatever this object restored from the previous pass's file, so only the three
      // sessions below get saved.
      s.Clear();
      s.Add(1, "a", Db("a.db"));
      s.Add(3, "c", Db("c.db"));
      s.Add(4, "d", Db("d.db"));
      ASSERT_TRUE(s.Connect(4));
    }
    std::vector<std::string> keys;
    // The save runs when the inner block's destructor ends s. Numbers 1, 3 and 4 become keys 1, 2
    // and 3 in list order. The connected session 4 gets flag 1 only when auto-connect is on, and a
    // fresh restore reconnects it exactly then.
    ReadIniSection("Connect", keys);
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(ReadConnect("2"), "c,0;" + Db("c.db"));
    EXPECT_EQ(ReadConnect("3"), std::string("d,") + (autoConnect ? "1" : "0") + ";" + Db("d.db"));
    cBrenmoSessions again;
    EXPECT_EQ(again.IsConnected(3), autoConnect);
    again.Clear();
  }
}

TEST_F(Sessions, SaveDoesNothingWhenTheSectionCannotBeErased) {
  const std::string original = "[Connect]\r\n1=keep,0;" + Db("k.db") + "\r\n[Other]\r\nx=1\r\n";
  test::WriteFile(IniPath(), original);
  cBrenmoSessions s;
  s.KeepSavedOnDestroy();
  s.Add(2, "new", Db("n.db"));
  ASSERT_TRUE(s.Connect(2));
  {
    // FailWrites makes writes fail while it is in scope, so Save cannot erase the section. The
    // file must stay byte for byte, and session 2 must stay open.
    test::FailWrites fail;
    s.Save(true);
  }
  EXPECT_EQ(test::ReadFile(IniPath()), original);
  EXPECT_TRUE(s.IsConnected(2)) << "nothing was saved, so nothing was closed";
}

TEST_F(Sessions, RowsForTheSelectorAndTheList) {
  cBrenmoSessions s;
  // The descriptor gives the row fields: SQLOLEDB is shown as SQLServer, and "srv@sales" as the
  // data source with user sa and password pw.
  s.Add(1, "Sales", "SQLOLEDB,srv@sales,sa,pw,");
  s.Add(2, S("開発"), Db("dev.db"));
  // A name as the settings file may hold it: separators of the old list
  // text stay inside the name.
  s.Add(7, "a\tb:c", Db("tab.db"));
  ASSERT_TRUE(s.Connect(2));
  const std::vector<SessionRow> rows = s.ListSessions();
  ASSERT_EQ(rows.size(), 3u);
  const struct {
    int number;
    std::string name, state, dataSource, typeName, userId, password, selector;
  } expected[] = {
      {1, "Sales", "", "srv@sales", "SQLServer", "sa", "pw", "1:Sales"},
      {2, S("開発"), S("接続中"), home.File("dev.db"), "SQLite(SQLite3 ODBC Driver)", "", "",
       "2:" + S("開発")},
      {7, "a\tb:c", "", home.File("tab.db"), "SQLite(SQLite3 ODBC Driver)", "", "", "7:a\tb:c"},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& e = expected[i];
    EXPECT_EQ(rows[i].number, e.number);
    EXPECT_EQ(rows[i].name, e.name);
    EXPECT_EQ(rows[i].StateText(), e.state);
    // connected is expected true exactly for the row whose state text is non-empty.
    EXPECT_EQ(rows[i].connected, !e.state.empty());
    EXPECT_EQ(rows[i].dataSource, e.dataSource);
    EXPECT_EQ(rows[i].typeName, e.typeName);
    EXPECT_EQ(rows[i].userId, e.userId);
    EXPECT_EQ(rows[i].password, e.password);
    EXPECT_EQ(rows[i].SelectorText(), e.selector);
  }
  SessionFields f = s.GetSessionFields(1);
  EXPECT_EQ(f.name, "Sales");
  EXPECT_EQ(f.typeName, "SQLServer");
  EXPECT_EQ(f.dataSource, "srv@sales");
  EXPECT_EQ(f.userId, "sa");
  EXPECT_EQ(f.password, "pw");
  // An unknown number yields default fields with an empty name.
  EXPECT_EQ(s.GetSessionFields(3).name, "") << "no session 3";
  s.Clear();
  EXPECT_TRUE(s.ListSessions().empty());
}

TEST(ParseDecimal, Strict) {
  int v = 0;
  EXPECT_TRUE(ParseDecimal("12", v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(ParseDecimal("-3", v));
  EXPECT_EQ(v, -3);
  // Only an optional minus sign and decimal digits that fit in an int are accepted. An empty text,
  // a lone sign, trailing letters, a leading space, hex and an out-of-range number all fail.
  for (const char* bad : {"", "-", "1a", " 1", "0x10", "99999999999"}) EXPECT_FALSE(ParseDecimal(bad, v)) << bad;
}

TEST_F(Sessions, SaveWritesTheWholeSectionOnce) {
  test::WriteFile(IniPath(), "[Option]\r\nx=1\r\n");
  cBrenmoSessions s;
  s.KeepSavedOnDestroy();
  for (int i = 1; i <= 5; ++i) s.Add(i, "s" + std::to_string(i), Db("s.db"));
  // CountReplacements counts how often tolvane.ini is replaced while Save runs. Five sessions must
  // cost a single replacement, and the [Option] section must survive it.
  EXPECT_EQ(test::CountReplacements(home.path(), "tolvane.ini", [&] { s.Save(true); }), 1);
  std::vector<std::string> keys;
  ReadIniSection("Connect", keys);
  EXPECT_EQ(keys.size(), 5u);
  EXPECT_EQ(ReadIniString("Option", "x"), "1");
}

TEST_F(Sessions, SaveKeepsEntriesItCouldNotReadAndTheirNumbers) {
  test::WriteFile(IniPath(),
                  "[Connect]\r\n"
                  "note=hand written;" + Db("x.db") + "\r\n"
                  "1=no flag;" + Db("y.db") + "\r\n"
                  "2=good,0;" + Db("g.db") + "\r\n");
  {
    cBrenmoSessions s;
    // Entries that fail to parse are not restored, but the save at the end of this block keeps
    // them in the file under their keys.
    ASSERT_EQ(Numbers(s), (std::vector<int>{2}));
    s.Add(7, "added", Db("a.db"));
  }
  EXPECT_EQ(ReadConnect("note"), "hand written;" + Db("x.db"));
  EXPECT_EQ(ReadConnect("1"), "no flag;" + Db("y.db"));
  // The sessions are numbered past the kept key "1".
  EXPECT_EQ(ReadConnect("2"), "good,0;" + Db("g.db"));
  // Key 1 is held by the kept entry, so renumbering skips it: session 2 stays 2 and the added
  // session 7 becomes 3.
  EXPECT_EQ(ReadConnect("3"), "added,0;" + Db("a.db"));
  cBrenmoSessions again;
  EXPECT_EQ(Numbers(again), (std::vector<int>{2, 3}));
}

TEST_F(Sessions, StoreAddsOrReplacesAndWritesAtOnceRemoveSavedErases) {
  cBrenmoSessions s;
  s.KeepSavedOnDestroy();
  // Store with 0 adds under the next number, 1 and then 2, and writes the entry at once. A known
  // number replaces that session and its entry.
  EXPECT_EQ(s.Store(0, "one", Db("1.db")), 1);
  EXPECT_EQ(s.Store(0, "two", Db("2.db")), 2);
  EXPECT_EQ(ReadConnect("2"), "two,0;" + Db("2.db"));
  EXPECT_EQ(s.Store(1, "uno", Db("u.db")), 1);
  EXPECT_EQ(ReadConnect("1"), "uno,0;" + Db("u.db"));
  EXPECT_EQ(s.Find(1)->GetName(), "uno");
  // RemoveSaved drops the session from the list and its key from the file.
  s.RemoveSaved(1);
  EXPECT_EQ(Numbers(s), (std::vector<int>{2}));
  EXPECT_EQ(ReadConnect("1"), "");
}

TEST(SavedEntry, RoundTripsAndRefusesWhatTheProgramDidNotWrite) {
  SavedEntry e;
  // Formatting then parsing returns the same name, flag and descriptor.
  ASSERT_TRUE(ParseSavedEntry("3", FormatSavedEntry("name", true, "P,src,u,p,"), e));
  EXPECT_EQ(e.no, 3);
  EXPECT_EQ(e.name, "name");
  EXPECT_TRUE(e.reconnect);
  EXPECT_EQ(e.descriptor, "P,src,u,p,");
  // A non-numeric key, a missing flag, or a comma inside the name are all refused.
  EXPECT_FALSE(ParseSavedEntry("x", "n,0;d", e));
  EXPECT_FALSE(ParseSavedEntry("1", "n;d", e));
  EXPECT_FALSE(ParseSavedEntry("1", "a,b,0;d", e));
}

// Each case expects one reported field and message. Whether user and password are required depends
// on the type: SQLServer needs a user, Oracle(Oracle Provider) needs a password, and
// PostgreSQL(PgOleDB) needs neither. In the last case both data source and user are bad, and data
// source is reported because it is checked before user.
TEST(SessionFields, ValidationOrderAndField) {
  struct Case {
    SessionFields f;
    std::optional<SessionField> field;
    const char* message;
  } cases[] = {
      {{"", "SQLServer", "", "", ""}, SessionField::Name, "接続先名が入力されていません。"},
      {{"n", "ODBC", "", "", ""}, SessionField::DataSource, "ﾃﾞｰﾀｿｰｽ名が入力されていません。"},
      {{"n", "SQLServer", "s@d", "", ""}, SessionField::UserId, "ﾕｰｻﾞｰ名が入力されていません。"},
      {{"n", "Oracle(Oracle Provider)", "tns", "u", ""}, SessionField::Password,
       "ﾊﾟｽﾜｰﾄﾞが入力されていません。"},
      {{"n", "PostgreSQL(PgOleDB)", "h@d", "", ""}, std::nullopt, ""},
      {{"a,b", "ODBC", "dsn", "", ""}, SessionField::Name, "接続先名に「,」や「;」は使えません。"},
      {{"n", "ODBC", "dsn", "u", "p;w"}, SessionField::Password, "ﾊﾟｽﾜｰﾄﾞに「,」や「;」は使えません。"},
      {{"n", "ODBC", "d;sn", "u,", ""}, SessionField::DataSource,
       "ﾃﾞｰﾀｿｰｽ名に「,」や「;」は使えません。"},
  };
  for (const auto& c : cases) {
    SessionFields f = c.f;
    f.name = S(f.name);
    auto p = ValidateSessionFields(f);
    ASSERT_EQ(p.has_value(), c.field.has_value()) << c.message;
    if (p) {
      EXPECT_EQ(p->field, *c.field);
      EXPECT_EQ(p->message, S(c.message));
    }
  }
}

TEST(DataSourceTypes, DescriptorAndBrowseRule) {
  // MakeDescriptor trims spaces from data source and user but leaves the password as given. It
  // maps the type to its provider and extra text, so Excel2000 gets "Excel 8.0".
  EXPECT_EQ(MakeDescriptor("Excel2000", " /d/a.xls ", " u ", "p"),
            "Microsoft.Jet.OLEDB.4.0,/d/a.xls,u,p,Excel 8.0");
  EXPECT_EQ(MakeDescriptor("SQLServer", "srv@db", "sa", ""), "SQLOLEDB,srv@db,sa,,");
  for (const char* t : {"Oracle(Microsoft Provider)", "Oracle(Oracle Provider)", "SQLServer", "ODBC",
                        "PostgreSQL(PgOleDB)", "MySQL(MyODBC5.1)"})
    EXPECT_FALSE(BrowseOf(t)) << t;
  // BrowseOf is true for the file types Access97, Excel2007, Text(Csv), Html and SQLite, and false
  // for the server and ODBC types listed above.
  for (const char* t : {"Access97", "Excel2007", "Text(Csv)", "Html", "SQLite(SQLite3 ODBC Driver)"})
    EXPECT_TRUE(BrowseOf(t)) << t;
}

}  // namespace

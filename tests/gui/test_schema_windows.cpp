// The table list and the field list: Ctrl+T from the editor, the grids and
// their texts, the commands, field copy, ownership, separate catalogs per
// window, and a session removed while its table list is open.
#include <QMenuBar>
#include <cstdlib>
#include <filesystem>
#include <QTest>
#include <QToolBar>

#include "connect/Ufrmconnectlist.h"
#include "gui/GuiFixture.h"
#include "platform/Clipboard.h"
#include "schema/Ufrmfieldlist.h"
#include "schema/Ufrmtablelist.h"
#include "support/Backends.h"

using namespace tolvane;
using test::S;

namespace {

class SchemaWindows : public test::Editor {
 protected:
  // Database `file` with tables t (id, name) and 日本語表 (名前), in that order.
  void MakeTables(const std::string& file = "gui.db") {
    // A cAdo object of its own on Db(file) creates the tables before any editor connects, so every
    // table list opened later finds both of them.
    cAdo ado(Db(file));
    ASSERT_TRUE(ado.Connect());
    int n = 0;
    // Table t gets a third column, price, so its field list has four rows: the header plus id,
    // name and price, as FieldListRightAfterOpeningShowsTheLastTable checks.
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE t (id INTEGER, name VARCHAR(50), price NUMERIC(10,2))", n));
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE " + S("日本語表") + " (" + S("名前") + " TEXT)", n));
  }
  // Ctrl+T on the editor; the new table list, or nullptr.
  TfrmTableList* OpenTableList(TfrmEditor& w) {
    // Activating the window and focusing the editor first makes the Ctrl+T press arrive as it
    // would from a user typing in the editor pane.
    QApplication::setActiveWindow(&w);
    w.Editor()->setFocus();
    // The count taken before the key press tells a newly opened list apart from lists opened
    // earlier; when the count does not grow, the result is nullptr, and callers read that as
    // "nothing opened".
    const size_t before = w.TableLists().size();
    QTest::keyClick(w.Editor(), Qt::Key_T, Qt::ControlModifier);
    auto lists = w.TableLists();
    return lists.size() > before ? lists.back() : nullptr;
  }
  // Reads every column of one grid row as text, column 0 included; in the header row column 0 is
  // the empty string.
  static std::vector<std::string> Row(GridStore& g, int row) {
    std::vector<std::string> out;
    for (int c = 0; c < g.Cols(); ++c) out.push_back(g.TextAt(row, c));
    return out;
  }
  // Selects rows `from` to `to` of column 1 the way a drag does, with the
  // focus on the grid.
  static void DragRows(SchemaListWindow& win, int from, int to) {
    GridView* grid = win.VSFlexGrid1();
    QApplication::setActiveWindow(&win);
    grid->setFocus();
    auto* m = grid->model();
    // Rows here are grid rows counted from 1 (row 0 is the header), so the model row is one less;
    // DragRows(f, 3, 1) makes model row 2 current, selects model rows 0 to 2, then moves the
    // current index to model row 0.
    grid->selectionModel()->setCurrentIndex(m->index(from - 1, 0), QItemSelectionModel::ClearAndSelect);
    grid->selectionModel()->select(QItemSelection(m->index(std::min(from, to) - 1, 0),
                                                  m->index(std::max(from, to) - 1, 0)),
                                   QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current index to the drag's end without touching the selection just made.
    grid->selectionModel()->setCurrentIndex(m->index(to - 1, 0), QItemSelectionModel::NoUpdate);
  }
  // An editor with the connected sessions 1 "a" (a.db) and 2 "b" (b.db),
  // and a table list opened for each.
  std::unique_ptr<TfrmEditor> TwoSessions(TfrmTableList*& a, TfrmTableList*& b) {
    // Two saved sessions, 1 "a" on a.db and 2 "b" on b.db, with the ",1" flag;
    // CtrlTDoesNothingWithoutAConnectedSession saves its session with ",0" instead and gets no
    // connected session.
    SaveSessions("1=a,1;" + Db("a.db") + "\r\n2=b,1;" + Db("b.db") + "\r\n");
    EmptyHistory();
    auto w = std::make_unique<TfrmEditor>();
    w->show();
    w->RestoreConnections();
    // Each pass makes one session active and refreshes the editor's state before Ctrl+T, so a is
    // bound to session 1 and b to session 2.
    for (TfrmTableList** list : {&a, &b}) {
      w->Sessions()->SetActive(list == &a ? 1 : 2);
      w->RefreshSessionState();
      *list = OpenTableList(*w);
    }
    return w;
  }
  // Used in assertion messages: the text of the last prompt the fixture recorded, or an empty
  // string when none was shown.
  std::string LastShown() const { return prompts.shown.empty() ? "" : prompts.shown.back().text; }
};

TEST_F(SchemaWindows, CtrlTOpensTheTableListOfTheActiveSession) {
  MakeTables();
  auto w = Connected();
  TfrmTableList* list = OpenTableList(*w);
  ASSERT_NE(list, nullptr) << std::string(LastShown());
  EXPECT_TRUE(list->isVisible());
  // The editor window is the list's parent.
  EXPECT_EQ(list->parent(), w.get());
  // The title holds the session name in brackets and then the database file path in brackets.
  EXPECT_EQ(list->windowTitle(), ToQ("tolvane [db] - [" + home.File("gui.db") + "] "));
  GridStore& g = list->Grid();
  // Three rows are the header plus the two tables; the three columns are the row number, the table
  // name and the table type.
  ASSERT_EQ(g.Rows(), 3);
  ASSERT_EQ(g.Cols(), 3);
  EXPECT_EQ(Row(g, 0), (std::vector<std::string>{"", S("ﾃｰﾌﾞﾙ名"), S("ﾃｰﾌﾞﾙﾀｲﾌﾟ")}));
  // Column 0 numbers the data rows from 1; row 1 holds t, the first table MakeTables creates.
  EXPECT_EQ(Row(g, 1), (std::vector<std::string>{"1", "t", "TABLE"}));
  EXPECT_EQ(Row(g, 2), (std::vector<std::string>{"2", S("日本語表"), "TABLE"}));
  // The count in the status text is 2, the data rows only; the header row is not counted.
  EXPECT_EQ(list->StatusText(), Q("2件処理しました。"));
  // The last cell written is the current one.
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.ColAlignment(0), kAlignCenterCenter);
  EXPECT_EQ(g.FormatAt(0, 1).alignment, kAlignCenterCenter);
  // A second use opens another window.
  ASSERT_NE(OpenTableList(*w), nullptr);
  EXPECT_EQ(w->TableLists().size(), 2u);
}

TEST_F(SchemaWindows, CtrlTDoesNothingWithoutAConnectedSession) {
  MakeTables();
  // The ",0" flag leaves the only session unconnected: the action is disabled, Ctrl+T opens
  // nothing, and no prompt is shown either.
  SaveSessions("1=db,0;" + Db() + "\r\n");
  EmptyHistory();
  TfrmEditor w;
  w.show();
  EXPECT_FALSE(w.Action(EditorAction::actDispTable)->isEnabled());
  EXPECT_EQ(OpenTableList(w), nullptr);
  EXPECT_TRUE(prompts.shown.empty());
}

TEST_F(SchemaWindows, CommandsMenusAndToolBars) {
  MakeTables();
  auto w = Connected();
  TfrmTableList* list = OpenTableList(*w);
  ASSERT_NE(list, nullptr);
  list->acDispFieldExecute();
  ASSERT_EQ(list->FieldLists().size(), 1u);
  TfrmFieldList* fields = list->FieldLists()[0];
  // One entry per action with its expected object name, caption, tool tip and shortcut; an empty
  // shortcut string gives an empty QKeySequence, that is, no shortcut at all.
  struct {
    QAction* act;
    const char* action;
    const char* caption;
    const char* hint;
    const char* shortcut;
  } actions[] = {
      {list->Action(TableListAction::acFileClose), "acFileClose", "閉じる(&X)", "閉じる", ""},
      {list->Action(TableListAction::acEditCopy), "acEditCopy", "コピー(&C)", "ｺﾋﾟｰ", "Ctrl+C"},
      {list->Action(TableListAction::acDispField), "acDispField", "フィールド一覧(&L)", "ﾌｨｰﾙﾄﾞ一覧", "Ctrl+L"},
      {fields->Action(FieldListAction::acFileClose), "acFileClose", "閉じる(&X)", "閉じる", ""},
      {fields->Action(FieldListAction::acEditCopy), "acEditCopy", "ｺﾋﾟｰ(&C)", "ｺﾋﾟｰ", "Ctrl+C"},
      {fields->Action(FieldListAction::acEditFieldCopy), "acEditFieldCopy", "ﾌｨｰﾙﾄﾞｺﾋﾟｰ", "ﾌｨｰﾙﾄﾞｺﾋﾟｰ", ""},
  };
  for (const auto& a : actions) {
    QAction* act = a.act;
    EXPECT_EQ(act->objectName(), QString::fromLatin1(a.action));
    EXPECT_EQ(act->text(), Q(a.caption)) << a.action;
    EXPECT_EQ(act->toolTip(), Q(a.hint)) << a.action;
    EXPECT_EQ(act->shortcut(), QKeySequence(QString::fromLatin1(a.shortcut))) << a.action;
  }
  // Builds one line per menu-bar entry: the menu caption, a colon, then the object names of its
  // items; every menu-bar action is expected to carry a menu.
  auto menus = [](SchemaListWindow* win) {
    std::vector<std::string> out;
    for (QAction* m : win->menuBar()->actions()) {
      std::string line = m->text().toStdString() + ":";
      for (QAction* item : m->menu()->actions()) line += " " + item->objectName().toStdString();
      out.push_back(line);
    }
    return out;
  };
  EXPECT_EQ(menus(list), (std::vector<std::string>{"ﾌｧｲﾙ(&F): acFileClose", "編集(&E): acEditCopy",
                                                    "表示(&D): acDispField"}));
  EXPECT_EQ(menus(fields), (std::vector<std::string>{"ﾌｧｲﾙ(&F): acFileClose",
                                                      "編集(&E): acEditCopy acEditFieldCopy"}));
  // Separators show as "|" and each item is followed by a space, which is why both expected
  // strings end in a space.
  auto tools = [](SchemaListWindow* win) {
    std::string out;
    for (QAction* a : win->findChild<QToolBar*>(QStringLiteral("ToolBar1"))->actions())
      out += (a->isSeparator() ? std::string("|") : a->objectName().toStdString()) + " ";
    return out;
  };
  EXPECT_EQ(tools(list), "acFileClose | acEditCopy | acDispField ");
  EXPECT_EQ(tools(fields), "acFileClose | acEditCopy acEditFieldCopy ");
  // Each window has its status bar under its own object name.
  EXPECT_NE(list->findChild<QObject*>(QStringLiteral("stsTableList")), nullptr);
  EXPECT_NE(fields->findChild<QObject*>(QStringLiteral("stsFieldList")), nullptr);
}

TEST_F(SchemaWindows, FieldListRightAfterOpeningShowsTheLastTable) {
  MakeTables();
  auto w = Connected();
  TfrmTableList* list = OpenTableList(*w);
  ASSERT_NE(list, nullptr);
  // Ctrl+L before the cursor moves: the current cell is the last one written.
  QApplication::setActiveWindow(list);
  list->VSFlexGrid1()->setFocus();
  QTest::keyClick(list->VSFlexGrid1(), Qt::Key_L, Qt::ControlModifier);
  ASSERT_EQ(list->FieldLists().size(), 1u) << std::string(LastShown());
  TfrmFieldList* f = list->FieldLists()[0];
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->TableName(), S("日本語表"));
  EXPECT_EQ(f->windowTitle(),
            ToQ("tolvane [db] - [" + home.File("gui.db") + "] - [" + S("日本語表") + "] "));
  GridStore& g = f->Grid();
  ASSERT_EQ(g.Rows(), 2);
  EXPECT_EQ(Row(g, 0), (std::vector<std::string>{"", S("ﾌｨｰﾙﾄﾞ名"), S("型"), S("桁"), S("精度")}));
  // The TEXT column is reported with the type name LongVarWChar and 0 in both number columns.
  EXPECT_EQ(Row(g, 1), (std::vector<std::string>{"1", S("名前"), "LongVarWChar", "0", "0"}));
  EXPECT_EQ(f->StatusText(), Q("1件処理しました。"));
  // In the field list too, the current cell is the last one written: row 1, column 4.
  EXPECT_EQ(g.Row(), 1);
  EXPECT_EQ(g.Col(), 4);
  // Another row: that table's columns.
  GetCellText(list->Grid(), 1, 2);
  list->acDispFieldExecute();
  ASSERT_EQ(list->FieldLists().size(), 2u);
  GridStore& t = list->FieldLists()[1]->Grid();
  // Four rows: the header plus id, name and price; VARCHAR(50) shows 50 and 0, and NUMERIC(10,2)
  // shows 10 and 2.
  ASSERT_EQ(t.Rows(), 4);
  EXPECT_EQ(Row(t, 2), (std::vector<std::string>{"2", "name", "VarChar", "50", "0"}));
  EXPECT_EQ(Row(t, 3), (std::vector<std::string>{"3", "price", "Numeric", "10", "2"}));
}

TEST_F(SchemaWindows, AnEmptyDatabaseShowsTheHeaderAndItsFieldListFails) {
  auto w = Connected();  // gui.db has no tables
  TfrmTableList* list = OpenTableList(*w);
  ASSERT_NE(list, nullptr);
  // With no tables only the header row is left, and the status count is 0.
  EXPECT_EQ(list->Grid().Rows(), 1);
  EXPECT_EQ(list->StatusText(), Q("0件処理しました。"));
  // The header's text goes to the catalog as a table name and is not found.
  prompts.shown.clear();
  list->Action(TableListAction::acDispField)->trigger();
  EXPECT_TRUE(list->FieldLists().empty());
  ASSERT_EQ(prompts.shown.size(), 1u);
  // The single message names the catalog query and contains the header text that was looked up as
  // a table name.
  EXPECT_NE(LastShown().find("PRAGMA table_xinfo"), std::string::npos) << std::string(LastShown());
  EXPECT_NE(LastShown().find(S("ﾃｰﾌﾞﾙ名")), std::string::npos) << std::string(LastShown());
}

TEST_F(SchemaWindows, AFailingCatalogShowsOneErrorAndOpensNoWindow) {
  std::filesystem::create_directory(home.File("sub"));
  // This descriptor names the ODBC driver and a file inside the folder sub, so the folder can be
  // removed while the session stays connected.
  SaveSessions("1=db,1;{SQLite3 ODBC Driver}," + home.File("sub/x.db") + ",,,\r\n");
  EmptyHistory();
  TfrmEditor w;
  w.show();
  w.RestoreConnections();
  ASSERT_TRUE(w.Sessions()->IsActiveConnected());
  // The folder goes while the session is connected: the catalog's own
  // connection cannot open the file.
  std::filesystem::remove_all(home.File("sub"));
  prompts.shown.clear();
  // Ctrl+T fails with one message, which names sqlite3_open_v2, and leaves no table-list child
  // under the editor.
  EXPECT_EQ(OpenTableList(w), nullptr);
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_NE(LastShown().find("sqlite3_open_v2"), std::string::npos) << std::string(LastShown());
  EXPECT_TRUE(w.findChildren<TfrmTableList*>().isEmpty());
}

TEST_F(SchemaWindows, CopyAndFieldCopyFollowTheSelectionInRowOrder) {
  cAdo ado(Db());
  ASSERT_TRUE(ado.Connect());
  int n = 0;
  ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE T1 (ID INTEGER, NAME TEXT, AGE INTEGER)", n));
  auto w = Connected();
  TfrmTableList* list = OpenTableList(*w);
  ASSERT_NE(list, nullptr);
  list->acDispFieldExecute();
  ASSERT_EQ(list->FieldLists().size(), 1u);
  TfrmFieldList& f = *list->FieldLists()[0];
  f.show();
  // Seeding the clipboard makes each check show that this copy, and no earlier one, wrote the
  // text.
  Clipboard().SetText("before");
  // From row 3 up to row 1: rows 1, 2, 3 in that order.
  DragRows(f, 3, 1);
  f.Action(FieldListAction::acEditFieldCopy)->trigger();
  // Each selected field is written as table.field, a comma and CRLF, in ascending row order even
  // though the drag ran from row 3 up to row 1.
  EXPECT_EQ(Clipboard().GetText(), "T1.ID,\r\nT1.NAME,\r\nT1.AGE,\r\n");
  // One row: one name, followed like every name.
  DragRows(f, 2, 2);
  f.Action(FieldListAction::acEditFieldCopy)->trigger();
  EXPECT_EQ(Clipboard().GetText(), "T1.NAME,\r\n");
  // Ctrl+C on the grid copies the cells.
  DragRows(f, 1, 2);
  QTest::keyClick(f.VSFlexGrid1(), Qt::Key_C, Qt::ControlModifier);
  // Ctrl+C on the grid copies the selected cells of column 1 joined by "\r", with no separator
  // after the last one.
  EXPECT_EQ(Clipboard().GetText(), "ID\rNAME");
  // With the focus elsewhere neither copies.
  Clipboard().SetText("kept");
  QApplication::setActiveWindow(w.get());
  w->Editor()->setFocus();
  f.Action(FieldListAction::acEditFieldCopy)->trigger();
  f.Action(FieldListAction::acEditCopy)->trigger();
  list->Action(TableListAction::acEditCopy)->trigger();
  EXPECT_EQ(Clipboard().GetText(), "kept");
  // The table list copies its cells too.
  DragRows(*list, 1, 1);
  list->Action(TableListAction::acEditCopy)->trigger();
  // Row 1, column 1 of the table list holds the only table, T1.
  EXPECT_EQ(Clipboard().GetText(), "T1");
}

TEST_F(SchemaWindows, FieldListsCloseWithTheirTableListAndCatalogsAreReleased) {
  MakeTables();
  auto w = Connected();
  // Counted from here, so catalogs attached before the table list opens do not affect the sums.
  const int before = cAdox::AttachedCount();
  TfrmTableList* list = OpenTableList(*w);
  ASSERT_NE(list, nullptr);
  list->acDispFieldExecute();
  list->acDispFieldExecute();
  QPointer<TfrmFieldList> f1 = list->FieldLists().at(0), f2 = list->FieldLists().at(1);
  // Three more: one catalog each for the table list and its two field lists.
  EXPECT_EQ(cAdox::AttachedCount(), before + 3) << "one catalog connection per window";
  // Closing one field list releases its catalog alone.
  f1->close();
  // The window is deleted later; flushing the deferred deletes clears the QPointer and detaches
  // its catalog.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(f1.isNull());
  EXPECT_EQ(cAdox::AttachedCount(), before + 2);
  QPointer<TfrmTableList> guard(list);
  // Closing the table list also takes f2 with it, and the count returns to where it started.
  list->Action(TableListAction::acFileClose)->trigger();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_TRUE(f2.isNull()) << "the field list goes with its table list";
  EXPECT_EQ(cAdox::AttachedCount(), before);
  EXPECT_TRUE(w->Sessions()->IsActiveConnected()) << "the session's own connection stays";
  // The session's own connection still runs a query and opens a result window.
  Run(*w, "SELECT count(*) FROM t");
  EXPECT_EQ(w->ResultWindows().size(), 1u);
}

TEST_F(SchemaWindows, TwoSessionsKeepTheirOwnListsAndCatalogs) {
  MakeTables("a.db");
  {
    cAdo ado(Db("b.db"));
    ASSERT_TRUE(ado.Connect());
    int n = 0;
    ASSERT_TRUE(ado.ExecuteCommand("CREATE TABLE only_b (x INTEGER)", n));
  }
  TfrmTableList *a = nullptr, *b = nullptr;
  auto w = TwoSessions(a, b);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->windowTitle().startsWith(Q("tolvane [a] - [")));
  EXPECT_TRUE(b->windowTitle().startsWith(Q("tolvane [b] - [")));
  EXPECT_EQ(a->Grid().Rows(), 3);
  EXPECT_EQ(Row(b->Grid(), 1), (std::vector<std::string>{"1", "only_b", "TABLE"}));
  // Each list holds a different catalog object, and each shows only its own session's tables.
  EXPECT_NE(a->Catalog(), b->Catalog());
  // Each list opens field lists of its own session.
  b->acDispFieldExecute();
  ASSERT_EQ(b->FieldLists().size(), 1u);
  EXPECT_TRUE(b->FieldLists()[0]->windowTitle().startsWith(Q("tolvane [b] - [")));
}

TEST_F(SchemaWindows, RemovingTheSessionInTheConnectionListClosesItsTableLists) {
  MakeTables("a.db");
  MakeTables("b.db");
  TfrmTableList *listA = nullptr, *listB = nullptr;
  auto editor = TwoSessions(listA, listB);
  TfrmEditor& w = *editor;
  QPointer<TfrmTableList> a = listA, b = listB;
  ASSERT_TRUE(a && b);
  a->acDispFieldExecute();
  QPointer<TfrmFieldList> fa = a->FieldLists().at(0);
  // Delete session 1 in the connection list (its row is the first).
  services.RunModal(test::Driving<TfrmConnectList>([](TfrmConnectList& list) {
    GetCellText(list.VSFlexGrid1->Store(), 1, 1);
    list.acEditDeleteExecute();
    list.accept();
    return QDialog::Accepted;
  }));
  // The connection-setting action brings up the modal connection list driven above; flushing
  // deferred deletes then lets the closed windows go.
  w.Action(EditorAction::acConnectSetting)->trigger();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(w.Sessions()->GetCount(), 1);
  EXPECT_TRUE(a.isNull()) << "the removed session's table list closed";
  EXPECT_TRUE(fa.isNull());
  ASSERT_FALSE(b.isNull()) << "the other session's list stays";
  // List b is still bound to session 2, the same object the sessions now return for number 2.
  EXPECT_EQ(b->Session(), w.Sessions()->Find(2));
}

TEST_F(SchemaWindows, ARemovedOrReplacedSessionIsNeverUsed) {
  MakeTables();
  auto w = Connected();
  TfrmTableList* list = OpenTableList(*w);
  ASSERT_NE(list, nullptr);
  // Replaced (the old session object is destroyed, a new one takes its
  // number) without the connection list: the window refuses, and says why.
  w->Sessions()->Replace(1, "db", Db());
  EXPECT_EQ(list->Session(), nullptr);
  prompts.shown.clear();
  list->Action(TableListAction::acDispField)->trigger();
  EXPECT_TRUE(list->FieldLists().empty());
  ASSERT_EQ(prompts.shown.size(), 1u);
  // The trigger shows one warning, with its own message and caption, and opens no field list.
  EXPECT_EQ(LastShown(), S("このテーブル一覧のセッションは削除されました。"));
  EXPECT_EQ(prompts.shown.back().caption, S("警告"));
}

}  // namespace

namespace {

// The windows on every data source: a table list with the source's table
// among its rows, and that table's field list.
class SchemaWindowsOn : public test::Editor, public ::testing::WithParamInterface<int> {};

TEST_P(SchemaWindowsOn, TableListAndFieldList) {
  std::vector<test::Backend> backends = test::AllBackends(home.path());
  // Access joins the list only when TOLVANE_TEST_MDB is set and not empty; otherwise its
  // descriptor is empty and the case is skipped with the stated reason.
  const char* mdb = std::getenv("TOLVANE_TEST_MDB");
  backends.push_back({"Access", mdb && *mdb ? std::string("Microsoft.Jet.OLEDB.4.0,") + mdb + ",,," : "",
                      "TOLVANE_TEST_MDB is not set", "", ""});
  // GetParam indexes this list, so its order has to match the names in SourceName.
  const test::Backend& b = backends.at(static_cast<size_t>(GetParam()));
  if (b.descriptor.empty()) GTEST_SKIP() << b.name << ": " << b.skipReason;
  cAdoSession session(1, "s", b.descriptor);
  std::string table = "Shippers";
  // For Access the existing table Shippers is used as it is; every other source gets a newly
  // created table with an id and a name column.
  if (b.name != "Access") {
    ASSERT_TRUE(session.Connect());
    table = test::UniqueTable("tv_win_" + std::to_string(GetParam()));
    int n = 0;
    ASSERT_TRUE(session.ExecuteCommand("CREATE TABLE " + table + " (id INTEGER, name VARCHAR(30))", n));
  }
  {
    // The list is opened with no parent windows and owned here; the inner block destroys it before
    // the table is dropped.
    std::unique_ptr<TfrmTableList> owned(TfrmTableList::Open(nullptr, nullptr, session));
    ASSERT_NE(owned, nullptr);
    TfrmTableList& list = *owned;
    GridStore& g = list.Grid();
    int row = 0;
    // Row 0 is the header, so the search starts at row 1; if several rows match, the last one
    // wins.
    for (int r = 1; r < g.Rows(); ++r)
      if (g.TextAt(r, 1) == table) row = r;
    ASSERT_GT(row, 0) << std::string(table);
    EXPECT_EQ(g.TextAt(row, 2), "TABLE");
    GetCellText(g, row, 2);
    list.acDispFieldExecute();
    ASSERT_EQ(list.FieldLists().size(), 1u)
        << (prompts.shown.empty() ? "" : std::string(prompts.shown.back().text));
    GridStore& f = list.FieldLists()[0]->Grid();
    // At least the header and two fields, and the first field's type reads Integer on every
    // source.
    ASSERT_GE(f.Rows(), 3);
    EXPECT_EQ(f.TextAt(1, 2), "Integer");
  }
  if (b.name != "Access") {
    int n = 0;
    (void)session.ExecuteCommand("DROP TABLE " + table, n);
  }
}

std::string SourceName(const ::testing::TestParamInfo<int>& info) {
  // Indexed by the parameter from Range(0, 5), so there must be exactly five names, in the same
  // order as the backends.
  static const char* names[] = {"SQLite", "PostgreSQL", "MariaDB", "OdbcDsn", "Access"};
  return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Databases, SchemaWindowsOn, ::testing::Range(0, 5), SourceName);

}  // namespace

// Characters Shift-JIS cannot hold, in the windows, on SQLite and on
// PostgreSQL (when the test servers run): F5 runs them as written, the
// history recalls them whole, the result window shows and copies them,
// counts the values holding them in its status line, masks by the rule of
// the Shift-JIS form, saves the geta mark in a Shift-JIS file and says so;
// the connection settings and the settings dialog refuse them, because
// tolvane.ini is Shift-JIS (the connection dialog's cases are in its own
// table, test_dialogs.cpp).
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QTextCursor>

#include "common/QtPlatform.h"
#include "data/cAdo.h"
#include "history/cAdoSqlHistorys.h"
#include "gui/GuiFixture.h"
#include "result/GridView.h"
#include "result/Ufrmresult.h"
#include "settings/Ufrmsetting.h"
#include "support/Backends.h"

using namespace tolvane;
using test::S;

namespace {

const std::string kGeta = "\x81\xAC";  // 〓

class Misfits : public test::Editor, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    Editor::SetUp();
    backend = test::AllBackends(home.path())[static_cast<size_t>(GetParam())];
    if (backend.descriptor.empty()) GTEST_SKIP() << backend.name << ": " << backend.skipReason;
    table = test::UniqueTable("tv_gui_" + backend.name);
    services.Clipboard(&clipboard);
  }
  void TearDown() override {
    if (backend.descriptor.empty()) return;
    cAdo ado(backend.descriptor);
    int n = 0;
    if (ado.Connect()) (void)ado.ExecuteCommand("DROP TABLE " + table, n);
  }
  void Exec(const std::string& sql) {
    cAdo ado(backend.descriptor);
    ASSERT_TRUE(ado.Connect());
    int n = 0;
    ASSERT_TRUE(ado.ExecuteCommand(sql, n)) << sql;
  }
  // Genève, 𠮷野家, an emoji and 山田 (with a real "?"), in rows 1 to 4.
  void MakeTable() {
    const std::string chr = backend.name == "SQLite" ? "char" : "chr";
    Exec("CREATE TABLE " + table + " (id INTEGER, v VARCHAR(100))");
    Exec("INSERT INTO " + table + " VALUES (1, 'Gen' || " + chr + "(232) || 've')");
    Exec("INSERT INTO " + table + " VALUES (2, " + chr + "(134071) || '" + S("野家") + "')");
    Exec("INSERT INTO " + table + " VALUES (3, 'ok ' || " + chr + "(128512))");
    Exec("INSERT INTO " + table + " VALUES (4, '" + S("山田") + "?')");
  }
  std::unique_ptr<TfrmEditor> Open() {
    WriteConnect("1", "db,1;" + backend.descriptor);
    EmptyHistory();
    auto w = std::make_unique<TfrmEditor>();
    w->show();
    w->RestoreConnections();
    QApplication::setActiveWindow(w.get());
    return w;
  }
  int Rows() {
    cAdo ado(backend.descriptor);
    EXPECT_TRUE(ado.Connect());
    RecordSet set;
    EXPECT_TRUE(ado.OpenQuery("SELECT v FROM " + table, set));
    return set.RecordCount();
  }

  test::Backend backend;
  std::string table;
  QtClipboard clipboard;
  test::ScriptedDialogs dialogs;
};

TEST_P(Misfits, TheResultWindowShowsCopiesCountsMasksAndSaves) {
  MakeTable();
  auto w = Open();
  Run(*w, "SELECT v FROM " + table + " ORDER BY id");
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  TfrmResult& r = *w->ResultWindows().back();
  r.show();
  QApplication::setActiveWindow(&r);
  GridView* grid = r.VSFlexGrid1();
  auto* m = grid->model();
  const char* shown[] = {"Genève", "𠮷野家", "ok 😀", "山田?"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m->index(i, 0).data().toString(), Q(shown[i])) << i;
  EXPECT_EQ(r.Grid().TextAt(1, 1), "Genève");
  EXPECT_EQ(r.Grid().TextAt(4, 1), "山田?");
  EXPECT_EQ(r.StatusText(0), Q("4件処理しました。（Shift-JIS で表せない文字を含む値 3 件）"));

  // Copy the column: the system clipboard gets the originals.
  grid->setFocus();
  grid->selectionModel()->setCurrentIndex(m->index(0, 0), QItemSelectionModel::ClearAndSelect);
  grid->selectionModel()->select(QItemSelection(m->index(0, 0), m->index(3, 0)),
                                 QItemSelectionModel::ClearAndSelect);
  grid->selectionModel()->setCurrentIndex(m->index(3, 0), QItemSelectionModel::NoUpdate);
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("Genève\r𠮷野家\rok 😀\r山田?"));
  QTest::keyClick(grid, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("v\rGenève\r𠮷野家\rok 😀\r山田?"));

  // Saved as CSV: the mark in the file, and the notice after writing.
  dialogs.files = {QString::fromStdString(home.File("out.csv"))};
  prompts.shown.clear();
  r.Action(ResultAction::acFileTextSave)->trigger();
  EXPECT_EQ(test::ReadFile(home.File("out.csv")), "v\rGen" + kGeta + "ve\r" + kGeta + test::Sjis("野家") +
                                                      "\rok " + kGeta + "\r" + test::Sjis("山田") + "?");
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text,
            "Shift-JIS で表せない文字を含む値が 3 件ありました。その文字は「〓」として書き出しました。");

  // Typing into a cell keeps what was typed.
  ASSERT_TRUE(m->setData(m->index(1, 0), Q("Zoë"), Qt::EditRole));
  EXPECT_EQ(m->index(1, 0).data().toString(), Q("Zoë"));
  EXPECT_EQ(r.Grid().TextAt(2, 1), "Zoë");

  // Masking works by the Shift-JIS form: é is one double-byte character.
  grid->selectionModel()->setCurrentIndex(m->index(0, 0), QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(grid, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(m->index(0, 0).data().toString(), Q("***※**"));
  EXPECT_EQ(r.Grid().MisfitCount(1), 2u) << "Zoë and the emoji";
  EXPECT_EQ(r.StatusText(0), Q("4件処理しました。（Shift-JIS で表せない文字を含む値 2 件）"));
  // Everything masked: nothing left that Shift-JIS cannot hold.
  QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(grid, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(r.StatusText(0), Q("4件処理しました。"));
}

TEST_P(Misfits, F5RunsEveryCharacterAsWrittenAndTheHistoryRecallsIt) {
  Exec("CREATE TABLE " + table + " (id INTEGER, v VARCHAR(100))");
  auto w = Open();
  const QString script = Q(("INSERT INTO " + table + " VALUES(1, 'café ü');\n"
                            "INSERT INTO " + table + " VALUES(2, '𠮷野家 😀');\n"
                            "INSERT INTO " + table + " VALUES(3, '¥100〜‖');\n"
                            "SELECT v AS 値 FROM " + table + " ORDER BY id;").c_str());
  w->Editor()->setPlainText(script);
  prompts.shown.clear();
  QTest::keyClick(w->Editor(), Qt::Key_F5);
  WaitForRun(*w);
  EXPECT_TRUE(prompts.shown.empty()) << prompts.shown[0].text;
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  GridView* grid = w->ResultWindows().back()->VSFlexGrid1();
  const char* rows[] = {"café ü", "𠮷野家 😀", "¥100〜‖"};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(grid->model()->index(i, 0).data().toString(), Q(rows[i])) << i;
  EXPECT_TRUE(w->Monitor()->toPlainText().contains(Q("'𠮷野家 😀'")));

  // The formatter keeps every character.
  w->Editor()->setPlainText(Q("select 'é' from t where a = '😀'"));
  QTest::keyClick(w->Editor(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_TRUE(w->Editor()->toPlainText().contains(Q("'😀'")));
  EXPECT_TRUE(w->Editor()->toPlainText().contains(Q("'é'")));

  // The history recalls the statements whole, from memory and from the file.
  w->Action(EditorAction::asSqlPrev)->trigger();
  EXPECT_EQ(w->History()->GetCurrentSql(), "INSERT INTO " + table + " VALUES(3, '¥100〜‖')");
  EXPECT_TRUE(w->Editor()->toPlainText().contains(Q("'¥100〜‖'")));
  w.reset();
  cAdoSqlHistorys loaded;
  ASSERT_TRUE(loaded.LoadFromFile(HistoryFileName()));
  ASSERT_GE(loaded.GetCount(), 4);
  EXPECT_EQ(loaded.At(loaded.GetCount() - 3).sql, "INSERT INTO " + table + " VALUES(2, '𠮷野家 😀')");
  EXPECT_EQ(Rows(), 3);
}

INSTANTIATE_TEST_SUITE_P(Databases, Misfits, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "SQLite" : "PostgreSQL"; });

class MisfitNames : public test::Editor {};

TEST_F(MisfitNames, AFieldNameOutsideShiftJisShowsAndCopiesWhole) {
  // Made by the sqlite3 shell.
  const std::string db = home.File("names.db");
  ASSERT_EQ(test::RunProgram("/usr/bin/sqlite3", {db, "CREATE TABLE n (\"café\" TEXT); INSERT INTO n VALUES ('x');"}, "")
                .exitCode,
            0);
  QtClipboard clipboard;
  services.Clipboard(&clipboard);
  WriteConnect("1", "db,1;{SQLite3 ODBC Driver}," + db + ",,,");
  EmptyHistory();
  TfrmEditor w;
  w.show();
  w.RestoreConnections();
  Run(w, "SELECT * FROM n");
  ASSERT_EQ(w.ResultWindows().size(), 1u);
  TfrmResult& r = *w.ResultWindows().back();
  r.show();
  QApplication::setActiveWindow(&r);
  GridView* grid = r.VSFlexGrid1();
  EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), Q("café"));
  EXPECT_EQ(r.StatusText(0), Q("1件処理しました。")) << "a name is no value";
  grid->setFocus();
  grid->selectionModel()->setCurrentIndex(grid->model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
  QTest::keyClick(grid, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), Q("café\rx"));
}

class MisfitFields : public test::Editor {
 protected:
  test::ScriptedDialogs dialogs;
};

TEST_F(MisfitFields, TheSettingsDialogRefusesAndWritesNothing) {
  TfrmSetting d(nullptr);
  d.show();
  d.edVariable->setText(QStringLiteral("sql"));
  d.txtCensoredWords2->setText(Q("😀"));
  prompts.shown.clear();
  d.btWrite->click();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, "全角用伏字置換文字に Shift-JIS で表せない文字「😀」(U+1F600) は使えません。");
  EXPECT_EQ(d.focusWidget(), d.txtCensoredWords2);
  EXPECT_TRUE(d.pgConfig->currentWidget()->isAncestorOf(d.txtCensoredWords2));
  EXPECT_NE(d.result(), QDialog::Accepted);
  EXPECT_EQ(GetVariable(), "") << "nothing was written";
  // Mended, it is written.
  d.txtCensoredWords2->setText(Q("■"));
  prompts.shown.clear();
  d.btWrite->click();
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_EQ(GetCensoredWords2(), S("■"));
  EXPECT_EQ(GetVariable(), "sql");
}

}  // namespace

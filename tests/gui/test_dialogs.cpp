// The connection dialogs, the settings dialog and the result search.
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>
#include <sys/stat.h>
#include <xlsxwriter.h>

#include "connect/Ufrmconnectlist.h"
#include "data/cAdo.h"
#include "connect/Ufrmconnectsetting.h"
#include "common/QtPlatform.h"
#include "gui/GuiFixture.h"
#include "gui/ModalDriver.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultsearch.h"
#include "settings/Ufrmsetting.h"

using namespace tolvane;
using test::S;

namespace {

class ConnectDialogs : public test::Editor {
 protected:
  void SetUp() override {
    Editor::SetUp();
    EmptyHistory();
  }
  test::ScriptedDialogs dialogs;
};

TEST_F(ConnectDialogs, ValidationOrderAndFocus) {
  cBrenmoSessions sessions;
  TfrmConnectSetting d(nullptr, sessions);
  d.show();
  struct {
    const char* type;
    const char* name;
    const char* source;
    const char* user;
    const char* password;
    const char* message;
    QLineEdit* TfrmConnectSetting::*focus;
  } cases[] = {
      {"Access97", "", "", "", "", "接続先名が入力されていません。", &TfrmConnectSetting::edtConnectName},
      {"Access97", "n", "", "", "", "ﾃﾞｰﾀｿｰｽ名が入力されていません。", &TfrmConnectSetting::edtDataSourceName},
      {"Oracle(Oracle Provider)", "n", "s", "", "", "ﾕｰｻﾞｰ名が入力されていません。", &TfrmConnectSetting::edtUserName},
      {"Oracle(Microsoft Provider)", "n", "s", "u", "", "ﾊﾟｽﾜｰﾄﾞが入力されていません。", &TfrmConnectSetting::edtPassword},
      {"SQLServer", "n", "s", "", "", "ﾕｰｻﾞｰ名が入力されていません。", &TfrmConnectSetting::edtUserName},
      {"Access97", "a,b", "s", "", "", "接続先名に「,」や「;」は使えません。", &TfrmConnectSetting::edtConnectName},
      {"Access97", "n", "s", "u", "p;w", "ﾊﾟｽﾜｰﾄﾞに「,」や「;」は使えません。", &TfrmConnectSetting::edtPassword},
      // tolvane.ini is Shift-JIS: a character it cannot hold is refused, the field named.
      {"Access97", "café", "s", "", "", "接続先名に Shift-JIS で表せない文字「é」(U+00E9) は使えません。",
       &TfrmConnectSetting::edtConnectName},
      {"Access97", "n", "/tmp/😀.db", "", "", "ﾃﾞｰﾀｿｰｽ名に Shift-JIS で表せない文字「😀」(U+1F600) は使えません。",
       &TfrmConnectSetting::edtDataSourceName},
      {"SQLServer", "n", "s", "u", "pässword", "ﾊﾟｽﾜｰﾄﾞに Shift-JIS で表せない文字「ä」(U+00E4) は使えません。",
       &TfrmConnectSetting::edtPassword},
      {"Access97", "", "😀", "", "", "接続先名が入力されていません。", &TfrmConnectSetting::edtConnectName},
  };
  for (const auto& c : cases) {
    prompts.shown.clear();
    d.cboDataSourceType->setCurrentText(QString::fromLatin1(c.type));
    d.edtConnectName->setText(Q(c.name));
    d.edtDataSourceName->setText(Q(c.source));
    d.edtUserName->setText(Q(c.user));
    d.edtPassword->setText(Q(c.password));
    // OK and the connection test check alike.
    for (QPushButton* button : {d.btnOk, d.btnConnectTest}) {
      prompts.shown.clear();
      button->click();
      ASSERT_EQ(prompts.shown.size(), 1u) << c.message;
      EXPECT_EQ(prompts.shown[0].text, c.message);
      EXPECT_EQ(prompts.shown[0].caption, S("警告"));
      EXPECT_EQ(d.focusWidget(), d.*c.focus) << c.message;
    }
    EXPECT_EQ(sessions.GetCount(), 0);
  }
  // SQL Server with a user and no password passes; blanks count as text.
  prompts.shown.clear();
  d.cboDataSourceType->setCurrentText(QStringLiteral("SQLServer"));
  d.edtConnectName->setText(QStringLiteral(" sales "));
  d.edtDataSourceName->setText(QStringLiteral(" srv@db "));
  d.edtUserName->setText(QStringLiteral(" sa "));
  d.edtPassword->clear();
  d.btnOk->click();
  EXPECT_TRUE(prompts.shown.empty());
  ASSERT_EQ(sessions.GetCount(), 1);
  EXPECT_EQ(ReadConnect("1"), " sales ,0;SQLOLEDB,srv@db,sa,,");
  sessions.KeepSavedOnDestroy();
}

TEST_F(ConnectDialogs, BrowseButtonAndFilter) {
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  sessions.Add(1, "s", "SQLOLEDB,srv@db,sa,,");
  TfrmConnectSetting d(nullptr, 1, sessions);
  EXPECT_EQ(d.cboDataSourceType->currentText(), QStringLiteral("SQLServer"));
  EXPECT_TRUE(d.btnRefer->isEnabled()) << "enabled when the dialog opens";
  d.cboDataSourceType->setCurrentText(QStringLiteral("SQLServer"));
  d.cboDataSourceTypeChange();
  EXPECT_FALSE(d.btnRefer->isEnabled());
  d.cboDataSourceType->setCurrentText(QStringLiteral("Excel2007"));
  d.cboDataSourceTypeChange();
  EXPECT_TRUE(d.btnRefer->isEnabled());
  dialogs.files = {QStringLiteral("/data/book.xlsx")};
  d.btnRefer->click();
  ASSERT_EQ(dialogs.asked.size(), 1u);
  EXPECT_EQ(dialogs.asked[0].filter,
            QStringLiteral("MicroSoft Excel (*.xlsx);;All Files (*)"));
  EXPECT_EQ(dialogs.asked[0].suffix, QStringLiteral("xlsx"));
  EXPECT_EQ(d.edtDataSourceName->text(), QStringLiteral("/data/book.xlsx"));
  // A provider outside the table opens as Access97.
  sessions.Add(2, "x", "MyProvider,src,,,");
  TfrmConnectSetting other(nullptr, 2, sessions);
  EXPECT_EQ(other.cboDataSourceType->currentText(), QStringLiteral("Access97"));
}

TEST_F(ConnectDialogs, ConnectionTest) {
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  TfrmConnectSetting d(nullptr, sessions);
  d.cboDataSourceType->setCurrentText(QStringLiteral("SQLite(SQLite3 ODBC Driver)"));
  d.edtConnectName->setText(QStringLiteral("t"));
  d.edtDataSourceName->setText(ToQ(home.File("t.db")));
  // A missing database file is reported, never created by the test.
  d.btnConnectTest->click();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, S("データベースファイル ") + home.File("t.db") + S(" は存在しません。"));
  struct stat st {};
  EXPECT_NE(::stat(home.File("t.db").c_str(), &st), 0);
  {
    cAdo make(Db("t.db"));
    ASSERT_TRUE(make.Connect());
  }
  d.btnConnectTest->click();
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[1].text, S("接続に成功しました。"));
  EXPECT_EQ(sessions.GetCount(), 0);
  EXPECT_EQ(ReadConnect("1"), "");
}

TEST_F(ConnectDialogs, ConnectionTestAndBrowseForTheFileSources) {
  const std::string dir = home.File("csv");
  ::mkdir(dir.c_str(), 0755);
  test::WriteFile(dir + "/a.csv", "x,y\n1,2\n");
  test::WriteFile(home.File("p.html"), "<table><tr><th>a</th></tr><tr><td>1</td></tr></table>");
  lxw_workbook* wb = workbook_new(home.File("b.xlsx").c_str());
  worksheet_write_string(workbook_add_worksheet(wb, nullptr), 0, 0, "h", nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  test::WriteFile(home.File("fake.xls"), "not a workbook");
  {
    cAdo make(Db("s.db"));
    ASSERT_TRUE(make.Connect());
  }
  struct {
    const char* type;
    std::string picked;      // what the file dialog answers
    std::string dataSource;  // what the browse button puts in the field
    const char* says;        // what the connection test shows
  } cases[] = {
      {"Excel97", home.File("fake.xls"), home.File("fake.xls"), "は Excel のブック (.xls, .xlsx) ではありません。"},
      {"Excel2000", home.File("none.xls"), home.File("none.xls"), "は存在しません。"},
      {"Excel2007", home.File("b.xlsx"), home.File("b.xlsx"), "接続に成功しました。"},
      {"Text(Csv)", dir + "/a.csv", dir, "接続に成功しました。"},
      {"Html", home.File("p.html"), home.File("p.html"), "接続に成功しました。"},
      {"SQLite(SQLite3 ODBC Driver)", home.File("s.db"), home.File("s.db"), "接続に成功しました。"},
  };
  for (const auto& c : cases) {
    cBrenmoSessions sessions;
    sessions.KeepSavedOnDestroy();
    TfrmConnectSetting d(nullptr, sessions);
    d.edtConnectName->setText(QStringLiteral("t"));
    d.cboDataSourceType->setCurrentText(QString::fromUtf8(c.type));
    ASSERT_TRUE(d.btnRefer->isEnabled()) << c.type;
    dialogs.files.push_back(ToQ(c.picked));
    d.btnRefer->click();
    EXPECT_EQ(FromQ(d.edtDataSourceName->text()), c.dataSource) << c.type;
    prompts.shown.clear();
    d.btnConnectTest->click();
    ASSERT_EQ(prompts.shown.size(), 1u) << c.type;
    EXPECT_NE(prompts.shown[0].text.find(S(c.says)), std::string::npos)
        << c.type << ": " << std::string(prompts.shown[0].text);
  }
}

TEST_F(ConnectDialogs, ConnectingToAMissingDatabaseAsksFirst) {
  InstallCreateDatabaseQuestion();
  WriteConnect("1", "db,0;" + Db("new.db"));
  TfrmEditor w;
  struct stat st {};
  prompts.answers = {kIdNo};
  w.Action(EditorAction::acConnectConnect)->trigger();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].caption, S("確認"));
  EXPECT_EQ(prompts.shown[0].text, S("データベースファイル ") + home.File("new.db") +
                                       S(" はありません。\n新しいデータベースを作成しますか？"));
  EXPECT_EQ(prompts.shown[0].buttons, kButtonsYesNo);
  EXPECT_FALSE(w.Sessions()->IsActiveConnected());
  EXPECT_NE(::stat(home.File("new.db").c_str(), &st), 0);
  prompts.answers = {kIdYes};
  w.Action(EditorAction::acConnectConnect)->trigger();
  EXPECT_EQ(prompts.shown.size(), 2u);
  EXPECT_TRUE(w.Sessions()->IsActiveConnected());
  EXPECT_EQ(::stat(home.File("new.db").c_str(), &st), 0);
}

TEST_F(ConnectDialogs, ListAddsEditsConnectsAndDeletes) {
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  std::deque<std::function<void(TfrmConnectSetting&)>> fills;
  services.RunModal(test::Driving<TfrmConnectSetting>([&](TfrmConnectSetting& d) {
    auto fill = fills.front();
    fills.pop_front();
    fill(d);
    d.btnOk->click();
    return d.result();
  }));
  auto sqlite = [this](const char* name, const char* file) {
    return [this, name, file](TfrmConnectSetting& d) {
      d.cboDataSourceType->setCurrentText(QStringLiteral("SQLite(SQLite3 ODBC Driver)"));
      d.edtConnectName->setText(ToQ(S(name)));
      d.edtDataSourceName->setText(ToQ(home.File(file)));
    };
  };
  TfrmConnectList list(nullptr, sessions);
  GridStore& g = list.VSFlexGrid1->Store();
  EXPECT_EQ(g.Rows(), 1);
  EXPECT_FALSE(list.Action(ConnectListAction::acEditUpdate)->isEnabled());
  EXPECT_TRUE(list.Action(ConnectListAction::acEditAdd)->isEnabled());
  EXPECT_TRUE(g.ColHidden(0));
  EXPECT_EQ(g.TextAt(0, 1), S("ｾｯｼｮﾝID"));

  fills = {sqlite("一", "a.db"), sqlite("二", "b.db")};
  list.Action(ConnectListAction::acEditAdd)->trigger();
  list.Action(ConnectListAction::acEditAdd)->trigger();
  ASSERT_EQ(g.Rows(), 3);
  EXPECT_EQ(g.TextAt(2, 1), "2");
  EXPECT_EQ(g.TextAt(2, 3), S("二"));
  EXPECT_EQ(g.TextAt(2, 5), "SQLite(SQLite3 ODBC Driver)");
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(ReadConnect("2"), S("二") + ",0;{SQLite3 ODBC Driver}," + home.File("b.db") + ",,,");
  EXPECT_TRUE(list.Action(ConnectListAction::acEditUpdate)->isEnabled());

  // Connect the first row, twice.
  g.Select(1, 1, 1, 1);
  list.Action(ConnectListAction::acConnectConnect)->trigger();
  EXPECT_EQ(g.TextAt(1, 2), S("接続中"));
  list.Action(ConnectListAction::acConnectConnect)->trigger();
  EXPECT_EQ(prompts.shown.back().text, S("既に接続済みです。"));
  // Edit it: the new session is disconnected and keeps its number.
  fills = {sqlite("一改", "a2.db")};
  list.acEditUpdateExecute();
  EXPECT_EQ(g.TextAt(1, 1), "1");
  EXPECT_EQ(g.TextAt(1, 2), "");
  EXPECT_EQ(g.TextAt(1, 3), S("一改"));
  EXPECT_FALSE(sessions.IsConnected(1));
  list.Action(ConnectListAction::acConnectDisconnect)->trigger();
  EXPECT_EQ(prompts.shown.back().text, S("既に切断済みです。"));

  // Delete the active session (1, the last edited) after the question.
  ASSERT_EQ(sessions.GetActiveNo(), 1);
  g.Select(1, 1, 1, 1);
  prompts.answers = {kIdNo};
  list.Action(ConnectListAction::acEditDelete)->trigger();
  EXPECT_EQ(sessions.GetCount(), 2);
  EXPECT_EQ(prompts.shown.back().text, "ID=1" + S("のセッションを削除します。よろしいですか？"));
  EXPECT_EQ(prompts.shown.back().caption, S("削除"));
  prompts.answers = {kIdYes};
  list.Action(ConnectListAction::acEditDelete)->trigger();
  EXPECT_EQ(sessions.GetCount(), 1);
  EXPECT_EQ(ReadConnect("1"), "");
  EXPECT_EQ(sessions.GetActiveNo(), 2);
  list.reject();
  EXPECT_EQ(sessions.GetActiveNo(), 2);
}

TEST_F(ConnectDialogs, TheStateColumnHasRoomForConnected) {
  {
    cAdo ado(Db("a.db"));
    ASSERT_TRUE(ado.Connect());
  }
  SaveSessions("1=db,0;" + Db("a.db") + "\r\n");
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  TfrmConnectList list(nullptr, sessions);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  GridView* grid = list.VSFlexGrid1;
  const QModelIndex state = grid->model()->index(0, 1);
  const int before = grid->columnWidth(1);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(state).center());
  list.btnConnectConnect->click();
  ASSERT_EQ(state.data().toString(), Q("接続中"));
  // Shown whole: the column is as wide as the text and its margins, and did
  // not have to change.
  EXPECT_GE(grid->columnWidth(1), grid->fontMetrics().horizontalAdvance(Q("接続中")) + 8);
  EXPECT_EQ(grid->columnWidth(1), before);
  ASSERT_TRUE(test::Ok(sessions.Disconnect(1)));
}

TEST_F(ConnectDialogs, EnterOrDoubleClickWithoutSessionsAdds) {
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  bool opened = false;
  services.RunModal(test::Driving<TfrmConnectSetting>([&](TfrmConnectSetting& d) {
    opened = true;
    EXPECT_TRUE(d.edtConnectName->text().isEmpty());
    return static_cast<int>(QDialog::Rejected);
  }));
  TfrmConnectList list(nullptr, sessions);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list.VSFlexGrid1, &enter);
  EXPECT_TRUE(opened);
  list.reject();
  EXPECT_EQ(sessions.GetActive(), nullptr);
}

TEST_F(ConnectDialogs, TheEditorRefreshesAfterTheList) {
  SaveSessions("1=one,0;{SQLite3 ODBC Driver}," + home.File("one.db") + ",,,\r\n");
  TfrmEditor w;
  // The list adds a session through its settings dialog, then closes.
  services.RunModal([this](QDialog& d) {
    if (auto* s = qobject_cast<TfrmConnectSetting*>(&d)) {
      s->cboDataSourceType->setCurrentText(QStringLiteral("SQLite(SQLite3 ODBC Driver)"));
      s->edtConnectName->setText(QStringLiteral("two"));
      s->edtDataSourceName->setText(ToQ(home.File("two.db")));
      s->btnOk->click();
      return s->result();
    }
    auto* list = qobject_cast<TfrmConnectList*>(&d);
    EXPECT_NE(list, nullptr);
    if (list) {
      list->acEditAddExecute();
      list->accept();
    }
    return d.result();
  });
  w.Action(EditorAction::acConnectSetting)->trigger();
  EXPECT_EQ(w.SessionSelector()->count(), 2);
  EXPECT_EQ(w.SessionSelector()->currentText(), QStringLiteral("2:two"));
  EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("[two]")));
}

class Settings : public test::Editor {
 protected:
  test::ScriptedDialogs dialogs;
};

TEST_F(Settings, DefaultsFromAMissingFile) {
  TfrmSetting d(nullptr);
  d.show();
  EXPECT_EQ(d.edFontName->text(), Q("ＭＳ Ｐゴシック"));
  EXPECT_EQ(d.edFontSize->text(), QStringLiteral("9"));
  EXPECT_TRUE(d.rbSJIS->isChecked());
  EXPECT_FALSE(d.chkSaveBoth->isChecked());
  EXPECT_TRUE(d.chkAutoConnect->isChecked());
  EXPECT_EQ(d.cspHistory->value(), 30);
  EXPECT_TRUE(d.edVariable->text().isEmpty());
  EXPECT_FALSE(d.chkCloseSpace->isChecked());
  EXPECT_FALSE(d.chkMaxRow->isChecked());
  EXPECT_EQ(d.cspMaxRow->value(), 1);
  EXPECT_FALSE(d.cspMaxRow->isEnabled());
  EXPECT_FALSE(d.chkNull->isChecked());
  EXPECT_EQ(d.txtCensoredWords1->text(), QStringLiteral("*"));
  EXPECT_EQ(d.txtCensoredWords2->text(), Q("※"));
  EXPECT_FALSE(d.chkAlphaBlend->isChecked());
  EXPECT_EQ(d.cspAlphaValue->value(), 255);
  EXPECT_FALSE(d.cspAlphaValue->isEnabled());
  EXPECT_EQ(d.pgConfig->count(), 7);
  EXPECT_EQ(d.pgConfig->currentIndex(), 0);
  d.reject();
  struct stat st {};
  EXPECT_NE(::stat(IniPath().c_str(), &st), 0) << "cancel writes nothing";
}

TEST_F(Settings, OutOfRangeValuesAreClampedAndWrittenBack) {
  test::WriteFile(IniPath(),
                  "[History]\r\nHistoryNum=10\r\n[Result]\r\nMaxRow=2000000000\r\n[SaveType]\r\nSaveType=5\r\n"
                  "[Editor]\r\nAlphaBlend=0\r\nAlphaValue=100\r\n");
  TfrmSetting d(nullptr);
  d.show();
  EXPECT_EQ(d.cspHistory->value(), 20);
  EXPECT_EQ(d.cspMaxRow->value(), 1000000000);
  EXPECT_TRUE(d.rbEUC->isChecked());
  EXPECT_EQ(d.cspAlphaValue->value(), 255);
  EXPECT_EQ(test::CountReplacements(home.path(), "tolvane.ini", [&] { d.btWrite->click(); }), 1)
      << "every setting of the dialog is written with one replace of the file";
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(GetHistoryNum(), 20);
  EXPECT_EQ(GetMaxRow(), 1000000000);
  EXPECT_EQ(GetSaveType(), 2);
  EXPECT_EQ(GetAlphaValue(), 255);
  EXPECT_FALSE(GetAlphaBlend());
  EXPECT_EQ(GetFontName(), S("ＭＳ Ｐゴシック"));
}

TEST_F(Settings, EnablingRulesAndApply) {
  TfrmSetting d(nullptr);
  d.show();
  d.chkMaxRow->click();
  EXPECT_TRUE(d.cspMaxRow->isEnabled());
  d.cspMaxRow->setValue(100);
  d.chkAlphaBlend->click();
  EXPECT_TRUE(d.cspAlphaValue->isEnabled());
  d.cspAlphaValue->setValue(5);
  EXPECT_EQ(d.cspAlphaValue->value(), 20) << "clamped to the range";
  QFont bold(QStringLiteral("IPAGothic"), 12);
  bold.setBold(true);
  bold.setItalic(true);
  dialogs.font = bold;
  d.btFont->click();
  EXPECT_EQ(d.edFontName->text(), QStringLiteral("IPAGothic"));
  EXPECT_EQ(d.edFontSize->text(), QStringLiteral("12"));
  d.edVariable->setText(QStringLiteral("sql"));
  d.btWrite->click();
  EXPECT_EQ(GetMaxRow(), 100);
  EXPECT_TRUE(GetAlphaBlend());
  EXPECT_EQ(GetAlphaValue(), 20);
  EXPECT_EQ(GetFontName(), "IPAGothic");
  EXPECT_EQ(GetFontSize(), 12);
  EXPECT_TRUE(GetFontBold());
  EXPECT_TRUE(GetFontItalic());
  EXPECT_EQ(GetVariable(), "sql");
  // Unchecking the warning writes 0 and shows 1 next time.
  TfrmSetting again(nullptr);
  again.show();
  again.chkMaxRow->click();
  again.btWrite->click();
  EXPECT_EQ(GetMaxRow(), 0);
  TfrmSetting third(nullptr);
  EXPECT_EQ(third.cspMaxRow->value(), 1);
}

TEST_F(Settings, CancelDropsAChosenFont) {
  TfrmSetting d(nullptr);
  d.show();
  QFont f(QStringLiteral("IPAGothic"), 14);
  dialogs.font = f;
  d.btFont->click();
  d.btCancel->click();
  EXPECT_EQ(d.result(), QDialog::Rejected);
  EXPECT_EQ(GetFontSize(), 9);
  struct stat st {};
  EXPECT_NE(::stat(IniPath().c_str(), &st), 0);
}

TEST_F(Settings, ApplyByItsKeyReadsANumberStillBeingTypedAndClampsIt) {
  struct Case {
    const char* field;
    const char* typed;
    int written;
  } cases[] = {
      {"history", "5", 20},    {"history", "300", 256}, {"history", "999", 256}, {"history", "45", 45},
      {"alpha", "10", 20},     {"alpha", "300", 255},   {"alpha", "128", 128},   {"maxrow", "0", 1},
      {"maxrow", "5000", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.typed);
    SetAlphaBlend(true);
    SetAlphaValue(100);
    SetHistoryNum(30);
    SetMaxRow(100);
    TfrmSetting d(nullptr);
    d.show();
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const std::string field = c.field;
    QSpinBox* spin = field == "history" ? d.cspHistory : field == "alpha" ? d.cspAlphaValue : d.cspMaxRow;
    d.pgConfig->setCurrentWidget(spin->parentWidget()->parentWidget());
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, QString::fromLatin1(c.typed));
    ASSERT_EQ(QApplication::focusWidget(), spin);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    // A mnemonic presses its button visibly, then clicks it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() == QDialog::Accepted; }));
    const int written = field == "history" ? GetHistoryNum() : field == "alpha" ? GetAlphaValue() : GetMaxRow();
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(spin->value(), c.written) << "the field shows what was written";
  }
}

TEST_F(Settings, TheFontDialogOpensOnTheConfiguredFontAndOkKeepsIt) {
  // The real font dialog, answered as a person does.
  ScopedServices real;
  real.Dialogs(&QtFileDialogs());
  TfrmSetting d(nullptr);
  d.show();
  ASSERT_EQ(d.edFontName->text(), Q("ＭＳ Ｐゴシック"));
  QString offered;
  int offeredSize = 0;
  test::ModalDriver driver;
  driver.Then<QFontDialog>([&](QFontDialog* f) {
    offered = f->currentFont().family();
    offeredSize = f->currentFont().pointSize();
    f->accept();
  });
  d.btFont->click();
  ASSERT_TRUE(driver.Done());
  // The installed face the configured name stands for, not a default one.
  EXPECT_EQ(offered, QFontInfo(d.font()).family());
  EXPECT_EQ(offered, QStringLiteral("IPAPGothic"));
  EXPECT_EQ(offeredSize, 9);
  EXPECT_EQ(d.edFontName->text(), Q("ＭＳ Ｐゴシック"));
  d.btWrite->click();
  EXPECT_EQ(GetFontName(), S("ＭＳ Ｐゴシック"));
  EXPECT_EQ(GetFontSize(), 9);

  // Another face chosen in the dialog is taken.
  TfrmSetting again(nullptr);
  again.show();
  driver.Then<QFontDialog>([&](QFontDialog* f) {
    QFont other(QStringLiteral("IPAGothic"), 11);
    f->setCurrentFont(other);
    f->accept();
  });
  again.btFont->click();
  again.btWrite->click();
  EXPECT_EQ(GetFontName(), "IPAGothic");
  EXPECT_EQ(GetFontSize(), 11);
}

TEST_F(Settings, ResultSearchListsTheWindowsAndRaisesTheChosenOne) {
  auto w = Connected();
  w->Editor()->setPlainText(QStringLiteral("SELECT 1 AS a;SELECT 2 AS b;"));
  w->Action(EditorAction::acSqlExecute)->trigger();
  WaitForRun(*w);
  auto results = w->ResultWindows();
  ASSERT_EQ(results.size(), 2u);
  TfrmResultSearch d(w.get(), results);
  GridStore& g = d.vfgResult->Store();
  ASSERT_EQ(g.Rows(), 3);
  EXPECT_EQ(g.TextAt(0, 1), S("処理日時"));
  EXPECT_EQ(g.TextAt(0, 2), S("メモ"));
  EXPECT_EQ(g.TextAt(2, 0), "2");
  EXPECT_EQ(g.TextAt(2, 1), results[1]->DateTimeText());
  EXPECT_EQ(g.TextAt(2, 2), "SELECT 2 AS b\r\n");
  g.Select(2, 2, 2, 2);
  d.vfgResultDblClick();
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // No window: header only, a double click does nothing.
  TfrmResultSearch empty(w.get(), {});
  EXPECT_EQ(empty.vfgResult->Store().Rows(), 1);
  empty.vfgResultDblClick();
  EXPECT_NE(empty.result(), QDialog::Accepted);
}

}  // namespace

namespace {

// The selector and the list keep each session's number with its item or row:
// a name holding a TAB or a ":" (the settings file takes both) shows whole
// and picks its own session.
TEST_F(ConnectDialogs, SessionsAreKeptByNumberInTheSelectorAndTheList) {
  SaveSessions("3=a\tb,0;{SQLite3 ODBC Driver}," + home.File("three.db") + ",,,\r\n" +
               "7=12:x,0;{SQLite3 ODBC Driver}," + home.File("seven.db") + ",u,pw,\r\n");
  TfrmEditor w;
  QComboBox* sel = w.SessionSelector();
  ASSERT_EQ(sel->count(), 2);
  EXPECT_EQ(sel->itemText(0), QStringLiteral("3:a\tb"));
  EXPECT_EQ(sel->itemData(0).toInt(), 3);
  EXPECT_EQ(sel->itemText(1), QStringLiteral("7:12:x"));
  EXPECT_EQ(sel->itemData(1).toInt(), 7);
  EXPECT_EQ(sel->currentIndex(), 1) << "the last restored is active";
  sel->setFocus();
  QTest::keyClick(sel, Qt::Key_Up);
  EXPECT_EQ(w.Sessions()->GetActiveNo(), 3);
  QTest::keyClick(sel, Qt::Key_Down);
  EXPECT_EQ(w.Sessions()->GetActiveNo(), 7);

  TfrmConnectList list(nullptr, *w.Sessions());
  GridStore& g = list.VSFlexGrid1->Store();
  ASSERT_EQ(g.Rows(), 3);
  const std::string rows[2][7] = {
      {"3", "", "a\tb", home.File("three.db"), "SQLite(SQLite3 ODBC Driver)", "", ""},
      {"7", "", "12:x", home.File("seven.db"), "SQLite(SQLite3 ODBC Driver)", "u", "pw"},
  };
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 7; ++c) EXPECT_EQ(g.TextAt(r, c), rows[r - 1][c - 1]) << r << ", " << c;
  g.Select(1, 1, 1, 1);
  EXPECT_EQ(list.CurrentNumber(), 3);
  prompts.answers = {kIdNo};
  list.Action(ConnectListAction::acEditDelete)->trigger();
  EXPECT_EQ(prompts.shown.back().text, "ID=3" + S("のセッションを削除します。よろしいですか？"));
  ASSERT_EQ(w.Sessions()->GetActiveNo(), 7);
  list.accept();
  EXPECT_EQ(w.Sessions()->GetActiveNo(), 3)
      << "closing the list makes the chosen row's session active";
}

TEST_F(ConnectDialogs, SelectorItemsStayWhenTheCountDoesNot) {
  SaveSessions("1=one,0;{SQLite3 ODBC Driver}," + home.File("one.db") + ",,,\r\n");
  TfrmEditor w;
  services.RunModal([this, &w](QDialog&) {
    // Rename the session: the number of sessions stays the same.
    w.Sessions()->Replace(1, "renamed", "{SQLite3 ODBC Driver}," + home.File("one.db") + ",,,");
    return static_cast<int>(QDialog::Accepted);
  });
  w.Action(EditorAction::acConnectSetting)->trigger();
  EXPECT_EQ(w.SessionSelector()->itemText(0), QStringLiteral("1:one"));
  EXPECT_TRUE(w.windowTitle().contains(QStringLiteral("[renamed]")));
}

TEST_F(Settings, ApplyingReappliesTranslucencyToTheEditor) {
  auto w = Connected();
  EXPECT_DOUBLE_EQ(w->windowOpacity(), 1.0);
  services.RunModal(test::Driving<TfrmSetting>([](TfrmSetting& s) {
    s.chkAlphaBlend->click();
    s.cspAlphaValue->setValue(128);
    s.btWrite->click();
    return s.result();
  }));
  w->Action(EditorAction::acOptionOption)->trigger();
  EXPECT_NEAR(w->windowOpacity(), 128 / 255.0, 0.01);
}

TEST_F(Settings, TaskbarSeparateGivesResultWindowsNoOwnerWindow) {
  auto w = Connected();
  w->Editor()->setPlainText(QStringLiteral("SELECT 1 AS a"));
  w->Action(EditorAction::acSqlExecute)->trigger();
  WaitForRun(*w);
  SetTaskbarSeparate(true);
  w->Action(EditorAction::acSqlExecute)->trigger();
  WaitForRun(*w);
  auto results = w->ResultWindows();
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]->parentWidget(), w.get());
  EXPECT_EQ(results[1]->parentWidget(), nullptr);
  QPointer<TfrmResult> separate(results[1]);
  w.reset();  // the editor still destroys the window it has no owner link to
  EXPECT_TRUE(separate.isNull());
}

}  // namespace

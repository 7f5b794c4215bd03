// Connecting and reading a catalog never block the window: against a
// server that accepts and never answers, and a data file that takes a while
// to load, the window shows that it waits, keeps painting, and Esc or
// キャンセル stop the wait at once, leaving the session as it was; a later
// connect works.
#include <sys/stat.h>

#include <QCursor>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "common/Actions.h"
#include "connect/Ufrmconnectlist.h"
#include "connect/Ufrmconnectsetting.h"
#include "data/FileSourceLoader.h"
#include "gui/GuiFixture.h"
#include "platform/BackgroundWork.h"
#include "schema/Ufrmtablelist.h"
#include "support/Backends.h"

using namespace tolvane;
using test::S;

namespace {

// Runs `step` every 10 ms (inside whatever event loop runs, a wait's own
// too) until it returns true.
class Poll {
 public:
  explicit Poll(std::function<bool()> step) : step_(std::move(step)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (!done_ && step_()) {
        done_ = true;
        timer_.stop();
      }
    });
    timer_.start(10);
  }
  bool Done() const { return done_; }

 private:
  std::function<bool()> step_;
  QTimer timer_;
  bool done_ = false;
};

// Counts the paint events of one window's widgets.
class PaintCounter : public QObject {
 public:
  explicit PaintCounter(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint)
      if (auto* w = qobject_cast<QWidget*>(o); w && w->window() == window_) ++count;
    return false;
  }
  int count = 0;

 private:
  QWidget* window_;
};

class ConnectWait : public test::Editor {
 protected:
  void SetUp() override {
    Editor::SetUp();
    EmptyHistory();
    SetLoginTimeout(15);
  }
  static QWidget* Panel(QMainWindow& w) {
    auto* panel = w.statusBar()->findChild<QWidget*>(QStringLiteral("pnlProgress"));
    return panel && panel->isVisible() ? panel : nullptr;
  }
  static QString PanelText(QWidget* panel) {
    return panel->findChild<QLabel*>(QStringLiteral("lblProgress"))->text();
  }
  static bool WaitCursor() {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  }
  // The small dialog of a wait, once it is the active modal window.
  static QWidget* WaitDialog() {
    QWidget* w = QApplication::activeModalWidget();
    return w && w->isVisible() && w->objectName() == QStringLiteral("dlgWait") ? w : nullptr;
  }
  static void Activate(QWidget& w) {
    QApplication::setActiveWindow(&w);
    w.activateWindow();
  }
  // Presses Esc on the widget that has the focus.
  static void PressEsc() {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
  }
  std::string SqliteDb(const std::string& name) {
    cAdo make("{SQLite3 ODBC Driver}," + home.File(name) + ",,,");
    EXPECT_TRUE(make.Connect(MissingDatabase::Create));
    return "{SQLite3 ODBC Driver}," + home.File(name) + ",,,";
  }
  // A folder of one CSV file of `rows` rows, which takes a while to load.
  std::string BigCsvFolder(int rows) {
    const std::string dir = home.File("csv");
    ::mkdir(dir.c_str(), 0755);
    std::string big = "id,name\n";
    for (int i = 0; i < rows; ++i) big += std::to_string(i) + ",text " + std::to_string(i) + "\n";
    test::WriteFile(dir + "/t.csv", big);
    return dir;
  }
  static bool LoadRunning() { return FileSourceLoader::Current().active; }
  // Presses Esc once the window's wait shows how much of a file it has
  // read; `shown` gets the text.
  static std::function<bool()> EscOnceTheLoadShows(QMainWindow& w, QString& shown) {
    return [&w, &shown] {
      QWidget* panel = Panel(w);
      if (!panel || !PanelText(panel).contains(QStringLiteral("%)"))) return false;
      shown = PanelText(panel);
      PressEsc();
      return true;
    };
  }
};

TEST_F(ConnectWait, EscStopsTheMainWindowsConnectToASilentServer) {
  test::SilentListener silent;
  // A later connect goes to the real server of the same client library
  // when the test servers run, else to a SQLite file.
  const std::vector<test::Backend> backends = test::AllBackends(home.File(""));
  auto real = [&](const char* name) {
    for (const auto& b : backends)
      if (b.name == name && !b.descriptor.empty()) return b.descriptor;
    return SqliteDb(std::string(name) + ".db");
  };
  const struct {
    std::string provider, later;
  } routes[] = {{"PostgreSQL OLE DB Provider", real("PostgreSQL")}, {"{MySQL ODBC 5.1 Driver}", real("MariaDB")}};
  for (const auto& [provider, later] : routes) {
    SaveSessions("1=silent,0;" + provider + ",127.0.0.1:" + silent.Port() + "@db,u,p,\r\n2=later,0;" + later +
                 "\r\n");
    prompts.shown.clear();
    TfrmEditor w;
    w.show();
    w.Sessions()->SetActive(1);
    w.RefreshSessionState();
    Activate(w);
    w.Editor()->setFocus();

    QString shown;
    bool cursor = false;
    int paintsWhileWaiting = 0;
    std::unique_ptr<PaintCounter> paints;
    QElapsedTimer sinceEsc, shownFor;
    Poll esc([&] {
      QWidget* panel = Panel(w);
      if (!panel) return false;
      if (!paints) {
        paints = std::make_unique<PaintCounter>(&w);
        shownFor.start();
      }
      if (shownFor.elapsed() < 600) return false;  // let it paint a while
      shown = PanelText(panel);
      cursor = WaitCursor();
      paintsWhileWaiting = paints->count;
      sinceEsc.start();
      PressEsc();
      return true;
    });
    QElapsedTimer took;
    took.start();
    w.Action(EditorAction::acConnectConnect)->trigger();
    const qint64 stoppedIn = sinceEsc.isValid() ? sinceEsc.elapsed() : -1;

    ASSERT_TRUE(esc.Done()) << provider << ": no wait was shown";
    EXPECT_TRUE(shown.startsWith(Q("接続中…  経過 "))) << shown.toStdString();
    EXPECT_TRUE(cursor) << "a wait cursor while connecting";
    EXPECT_GE(paintsWhileWaiting, 4) << "the window paints while it waits";
    EXPECT_LT(stoppedIn, 200) << provider << ": Esc stops the wait at once";
    EXPECT_LT(took.elapsed(), 5000) << provider << ": long before the login timeout";
    // Back to not connected, nothing said, nothing left over.
    EXPECT_FALSE(w.Sessions()->IsActiveConnected());
    EXPECT_TRUE(Title(w).endsWith(Q("(未接続)")));
    EXPECT_EQ(w.StatusText(2), Q("未接続"));
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown.front().text;
    EXPECT_TRUE(On(w, EditorAction::acConnectConnect));
    EXPECT_FALSE(w.Connecting());
    EXPECT_EQ(Panel(w), nullptr);
    EXPECT_FALSE(WaitCursor());
    // The attempt was told to stop, not just left: its thread ends at once.
    EXPECT_TRUE(WaitForLetGoWork(std::chrono::milliseconds(500))) << provider;

    // A later connect works.
    w.SessionSelector()->setCurrentIndex(1);
    w.cboSessionsChange();
    w.Action(EditorAction::acConnectConnect)->trigger();
    EXPECT_TRUE(w.Sessions()->IsActiveConnected()) << provider << " then " << later;
    EXPECT_TRUE(Title(w).endsWith(Q("(接続中)")));
    EXPECT_TRUE(prompts.shown.empty()) << prompts.shown.front().text;
  }
}

// The connection list and the connection test are modal: their wait is a
// small dialog whose キャンセル has the focus; Esc or a click stops it.
TEST_F(ConnectWait, TheConnectionListAndTheTestWaitInADialogThatStops) {
  test::SilentListener silent;
  const std::string later = SqliteDb("later.db");
  const std::string silentPg = "PostgreSQL OLE DB Provider,127.0.0.1:" + silent.Port() + "@db,u,p,";
  SaveSessions("1=silent,0;" + silentPg + "\r\n2=later,0;" + later + "\r\n");
  TfrmEditor w;
  w.show();
  TfrmConnectList list(&w, *w.Sessions());
  list.show();
  Activate(list);
  GridStore& g = list.VSFlexGrid1->Store();
  g.SetRow(1);

  QString shown, focused;
  Poll esc([&] {
    // Esc as a person presses it: once the dialog is there and active.
    QWidget* d = WaitDialog();
    if (!d || QApplication::activeWindow() != d) return false;
    shown = PanelText(d);
    focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    PressEsc();
    return true;
  });
  list.Action(ConnectListAction::acConnectConnect)->trigger();
  ASSERT_TRUE(esc.Done()) << "no wait dialog was shown";
  EXPECT_TRUE(shown.startsWith(Q("接続中…"))) << shown.toStdString();
  EXPECT_EQ(focused, QStringLiteral("btnProgressCancel"));
  EXPECT_EQ(GetCellText(g, 1, 2), "");
  EXPECT_FALSE(w.Sessions()->IsConnected(1));
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_TRUE(list.isVisible()) << "Esc stops the wait, not the list";
  EXPECT_EQ(WaitDialog(), nullptr);

  g.SetRow(2);
  list.Action(ConnectListAction::acConnectConnect)->trigger();
  EXPECT_EQ(GetCellText(g, 2, 2), S("接続中"));
  EXPECT_TRUE(w.Sessions()->IsConnected(2));

  // The test of the silent session's settings: キャンセル stops it, and
  // neither a success nor a failure is said.
  TfrmConnectSetting edit(&list, 1, *w.Sessions());
  edit.show();
  Activate(edit);
  Poll click([&] {
    QWidget* d = WaitDialog();
    if (!d) return false;
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btnProgressCancel")), Qt::LeftButton);
    return true;
  });
  QElapsedTimer took;
  took.start();
  edit.btnConnectTest->click();
  ASSERT_TRUE(click.Done());
  EXPECT_LT(took.elapsed(), 3000);
  EXPECT_TRUE(prompts.shown.empty());
  // A test that connects says so, with no wait to be seen.
  edit.cboDataSourceType->setCurrentIndex(edit.cboDataSourceType->findText(QStringLiteral("SQLite(SQLite3 ODBC Driver)")));
  edit.edtDataSourceName->setText(ToQ(home.File("later.db")));
  edit.btnConnectTest->click();
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, S("接続に成功しました。"));
}

// A data file that takes a while to load shows its rows and percentage in
// the status bar while the session connects; Esc stops the load itself.
// Its catalog (the table list reads the file again) waits the same way.
TEST_F(ConnectWait, AFileSourceShowsItsLoadAndEscStopsIt) {
  const std::string dir = BigCsvFolder(1'500'000);
  SaveSessions("1=csv,0;Microsoft.Jet.OLEDB.4.0," + dir + ",,,Text\r\n");
  TfrmEditor w;
  w.show();
  Activate(w);
  w.Editor()->setFocus();

  QString shown;
  Poll esc(EscOnceTheLoadShows(w, shown));
  w.Action(EditorAction::acConnectConnect)->trigger();
  ASSERT_TRUE(esc.Done());
  EXPECT_TRUE(shown.contains(Q("ファイル読み込み中: "))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(Q(" 行 ("))) << shown.toStdString();
  EXPECT_FALSE(w.Sessions()->IsActiveConnected());
  EXPECT_TRUE(prompts.shown.empty());
  // The load itself stopped.
  EXPECT_TRUE(WaitForLetGoWork(std::chrono::milliseconds(1000)));
  EXPECT_FALSE(LoadRunning());

  // Without Esc it connects.
  w.Action(EditorAction::acConnectConnect)->trigger();
  ASSERT_TRUE(w.Sessions()->IsActiveConnected());

  // Ctrl+T: the catalog's own load shows in the editor's status bar; Esc
  // stops it and no list opens.
  Activate(w);
  w.Editor()->setFocus();
  Poll escCatalog(EscOnceTheLoadShows(w, shown));
  QTest::keyClick(w.Editor(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_TRUE(escCatalog.Done());
  EXPECT_TRUE(shown.startsWith(Q("テーブル一覧を読み込み中…"))) << shown.toStdString();
  EXPECT_TRUE(w.TableLists().empty());
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_TRUE(WaitForLetGoWork(std::chrono::milliseconds(1000)));
  EXPECT_FALSE(LoadRunning());
  QTest::keyClick(w.Editor(), Qt::Key_T, Qt::ControlModifier);
  ASSERT_EQ(w.TableLists().size(), 1u);
  EXPECT_EQ(GetCellText(w.TableLists()[0]->Grid(), 1, 1), "t#csv");
}

// The sessions saved as connected reconnect after the window shows, which
// paints meanwhile; closing it stops the wait at once and then closes.
TEST_F(ConnectWait, TheReconnectAtStartWaitsInTheShownWindow) {
  test::SilentListener silent;
  SaveSessions("1=silent,1;PostgreSQL OLE DB Provider,127.0.0.1:" + silent.Port() + "@db,u,p,\r\n");
  TfrmEditor w;
  w.show();
  EXPECT_FALSE(w.Restored());
  bool shown = false;
  QElapsedTimer sinceClose;
  Poll close([&] {
    QWidget* panel = Panel(w);
    if (!panel) return false;
    shown = w.isVisible() && w.Connecting() && PanelText(panel).startsWith(Q("接続中…"));
    sinceClose.start();
    w.close();
    return true;
  });
  QDeadlineTimer deadline(10000);
  while (!w.Restored() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(close.Done());
  EXPECT_TRUE(shown);
  // The close was held until the wait ended, then done.
  while (w.isVisible() && sinceClose.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(w.isVisible());
  EXPECT_LT(sinceClose.elapsed(), 1000);
  EXPECT_TRUE(prompts.shown.empty());
  EXPECT_TRUE(WaitForLetGoWork(std::chrono::milliseconds(500)));
}

}  // namespace

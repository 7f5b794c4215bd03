// The run seen from the window: F5 works on a worker thread while the window
// stays usable; a run can be cancelled and the window closed under it.
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <algorithm>
#include <chrono>

#include "GuiFixture.h"
#include "history/cAdoSqlHistorys.h"
#include "result/Ufrmresult.h"
#include "settings/Fpath.h"
#include "support/Backends.h"

using namespace tolvane;
using test::S;

namespace {

class RunWindow : public test::Editor {
 protected:
  // Statements that each take a while on a table of many rows, all different.
  static std::string SlowStatements(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i)
      text += "UPDATE t SET name = name WHERE id > -" + std::to_string(i) + ";\n";
    return text;
  }
  static int FinishedEntries(TfrmEditor& w) {
    return static_cast<int>(w.Monitor()->toPlainText().count(Q("件処理しました。")));
  }
  static void WaitForEntries(TfrmEditor& w, int n) {
    QDeadlineTimer deadline(30000);
    while (FinishedEntries(w) < n && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  std::unique_ptr<TfrmEditor> ConnectedTo(const std::string& descriptor) {
    WriteConnect("1", "db,1;" + descriptor);
    EmptyHistory();
    auto w = std::make_unique<TfrmEditor>();
    w->show();
    w->RestoreConnections();
    return w;
  }
  // Keys reach the window's shortcuts only in the active window.
  static void Activate(TfrmEditor& w) {
    QApplication::setActiveWindow(&w);
    w.Editor()->setFocus();
  }
};

TEST_F(RunWindow, ClosingMidRunAsksCancelsAndKeepsExactlyTheFinishedStatements) {
  MakeTable(200000);
  auto w = Connected();
  w->Editor()->setPlainText(ToQ(SlowStatements(25)));
  w->Action(EditorAction::acSqlExecute)->trigger();
  ASSERT_TRUE(w->Running());
  WaitForEntries(*w, 2);
  ASSERT_TRUE(w->Running()) << "the run should still be going";

  // Answer No first: nothing happens.
  prompts.answers = {kIdNo};
  EXPECT_FALSE(w->close());
  ASSERT_EQ(prompts.shown.size(), 1u);
  EXPECT_EQ(prompts.shown[0].text, S("SQLを実行中です。実行を中止して終了しますか？"));
  EXPECT_TRUE(w->isVisible());

  // Then Yes: the run is cancelled and the window closes once the worker stopped.
  prompts.answers = {kIdYes};
  w->close();
  QDeadlineTimer deadline(10000);
  while ((w->Running() || w->isVisible()) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(w->Running());
  EXPECT_FALSE(w->isVisible());
  const int finished = FinishedEntries(*w);
  EXPECT_LT(finished, 25);
  EXPECT_TRUE(w->Monitor()->toPlainText().contains(Q("実行を中止しました。")));
  w.reset();  // nothing crashes when the window goes

  cAdoSqlHistorys saved(30);
  ASSERT_TRUE(saved.LoadFromFile(HistoryFileName()));
  EXPECT_EQ(saved.GetCount(), finished) << "the history holds exactly the finished statements";
  for (int i = 0; i < saved.GetCount(); ++i)
    EXPECT_EQ(saved.At(i).sql, "UPDATE t SET name = name WHERE id > -" + std::to_string(i + 1));
  EXPECT_EQ(prompts.shown.size(), 2u) << "no other message";
}

// The run ends while the close question is still open: Yes then closes the
// window as usual (before, the runner was gone and the answer crashed).
TEST_F(RunWindow, ARunThatEndsWhileTheCloseQuestionIsOpenStillCloses) {
  MakeTable(20000);
  auto w = Connected();
  w->Editor()->setPlainText(ToQ(SlowStatements(3)));
  w->Action(EditorAction::acSqlExecute)->trigger();
  ASSERT_TRUE(w->Running());
  prompts.answers = {kIdYes};
  prompts.whileShown = [&w] {
    QDeadlineTimer deadline(30000);
    while (w->Running() && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  };
  w->close();
  prompts.whileShown = nullptr;
  EXPECT_FALSE(w->Running());
  QDeadlineTimer deadline(5000);
  while (w->isVisible() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(FinishedEntries(*w), 3) << "the run had finished whole";
  ASSERT_EQ(prompts.shown.size(), 1u);
  w.reset();
  cAdoSqlHistorys saved(30);
  ASSERT_TRUE(saved.LoadFromFile(HistoryFileName()));
  EXPECT_EQ(saved.GetCount(), 3) << "closed as usual: the history was saved";
}

TEST_F(RunWindow, F5DuringARunDoesNothingAndSessionCommandsWait) {
  MakeTable(100000);
  auto w = Connected();
  w->Editor()->setPlainText(ToQ(SlowStatements(6)));
  Activate(*w);
  QStringList messages;
  QObject::connect(w->statusBar(), &QStatusBar::messageChanged,
                   [&messages](const QString& m) { messages << m; });
  QTest::keyClick(w->Editor(), Qt::Key_F5);
  ASSERT_TRUE(w->Running());
  EXPECT_FALSE(On(*w, EditorAction::acSqlExecute));
  EXPECT_TRUE(On(*w, EditorAction::acSqlCancel));
  EXPECT_TRUE(w->Action(EditorAction::acSqlCancel)->isVisible());
  using enum EditorAction;
  for (EditorAction a : {acConnectConnect, acConnectDisConnect, acConnectSetting, asSqlPrev, acSqlNext,
                         acFileOpen, acFileNew, actDispTable})
    EXPECT_FALSE(On(*w, a)) << NameOf(*w, a);
  EXPECT_FALSE(w->SessionSelector()->isEnabled());
  // F5 again, and the command itself: neither starts a second run.
  QTest::keyClick(w->Editor(), Qt::Key_F5);
  w->ExecuteSql();
  WaitForRun(*w);
  // The status bar told which statement ran and for how long (statement
  // starts are shown in batches: the latest of each).
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const QString& m) {
    return m.contains(Q(" / 6 文目")) && m.contains(Q("経過"));
  })) << messages.join(QLatin1Char('|')).toStdString();
  WaitForRun(*w);
  EXPECT_EQ(FinishedEntries(*w), 6) << "every statement ran exactly once";
  EXPECT_EQ(w->History()->GetCount(), 6);
  EXPECT_TRUE(On(*w, EditorAction::acSqlExecute));
  EXPECT_FALSE(On(*w, EditorAction::acSqlCancel));
  EXPECT_FALSE(w->Action(EditorAction::acSqlCancel)->isVisible());
  EXPECT_TRUE(On(*w, EditorAction::asSqlPrev));
  EXPECT_TRUE(w->SessionSelector()->isEnabled());
  EXPECT_TRUE(w->statusBar()->currentMessage().isEmpty());
  EXPECT_TRUE(prompts.shown.empty());
}

// While the window asks about statement k, its status line names statement
// k, and the monitor holds the entries of the statements before it and no
// later one: the worker waits for the answer.
TEST_F(RunWindow, AQuestionOrAFailureIsShownAfterEverythingBeforeItAndHoldsTheRun) {
  MakeTable(10);
  SetMaxRow(5);
  auto w = Connected();
  w->Editor()->setPlainText(QStringLiteral(
      "UPDATE t SET name = name WHERE id = 1;SELECT * FROM t;UPDATE t SET name = name WHERE id = 2;"
      "SELECT nosuch FROM t;UPDATE t SET name = name WHERE id = 3;"));
  std::vector<std::pair<QString, int>> seen;  // status line and entries, at each box
  prompts.whileShown = [&] {
    seen.emplace_back(w->statusBar()->currentMessage(), FinishedEntries(*w));
    QTest::qWait(100);  // the worker would go on now if it did not wait
    EXPECT_EQ(FinishedEntries(*w), seen.back().second) << "nothing runs while the box is open";
  };
  prompts.answers = {kIdYes};
  w->Action(EditorAction::acSqlExecute)->trigger();
  WaitForRun(*w);
  prompts.whileShown = nullptr;
  ASSERT_EQ(prompts.shown.size(), 2u);
  EXPECT_EQ(prompts.shown[0].caption, S("表示件数の確認"));
  EXPECT_EQ(prompts.shown[1].text, "SQL 文を実行できません。\nno such column: nosuch (SQLite 1)");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].first.contains(Q("2 / 5 文目"))) << seen[0].first.toStdString();
  EXPECT_EQ(seen[0].second, 1);
  EXPECT_TRUE(seen[1].first.contains(Q("4 / 5 文目"))) << seen[1].first.toStdString();
  EXPECT_EQ(seen[1].second, 3);
  EXPECT_EQ(FinishedEntries(*w), 4);
  EXPECT_EQ(w->ResultWindows().size(), 1u);
}

// A run that floods the window: every entry reaches the monitor, in order,
// and the result windows come in statement order among them.
TEST_F(RunWindow, EveryMonitorEntryArrivesInOrder) {
  MakeTable(10);
  auto w = Connected();
  const int n = 3000;
  std::string text;
  for (int i = 1; i <= n; ++i) {
    text += "UPDATE t SET name = name WHERE id = " + std::to_string(-i) + ";\n";
    if (i % 1000 == 0) text += "SELECT " + std::to_string(i) + " AS n;\n";
  }
  w->Editor()->setPlainText(ToQ(text));
  w->Action(EditorAction::acSqlExecute)->trigger();
  WaitForRun(*w);
  const QStringList lines = w->Monitor()->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 2 * (n + 3));
  int update = 0, select = 0;
  for (int i = 0; i < lines.size(); i += 2) {
    if (lines[i].startsWith(QStringLiteral("SELECT"))) {
      select += 1000;
      EXPECT_EQ(lines[i], QStringLiteral("SELECT %1 AS n").arg(select));
      EXPECT_EQ(update, select) << "a query's entry follows the commands before it";
    } else {
      ++update;
      ASSERT_EQ(lines[i], QStringLiteral("UPDATE t SET name = name WHERE id = %1").arg(-update));
    }
    EXPECT_TRUE(lines[i + 1].startsWith(Q("0件処理しました。")) || lines[i + 1].startsWith(Q("1件処理しました。")));
  }
  EXPECT_EQ(update, n);
  const auto results = w->ResultWindows();
  ASSERT_EQ(results.size(), 3u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(results[k]->Grid().TextAt(1, 1), std::to_string(1000 * (k + 1)));
}

TEST_F(RunWindow, EscInTheEditorCancelsALongPostgreSqlQueryWithinASecond) {
  auto pg = test::AllBackends(home.path())[1];
  if (pg.descriptor.empty()) GTEST_SKIP() << pg.skipReason;
  auto w = ConnectedTo(pg.descriptor);
  ASSERT_TRUE(w->Sessions()->IsActiveConnected());
  w->Editor()->setPlainText(QStringLiteral("SELECT 1 AS a;SELECT pg_sleep(30);SELECT 2 AS b;"));
  w->Action(EditorAction::acSqlExecute)->trigger();
  WaitForEntries(*w, 1);
  QTest::qWait(300);  // the sleep is running
  ASSERT_TRUE(w->Running());
  Activate(*w);
  QElapsedTimer took;
  took.start();
  QTest::keyClick(w->Editor(), Qt::Key_Escape);
  WaitForRun(*w);
  EXPECT_LT(took.elapsed(), 1000);
  const QStringList lines = w->Monitor()->toPlainText().split(QLatin1Char('\n'));
  EXPECT_EQ(lines.last(), Q("実行を中止しました。 (2 / 3 文目)"));
  EXPECT_EQ(FinishedEntries(*w), 1);
  EXPECT_EQ(w->ResultWindows().size(), 1u);
  EXPECT_EQ(w->History()->GetCount(), 1);
  EXPECT_TRUE(prompts.shown.empty()) << "a cancel shows no error";
  // The tool-bar button cancels too.
  w->Editor()->setPlainText(QStringLiteral("SELECT pg_sleep(30)"));
  w->Action(EditorAction::acSqlExecute)->trigger();
  QTest::qWait(300);
  took.restart();
  w->Action(EditorAction::acSqlCancel)->trigger();
  WaitForRun(*w);
  EXPECT_LT(took.elapsed(), 1000);
  EXPECT_EQ(w->Monitor()->toPlainText().split(QLatin1Char('\n')).last(),
            Q("実行を中止しました。 (1 / 1 文目)"));
}

TEST_F(RunWindow, EscCancelsAMariaDbSleepWithinASecondAndTheSessionRunsOn) {
  auto my = test::AllBackends(home.path())[2];
  if (my.descriptor.empty()) GTEST_SKIP() << my.skipReason;
  auto w = ConnectedTo(my.descriptor);
  ASSERT_TRUE(w->Sessions()->IsActiveConnected());
  w->Editor()->setPlainText(QStringLiteral("SELECT SLEEP(30);SELECT 2 AS b;"));
  w->Action(EditorAction::acSqlExecute)->trigger();
  QTest::qWait(300);  // the sleep is running
  ASSERT_TRUE(w->Running());
  Activate(*w);
  QElapsedTimer took;
  took.start();
  QTest::keyClick(w->Editor(), Qt::Key_Escape);
  WaitForRun(*w);
  EXPECT_LT(took.elapsed(), 1000);
  EXPECT_EQ(w->Monitor()->toPlainText().split(QLatin1Char('\n')).last(),
            Q("実行を中止しました。 (1 / 2 文目)"));
  EXPECT_TRUE(prompts.shown.empty()) << "a cancel shows no error";
  // KILL QUERY ended the statement, not the session.
  w->Editor()->setPlainText(QStringLiteral("SELECT 2 AS b;"));
  w->Action(EditorAction::acSqlExecute)->trigger();
  WaitForRun(*w);
  EXPECT_EQ(w->ResultWindows().size(), 1u);
  EXPECT_TRUE(prompts.shown.empty());
}

// A data file that changed is read again for the run: its progress shows in
// the status bar once it takes a while, and Esc stops it as it stops a query.
TEST_F(RunWindow, AReloadOfADataFileShowsItsProgressAndStopsOnEsc) {
  const std::string dir = home.File("csv");
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  test::WriteFile(dir + "/t.csv", "a,b\n1,x\n");
  auto w = ConnectedTo("Microsoft.Jet.OLEDB.4.0," + dir + ",,,Text");
  ASSERT_TRUE(w->Sessions()->IsActiveConnected());
  std::string big = "a,b\n";
  for (int i = 0; i < 5'000'000; ++i) big += std::to_string(i) + ",text " + std::to_string(i) + "\n";
  test::WriteFile(dir + "/t.csv", big);
  big = std::string();
  w->Editor()->setPlainText(QStringLiteral("SELECT count(*) FROM [t#csv]"));
  w->Action(EditorAction::acSqlExecute)->trigger();
  QDeadlineTimer deadline(30000);
  while (w->Running() && !w->statusBar()->currentMessage().contains(Q("ファイル読み込み中")) &&
         !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_TRUE(w->Running());
  EXPECT_TRUE(w->statusBar()->currentMessage().contains(QStringLiteral("%)")))
      << w->statusBar()->currentMessage().toStdString();
  Activate(*w);
  QTest::keyClick(w->Editor(), Qt::Key_Escape);
  WaitForRun(*w);
  EXPECT_EQ(w->Monitor()->toPlainText().split(QLatin1Char('\n')).last(),
            Q("実行を中止しました。 (1 / 1 文目)"));
  EXPECT_TRUE(prompts.shown.empty()) << "a cancel shows no error";
  EXPECT_TRUE(w->ResultWindows().empty());
}

TEST_F(RunWindow, AServerThatNeverAnswersFailsTheConnectWithinTheLoginTimeout) {
  test::SilentListener silent;
  const std::string& port = silent.Port();

  SetLoginTimeout(2);
  // Both client libraries: libpq and MariaDB Connector/C.
  for (const std::string provider : {"PostgreSQL OLE DB Provider", "{MySQL ODBC 5.1 Driver}"}) {
    WriteConnect("1", "silent,0;" + provider + ",127.0.0.1:" + port + "@db,u,p,");
    EmptyHistory();
    prompts.shown.clear();
    TfrmEditor w;
    w.show();
    ASSERT_TRUE(On(w, EditorAction::acConnectConnect));
    QElapsedTimer took;
    took.start();
    w.Action(EditorAction::acConnectConnect)->trigger();
    EXPECT_LT(took.elapsed(), 3000) << provider << ": login timeout plus a second";
    EXPECT_GE(took.elapsed(), 1500) << provider << ": the timeout was the one set";
    ASSERT_EQ(prompts.shown.size(), 1u) << provider;
    EXPECT_NE(prompts.shown[0].text.find("timeout"), std::string::npos) << prompts.shown[0].text;
    EXPECT_FALSE(w.Sessions()->IsActiveConnected());
    EXPECT_TRUE(Title(w).endsWith(Q("(未接続)")));
  }
}

TEST_F(RunWindow, LoginTimeoutDefaultsToFifteenSeconds) {
  EXPECT_EQ(GetLoginTimeout(), 15);
  test::WriteFile(IniPath(), "[Option]\r\nLoginTimeout=4\r\n");
  EXPECT_EQ(GetLoginTimeout(), 4);
}

}  // namespace

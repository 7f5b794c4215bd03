// A run as a stream of values: the controller hands out what happened in
// order and waits for the window only where the user must answer; a cancel
// or a window that goes answers for the user.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "run/RunController.h"
#include "settings/Fbrenmoini.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

class Controller : public test::HomeTest {
 protected:
  void SetUp() override {
    sessions.Add(1, "db", "{SQLite3 ODBC Driver}," + home.File("c.db") + ",,,");
    ASSERT_TRUE(test::Ok(sessions.ConnectActive()));
    int rows = 0;
    ASSERT_TRUE(test::Ok(sessions.ExecuteCommand("CREATE TABLE t (a INTEGER)", rows)));
    ASSERT_TRUE(test::Ok(sessions.ExecuteCommand("INSERT INTO t VALUES (1), (2), (3)", rows)));
  }
  // Waits (at most 20 s) until events are waiting, then takes them.
  std::deque<RunEvent> Next() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait_for(lock, std::chrono::seconds(20), [this] { return woken > 0; });
    woken = 0;
    lock.unlock();
    return run.TakeEvents();
  }
  // Takes events until the run has finished, answering with `answer` and
  // handing every event to `seen`; then ends the run.
  template <typename Seen>
  void Finish(bool answer, Seen seen) {
    for (int rounds = 0; rounds < 10000; ++rounds) {
      for (RunEvent& e : Next()) {
        if (auto* q = std::get_if<RowCountQuestion>(&e)) q->answer->Give(answer);
        if (auto* f = std::get_if<StatementFailure>(&e)) f->seen->Give(true);
        const bool done = std::holds_alternative<RunFinished>(e);
        seen(e);
        if (done) {
          run.EndRun();
          return;
        }
      }
    }
    ADD_FAILURE() << "the run did not finish";
  }

  cAdoSessions sessions;
  cAdoSqlHistorys history{30};
  std::mutex m;
  std::condition_variable cv;
  int woken = 0;
  RunController run{[this] {
    std::lock_guard<std::mutex> lock(m);
    ++woken;
    cv.notify_all();
  }};
};

// A compact trace of the events: S<k>/<n>, E (entry), R<rows>, F, Q, X (end).
std::string Trace(const RunEvent& e) {
  if (auto* s = std::get_if<StatementStarted>(&e)) return "S" + std::to_string(s->k) + "/" + std::to_string(s->n);
  if (std::holds_alternative<MonitorEntry>(e)) return "E";
  if (auto* r = std::get_if<QueryResult>(&e)) return "R" + std::to_string(r->records.RecordCount());
  if (std::holds_alternative<StatementFailure>(e)) return "F";
  if (std::holds_alternative<RowCountQuestion>(e)) return "Q";
  return "X";
}

TEST_F(Controller, EveryEventComesOutInOrderAndTheRunEnds) {
  ASSERT_TRUE(run.Start(sessions, history, "UPDATE t SET a = a;SELECT * FROM t;SELECT nosuch FROM t;SELECT 1;"));
  EXPECT_TRUE(run.Running());
  EXPECT_FALSE(run.Start(sessions, history, "SELECT 2")) << "one run at a time";
  std::string trace;
  std::vector<std::string> entries;
  std::string failure;
  Finish(true, [&](RunEvent& e) {
    trace += Trace(e) + " ";
    if (auto* m = std::get_if<MonitorEntry>(&e)) entries.push_back(test::EntryHead(m->text));
    if (auto* f = std::get_if<StatementFailure>(&e)) failure = f->status.Message();
  });
  EXPECT_EQ(trace, "S1/4 E S2/4 E R3 S3/4 F S4/4 E R1 X ");
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0], "UPDATE t SET a = a\n3" + S("件処理しました。"));
  EXPECT_EQ(entries[1], "SELECT * FROM t\n3" + S("件処理しました。"));
  EXPECT_EQ(failure, "SQL 文を実行できません。\nno such column: nosuch (SQLite 1)");
  EXPECT_FALSE(run.Running());
  EXPECT_EQ(history.GetCount(), 3);
  // Another run may start now.
  ASSERT_TRUE(run.Start(sessions, history, "SELECT 5;"));
  std::string again;
  Finish(true, [&](RunEvent& e) { again += Trace(e) + " "; });
  EXPECT_EQ(again, "S1/1 E R1 X ");
}

TEST_F(Controller, TheQuestionWaitsForTheWindowAndACancelAnswersNo) {
  SetMaxRow(2);
  ASSERT_TRUE(run.Start(sessions, history, "SELECT * FROM t;SELECT 1;"));
  std::shared_ptr<RunAnswer> asked;
  std::string trace;
  while (!asked) {
    for (RunEvent& e : Next()) {
      trace += Trace(e) + " ";
      if (auto* q = std::get_if<RowCountQuestion>(&e)) {
        EXPECT_EQ(q->message, "2" + S("件を越えるデータが抽出されました。表示してもよろしいですか？"));
        asked = q->answer;
      }
    }
  }
  // The worker waits: nothing more comes while the question is open.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(run.TakeEvents().empty());
  EXPECT_FALSE(asked->Given());
  run.Cancel();
  EXPECT_FALSE(asked->Wait()) << "a cancel answers No";
  std::vector<std::string> entries;
  Finish(true, [&](RunEvent& e) {
    trace += Trace(e) + " ";
    if (auto* m = std::get_if<MonitorEntry>(&e)) entries.push_back(m->text);
  });
  // The declined query shows nothing but keeps its history entry; the run
  // stops at the next statement.
  EXPECT_EQ(trace.find('R'), std::string::npos) << trace;
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().rfind(S("実行を中止しました。"), 0), 0u) << entries.back();
  EXPECT_GE(history.GetCount(), 1);
}

TEST_F(Controller, AWindowThatGoesNeverWaitsForAnswersOrDrainsEvents) {
  SetMaxRow(1);
  ASSERT_TRUE(run.Start(sessions, history, "SELECT nosuch FROM t;SELECT * FROM t;"));
  // The failure waits to be seen; the window goes without looking.
  bool failed = false;
  while (!failed)
    for (RunEvent& e : Next()) failed = failed || std::holds_alternative<StatementFailure>(e);
  const auto t0 = std::chrono::steady_clock::now();
  run.StopAndWait();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2));
  EXPECT_FALSE(run.Running());
  EXPECT_TRUE(run.TakeEvents().empty());
  EXPECT_FALSE(run.Start(sessions, history, "SELECT 1")) << "a stopped controller runs nothing more";
}

TEST_F(Controller, ClosingDuringARunDropsTheResultsStillToCome) {
  ASSERT_TRUE(run.Start(sessions, history, "SELECT nosuch FROM t;SELECT * FROM t;SELECT 1;"));
  bool failed = false;
  std::string trace;
  while (!failed) {
    for (RunEvent& e : Next()) {
      trace += Trace(e) + " ";
      if (std::holds_alternative<StatementFailure>(e)) failed = true;
    }
  }
  run.CloseWhenStopped();
  EXPECT_TRUE(run.ClosePending());
  EXPECT_TRUE(run.CancelRequested());
  Finish(true, [&](RunEvent& e) { trace += Trace(e) + " "; });
  EXPECT_EQ(trace.find('R'), std::string::npos) << "no result window for a window that goes: " << trace;
  EXPECT_FALSE(run.Running());
}

}  // namespace

#pragma once
// One run of the editor text on a thread of its own, handed to the window as
// a stream of values: statement starts, monitor entries, query results,
// failures, the row-count question and the end. The controller owns the
// worker thread, the cancel path and what closing the window during a run
// does; the window takes the events at its own pace and only shows them.
//
// The worker never waits for the window except for an answer the user must
// give (the row-count question, a failure's box); a cancel answers those
// itself, so a run being cancelled or a window going never waits on them.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "data/DbStatus.h"
#include "run/QueryResult.h"
#include "run/SqlRunner.h"

namespace tolvane {

// An answer the worker waits for; the first one given counts.
class RunAnswer {
 public:
  void Give(bool yes);
  bool Given() const;
  // Waits until an answer is given and returns it.
  bool Wait();

 private:
  mutable std::mutex mutex_;
  std::condition_variable given_;
  std::optional<bool> answer_;
};

// Statement k of n (from 1) is about to run.
struct StatementStarted {
  int k = 0, n = 0;
};
// One monitor entry, to be appended as a line of its own.
struct MonitorEntry {
  std::string text;
};
// The question "表示件数の確認"; the worker waits for `answer` (true: show).
struct RowCountQuestion {
  std::string message;
  std::shared_ptr<RunAnswer> answer;
};
// A failed or timed-out statement; the worker goes on once `seen` is given.
struct StatementFailure {
  DbStatus status;
  std::shared_ptr<RunAnswer> seen;
};
// The run has ended; nothing follows.
struct RunFinished {
  SqlRunSummary summary;
};
using RunEvent =
    std::variant<StatementStarted, MonitorEntry, QueryResult, RowCountQuestion, StatementFailure, RunFinished>;

class RunController : private ISqlRunHost {
 public:
  // `wake` is called from the worker whenever events are waiting where none
  // were; the window then takes them on its own thread (TakeEvents).
  explicit RunController(std::function<void()> wake);
  // Stops a run that is still going (StopAndWait).
  ~RunController() override;
  RunController(const RunController&) = delete;
  RunController& operator=(const RunController&) = delete;

  // Starts a run of the editor text; false, doing nothing, while one goes
  // on. The sessions and the history are the worker's until the run ends.
  bool Start(cAdoSessions& sessions, cAdoSqlHistorys& history, std::string editorText);
  // From Start until the window has ended the run (EndRun).
  bool Running() const;
  // Seconds since the run started.
  double Seconds() const;

  // Cancels the run: the driver's cancel is sent from a thread of its own
  // (it may wait on the network), then questions waiting are answered No and
  // failures waiting count as seen. The run then stops where it is.
  void Cancel();
  bool CancelRequested() const;

  // The window is to close once the run has stopped: the run is cancelled
  // and the results still to come are dropped.
  void CloseWhenStopped();
  bool ClosePending() const;

  // Cancels and waits for the worker and the cancel to end, dropping the
  // events not taken: for a window that is being destroyed.
  void StopAndWait();

  // The events waiting, oldest first; the window's thread only.
  std::deque<RunEvent> TakeEvents();
  // After the window has handled RunFinished: the threads are joined and
  // another run may start.
  void EndRun();

 private:
  // ISqlRunHost, on the worker's thread.
  bool ConfirmRowCount(const std::string& message) override;
  void ReportFailure(const DbStatus& status) override;
  void AppendMonitor(const std::string& entry) override;
  void ShowResult(QueryResult result) override;
  void StatementStarting(int k, int n) override;

  // Queues an event; with `answer`, waits for it unless a cancel came first.
  void Push(RunEvent event, const std::shared_ptr<RunAnswer>& answer = nullptr);
  // Answers every question waiting No and marks every failure waiting seen.
  void ReleaseWaiting();
  void Join();

  std::function<void()> wake_;
  std::unique_ptr<SqlRunner> runner_;
  std::thread worker_;
  std::thread canceller_;
  std::chrono::steady_clock::time_point start_;

  mutable std::mutex mutex_;
  std::deque<RunEvent> events_;
  std::deque<std::shared_ptr<RunAnswer>> waiting_;
  bool running_ = false;
  bool cancel_ = false;
  bool closePending_ = false;
  bool stopped_ = false;  // StopAndWait: nothing more is queued or woken
};

}  // namespace tolvane

#include "run/RunController.h"

#include <utility>

namespace tolvane {

void RunAnswer::Give(bool yes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (answer_) return;
    answer_ = yes;
  }
  given_.notify_all();
}

bool RunAnswer::Given() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return answer_.has_value();
}

bool RunAnswer::Wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  given_.wait(lock, [this] { return answer_.has_value(); });
  return *answer_;
}

RunController::RunController(std::function<void()> wake) : wake_(std::move(wake)) {}

RunController::~RunController() { StopAndWait(); }

bool RunController::Start(cAdoSessions& sessions, cAdoSqlHistorys& history, std::string editorText) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_ || stopped_) return false;
    running_ = true;
    cancel_ = false;
    closePending_ = false;
    events_.clear();
    waiting_.clear();
  }
  start_ = std::chrono::steady_clock::now();
  runner_ = std::make_unique<SqlRunner>(sessions, history, static_cast<ISqlRunHost&>(*this));
  worker_ = std::thread([this, text = std::move(editorText)]() mutable {
    SqlRunSummary summary;
    try {
      summary = runner_->Run(std::move(text));
    } catch (const std::exception& e) {
      // The run itself broke (out of memory, say): said once, at its end.
      Push(StatementFailure{DbStatus::Failure(e.what()), std::make_shared<RunAnswer>()});
    }
    Push(RunFinished{summary});
  });
  return true;
}

bool RunController::Running() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

double RunController::Seconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void RunController::Cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || cancel_) return;
    cancel_ = true;
  }
  // The thread ends before the run does: the worker cannot leave a statement
  // while the driver is cancelling it. An answer waiting is given once the
  // run knows of the cancel, so that the worker stops at the next statement.
  canceller_ = std::thread([this] {
    runner_->Cancel();
    ReleaseWaiting();
  });
}

bool RunController::CancelRequested() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancel_;
}

void RunController::CloseWhenStopped() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_) return;
    closePending_ = true;
  }
  Cancel();
}

bool RunController::ClosePending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return closePending_;
}

void RunController::StopAndWait() {
  if (!Running()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closePending_ = true;
    stopped_ = true;
  }
  Cancel();
  ReleaseWaiting();
  Join();
  std::lock_guard<std::mutex> lock(mutex_);
  events_.clear();
  running_ = false;
}

std::deque<RunEvent> RunController::TakeEvents() {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::exchange(events_, {});
}

void RunController::EndRun() {
  Join();
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
}

void RunController::Join() {
  if (worker_.joinable()) worker_.join();
  if (canceller_.joinable()) canceller_.join();
  runner_.reset();
}

void RunController::ReleaseWaiting() {
  std::deque<std::shared_ptr<RunAnswer>> waiting;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting.swap(waiting_);
  }
  for (const auto& a : waiting) a->Give(false);
}

void RunController::Push(RunEvent event, const std::shared_ptr<RunAnswer>& answer) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (stopped_) {
      if (answer) answer->Give(false);
      return;
    }
    if (answer) {
      // A cancel answers for the user: nothing more is asked of the window.
      if (cancel_) answer->Give(false);
      else waiting_.push_back(answer);
    }
    wake = events_.empty();
    events_.push_back(std::move(event));
    // Woken under the lock, so that StopAndWait never races a wake.
    if (wake && wake_) wake_();
  }
  if (answer) answer->Wait();
}

bool RunController::ConfirmRowCount(const std::string& message) {
  // A run being cancelled asks nothing more.
  if (CancelRequested()) return false;
  auto answer = std::make_shared<RunAnswer>();
  Push(RowCountQuestion{message, answer}, answer);
  return answer->Wait();
}

void RunController::ReportFailure(const DbStatus& status) {
  auto seen = std::make_shared<RunAnswer>();
  Push(StatementFailure{status, seen}, seen);
}

void RunController::AppendMonitor(const std::string& entry) { Push(MonitorEntry{entry}); }

void RunController::ShowResult(QueryResult result) {
  // A window that is going makes no new result windows.
  if (ClosePending()) return;
  Push(std::move(result));
}

void RunController::StatementStarting(int k, int n) { Push(StatementStarted{k, n}); }

}  // namespace tolvane

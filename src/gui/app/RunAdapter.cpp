#include "app/RunAdapter.h"

#include <QMetaObject>
#include <algorithm>

#include "common/QtText.h"

namespace tolvane {
namespace {

// A batch is taken at most once a frame and handled for at most a few
// frames' time; whatever is left waits for the next batch.
constexpr int kFrameMs = 16;
constexpr int kBatchMs = 50;

}  // namespace

RunAdapter::RunAdapter(QObject* parent)
    : QObject(parent), controller_([this] {
        // From the worker, under the controller's lock: only a post.
        QMetaObject::invokeMethod(this, [this] { ScheduleDrain(); }, Qt::QueuedConnection);
      }) {
  drainTimer_.setSingleShot(true);
  connect(&drainTimer_, &QTimer::timeout, this, [this] { Drain(); });
  sinceDrain_.start();
}

RunAdapter::~RunAdapter() { controller_.StopAndWait(); }

bool RunAdapter::Start(cAdoSessions& sessions, cAdoSqlHistorys& history, std::string editorText) {
  pending_.clear();
  return controller_.Start(sessions, history, std::move(editorText));
}

bool RunAdapter::MayClose(const std::function<bool()>& confirm) {
  if (!Running()) return true;
  if (controller_.ClosePending()) return false;
  if (!confirm()) return false;
  // The question let events run: the run may have ended meanwhile.
  if (!Running()) return true;
  controller_.CloseWhenStopped();
  return false;
}

void RunAdapter::ScheduleDrain() {
  if (drainTimer_.isActive()) return;
  drainTimer_.start(std::max(0, kFrameMs - static_cast<int>(sinceDrain_.elapsed())));
}

void RunAdapter::Drain() {
  // A box shown for an event runs events of its own; the batch goes on
  // after it.
  if (draining_) {
    missed_ = true;
    return;
  }
  draining_ = true;
  missed_ = false;
  sinceDrain_.restart();
  for (RunEvent& e : controller_.TakeEvents()) pending_.push_back(std::move(e));
  QElapsedTimer budget;
  budget.start();
  QString entries;
  StatementStarted started;  // k 0: none in this part of the batch
  auto flush = [&] {
    if (started.k > 0) emit statementStarted(started.k, started.n);
    started = {};
    if (!entries.isEmpty()) emit monitorAppended(entries);
    entries.clear();
  };
  while (!pending_.empty() && budget.elapsed() < kBatchMs) {
    RunEvent event = std::move(pending_.front());
    pending_.pop_front();
    if (const auto* s = std::get_if<StatementStarted>(&event)) {
      started = *s;
    } else if (const auto* m = std::get_if<MonitorEntry>(&event)) {
      if (!entries.isEmpty()) entries += QLatin1Char('\n');
      entries += ToQ(m->text);
    } else {
      flush();
      Handle(event);
    }
  }
  flush();
  draining_ = false;
  if (missed_ || !pending_.empty()) ScheduleDrain();
}

void RunAdapter::Handle(RunEvent& event) {
  if (auto* r = std::get_if<QueryResult>(&event)) {
    emit resultReady(*r);
  } else if (auto* q = std::get_if<RowCountQuestion>(&event)) {
    // A cancel has answered it already.
    if (q->answer->Given()) return;
    bool yes = false;
    emit rowCountAsked(q->message, &yes);
    q->answer->Give(yes);
  } else if (auto* f = std::get_if<StatementFailure>(&event)) {
    emit failed(f->status);
    f->seen->Give(true);
  } else if (std::holds_alternative<RunFinished>(event)) {
    const bool close = controller_.ClosePending();
    controller_.EndRun();
    pending_.clear();
    emit finished();
    if (close) emit closeReady();
  }
}

}  // namespace tolvane

#pragma once
// The run controller as the main window meets it: the events of a run come
// out as signals, taken in batches at the window's pace (at most one batch
// per frame, each bounded in time, so the window repaints while a run
// floods it), in the order they happened and none left out. The window only
// connects to the signals; an answer the worker waits for is given when the
// connected slot returns.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

#include "run/RunController.h"

namespace tolvane {

class RunAdapter : public QObject {
  Q_OBJECT
 public:
  explicit RunAdapter(QObject* parent);
  ~RunAdapter() override;

  // See RunController.
  bool Start(cAdoSessions& sessions, cAdoSqlHistorys& history, std::string editorText);
  bool Running() const { return controller_.Running(); }
  double Seconds() const { return controller_.Seconds(); }
  void Cancel() { controller_.Cancel(); }
  bool CancelRequested() const { return controller_.CancelRequested(); }
  void StopAndWait() { controller_.StopAndWait(); }

  // For the window's close: true when it may close now. During a run the
  // user is asked once through `confirm`; on yes the run is cancelled, its
  // results still to come are dropped, and closeReady follows its end.
  bool MayClose(const std::function<bool()>& confirm);

 signals:
  // The latest statement started in a batch.
  void statementStarted(int k, int n);
  // One or more monitor entries, one a line, in order.
  void monitorAppended(const QString& entries);
  // A shown query's result; the slot may take it.
  void resultReady(tolvane::QueryResult& result);
  // The row-count question; the slot sets *yes.
  void rowCountAsked(const std::string& message, bool* yes);
  // A failed statement, to be shown before the run goes on.
  void failed(const tolvane::DbStatus& status);
  // The run has ended (Running is false now).
  void finished();
  // The run a close was waiting for has ended.
  void closeReady();

 private:
  void ScheduleDrain();
  void Drain();
  void Handle(RunEvent& event);

  RunController controller_;
  std::deque<RunEvent> pending_;  // taken, not yet handled
  QTimer drainTimer_;
  QElapsedTimer sinceDrain_;
  bool draining_ = false;
  bool missed_ = false;  // a batch came while one was being handled
};

}  // namespace tolvane

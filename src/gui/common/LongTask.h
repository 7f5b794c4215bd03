#pragma once
// Long tasks of a window, one way for all of them: how far the task has come
// (the count done and the whole) in the window's status bar, or in a small
// dialog for a task inside a modal dialog; the window repainting meanwhile;
// Esc or キャンセル asking the task to stop at its next safe point.
#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/BackgroundWork.h"
#include "platform/TaskProgress.h"

class QLabel;
class QMainWindow;
class QProgressBar;
class QPushButton;

namespace tolvane {

// "what 12,345 / 1,000,000 unit" (or "what 12,345 unit" when the whole is
// unknown).
QString ProgressText(const QString& what, uint64_t done, uint64_t total, const QString& unit);

// What a wait shows: its text, how far it has come in thousandths (-1:
// unknown, a busy bar), and whether it is stopping (キャンセル is off then).
struct WaitStatus {
  QString text;
  int permille = -1;
  bool stopping = false;
};

// What a status bar shows while a task runs: the text, a bar and キャンセル.
class ProgressPanel : public QWidget {
 public:
  // The count done and the whole of `progress`; キャンセル cancels it.
  ProgressPanel(QWidget* parent, const QString& what, const QString& unit, TaskProgress& progress);
  // What `status` says; キャンセル calls `cancel`.
  ProgressPanel(QWidget* parent, std::function<WaitStatus()> status, std::function<void()> cancel);
  // Reads the progress again.
  void Refresh();
  QPushButton* CancelButton() const { return cancel_; }
  QString Text() const;

 private:
  std::function<WaitStatus()> status_;
  std::function<void()> onCancel_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* cancel_;
};

// Runs `work` on a thread of its own while the window's events run, the
// window showing a ProgressPanel in its status bar (refreshed every 100 ms)
// and taking no other input meanwhile: Esc in the window or the panel's
// キャンセル cancels `progress`. Returns when the work has ended; an exception
// of the work (ECancelled too) is thrown again here, on the window's thread.
// The work may only read what the window shows.
void RunInBackground(QMainWindow* window, const QString& what, const QString& unit,
                     TaskProgress& progress, const std::function<void()>& work);

// Waits for a work on a thread of its own that need not stop at once when
// told (a connect waiting on a server, a catalog read): the window shows a
// wait cursor and, from 250 ms on, `status` (refreshed every 100 ms) in its
// status bar when it is a main window, else in a small window-modal dialog
// with キャンセル; it repaints meanwhile and takes no other input. Esc in
// the window, the dialog's Esc or キャンセル, and a request to close the
// window stop the wait at once and let the work go (BackgroundWait::LetGo);
// a close asked for meanwhile is done once the wait has ended. True when
// the work has ended (its value is to be taken), false when it was let go.
bool WaitInBackground(QWidget* window, const std::function<WaitStatus()>& status, BackgroundWait& work);

// Runs `work` on a thread of its own and waits for it as WaitInBackground
// does; `stop` tells it to stop from another thread. The work's value, or
// nothing when the user stopped waiting; its failure is thrown again here.
template <typename T>
std::optional<T> AwaitInBackground(QWidget* window, const std::function<WaitStatus()>& status,
                                   std::function<T(TaskProgress&)> work, std::function<void()> stop) {
  BackgroundWork<T> running(std::move(work), std::move(stop));
  if (!WaitInBackground(window, status, running)) return std::nullopt;
  return running.Take();
}

// "text  経過 1.2 秒": a wait's text with the seconds since `since`.
QString WithElapsed(const QString& text, const QElapsedTimer& since);

// Runs `work` on a thread of its own while this thread's events run (input
// included: the caller keeps it away, with a guard or a modal dialog), and
// returns when it has ended; an exception of the work is thrown again here.
void RunOffThread(const std::function<void()>& work);

// For a task that runs on the window's thread inside a modal dialog (calls
// to another program that must stay on that thread): a small window-modal
// dialog with the text, a bar and キャンセル, shown while it is attached. The
// task's steps (TaskProgress::Add) refresh it and let events run at most
// every 50 ms; Esc or キャンセル cancel the progress and leave the dialog up
// until the task stops.
class ProgressDialog : public QDialog {
 public:
  ProgressDialog(QWidget* parent, const QString& title, const QString& what, const QString& unit,
                 TaskProgress& progress);
  ~ProgressDialog() override;
  void Attach();
  void Detach();
  void reject() override;

 private:
  void Step();

  TaskProgress& progress_;
  ProgressPanel* panel_;
  QElapsedTimer sinceEvents_;
};

}  // namespace tolvane

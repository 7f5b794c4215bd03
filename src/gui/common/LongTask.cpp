#include "common/LongTask.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QPointer>
#include <QVBoxLayout>

#include <atomic>
#include <exception>
#include <memory>
#include <thread>

#include "common/QtText.h"
#include "common/WindowKinds.h"

namespace tolvane {
namespace {

QString Grouped(uint64_t n) {
  QString digits = QString::number(n);
  for (qsizetype i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return digits;
}

// While a task runs in the background: the window takes no input but Esc
// (which cancels) and the clicks of the panel's キャンセル. With
// `closeRequested`, a request to close the window cancels too and is kept
// to be done afterwards.
class InputGuard : public QObject {
 public:
  InputGuard(QWidget* window, QWidget* allowed, std::function<void()> cancel, bool* closeRequested = nullptr)
      : window_(window), allowed_(allowed), cancel_(std::move(cancel)), closeRequested_(closeRequested) {}

  void Allow(QWidget* allowed) { allowed_ = allowed; }

  bool eventFilter(QObject* target, QEvent* e) override {
    switch (e->type()) {
      case QEvent::Close:
        if (!closeRequested_ || target != window_) return false;
        *closeRequested_ = true;
        e->ignore();
        cancel_();
        return true;
      case QEvent::ShortcutOverride:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
        break;
      default:
        return false;
    }
    auto* w = qobject_cast<QWidget*>(target);
    if (!w || w->window() != window_) return false;
    if (allowed_ && (w == allowed_ || allowed_->isAncestorOf(w))) return false;
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) cancel_();
    // An accepted override keeps the window's shortcuts from running.
    if (e->type() == QEvent::ShortcutOverride) e->accept();
    return true;
  }

 private:
  QWidget* window_;
  QWidget* allowed_;
  std::function<void()> cancel_;
  bool* closeRequested_;
};

// The small dialog of a wait in a window that has no status bar.
class WaitDialog : public QDialog {
 public:
  WaitDialog(QWidget* parent, ProgressPanel*& panel, std::function<WaitStatus()> status,
             std::function<void()> cancel)
      : QDialog(parent), cancel_(cancel) {
    setObjectName(QStringLiteral("dlgWait"));
    setWindowTitle(parent ? parent->windowTitle() : QStringLiteral("tolvane"));
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    auto* column = new QVBoxLayout(this);
    panel = new ProgressPanel(this, std::move(status), std::move(cancel));
    panel->CancelButton()->setFocusPolicy(Qt::StrongFocus);
    panel->setMinimumWidth(360);
    column->addWidget(panel);
    MakeFixedDialog(this);
  }
  // Esc and the close button stop the wait; the dialog goes with it.
  void reject() override { cancel_(); }

 private:
  std::function<void()> cancel_;
};

}  // namespace

QString ProgressText(const QString& what, uint64_t done, uint64_t total, const QString& unit) {
  if (total == 0) return what + QLatin1Char(' ') + Grouped(done) + QLatin1Char(' ') + unit;
  return what + QLatin1Char(' ') + Grouped(std::min(done, total)) + QStringLiteral(" / ") +
         Grouped(total) + QLatin1Char(' ') + unit;
}

ProgressPanel::ProgressPanel(QWidget* parent, const QString& what, const QString& unit,
                             TaskProgress& progress)
    : ProgressPanel(
          parent,
          [what, unit, &progress] {
            const uint64_t done = progress.Done(), total = progress.Total();
            WaitStatus s;
            s.stopping = progress.Cancelled();
            s.text = s.stopping ? Q("中止しています...") : ProgressText(what, done, total, unit);
            // Busy: no whole known, or the last step (a write) after the count.
            if (total > 0 && done < total) s.permille = static_cast<int>(done * 1000 / total);
            return s;
          },
          [&progress] { progress.Cancel(); }) {}

ProgressPanel::ProgressPanel(QWidget* parent, std::function<WaitStatus()> status,
                             std::function<void()> cancel)
    : QWidget(parent), status_(std::move(status)), onCancel_(std::move(cancel)) {
  setObjectName(QStringLiteral("pnlProgress"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("lblProgress"));
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("barProgress"));
  bar_->setRange(0, 1000);
  bar_->setTextVisible(false);
  bar_->setFixedWidth(160);
  cancel_ = new QPushButton(Q("キャンセル"), this);
  cancel_->setObjectName(QStringLiteral("btnProgressCancel"));
  cancel_->setFocusPolicy(Qt::NoFocus);
  QObject::connect(cancel_, &QPushButton::clicked, this, [this] {
    onCancel_();
    Refresh();
  });
  row->addWidget(label_);
  row->addWidget(bar_);
  row->addWidget(cancel_);
  Refresh();
}

QString ProgressPanel::Text() const { return label_->text(); }

void ProgressPanel::Refresh() {
  const WaitStatus s = status_();
  label_->setText(s.text);
  cancel_->setEnabled(!s.stopping);
  if (s.permille < 0) {
    bar_->setRange(0, 0);
  } else {
    bar_->setRange(0, 1000);
    bar_->setValue(std::min(s.permille, 1000));
  }
}

void RunInBackground(QMainWindow* window, const QString& what, const QString& unit,
                     TaskProgress& progress, const std::function<void()>& work) {
  auto* panel = new ProgressPanel(window->statusBar(), what, unit, progress);
  window->statusBar()->addWidget(panel);
  panel->show();
  InputGuard guard(window, panel, [&progress] { progress.Cancel(); });
  qApp->installEventFilter(&guard);
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, panel, [panel] { panel->Refresh(); });
  refresh.start(100);

  // Events already waiting go through the guard first: an Esc pressed
  // before the task began stops it at once.
  QCoreApplication::sendPostedEvents();
  std::exception_ptr failure;
  try {
    RunOffThread(work);
  } catch (...) {
    failure = std::current_exception();
  }
  refresh.stop();
  qApp->removeEventFilter(&guard);
  window->statusBar()->removeWidget(panel);
  delete panel;
  if (failure) std::rethrow_exception(failure);
}

void RunOffThread(const std::function<void()>& work) {
  QEventLoop loop;
  std::exception_ptr failure;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    try {
      work();
    } catch (...) {
      failure = std::current_exception();
    }
    finished = true;
    QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
  });
  loop.exec(QEventLoop::ExcludeSocketNotifiers);
  // A loop ended early (the application quitting) still waits for the work.
  while (!finished) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
  worker.join();
  if (failure) std::rethrow_exception(failure);
}

QString WithElapsed(const QString& text, const QElapsedTimer& since) {
  return text + Q("  経過 %1 秒").arg(static_cast<double>(since.elapsed()) / 1000.0, 0, 'f', 1);
}

bool WaitInBackground(QWidget* window, const std::function<WaitStatus()>& status, BackgroundWait& work) {
  QEventLoop loop;
  bool stopped = false, closeRequested = false;
  auto stop = [&] {
    if (stopped || work.Finished()) return;
    stopped = true;
    work.LetGo();
    loop.quit();
  };
  // From the work's thread, once: only a post, which dies with the loop.
  work.WhenFinished([&loop] { QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection); });

  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The window takes no input but Esc; a small dialog of its own, when it
  // has no status bar, takes its own.
  auto* main = qobject_cast<QMainWindow*>(window);
  ProgressPanel* panel = nullptr;
  std::unique_ptr<WaitDialog> dialog;
  InputGuard guard(window, nullptr, stop, window ? &closeRequested : nullptr);
  if (window) qApp->installEventFilter(&guard);
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, &loop, [&] {
    if (panel) panel->Refresh();
  });
  // A short wait shows nothing but the cursor.
  QTimer::singleShot(250, &loop, [&] {
    if (main) {
      panel = new ProgressPanel(main->statusBar(), status, stop);
      main->statusBar()->addWidget(panel);
      panel->show();
      // The panel's キャンセル is the one input the window takes.
      guard.Allow(panel);
    } else {
      dialog = std::make_unique<WaitDialog>(window, panel, status, stop);
      dialog->show();
      dialog->raise();
      dialog->activateWindow();
      panel->CancelButton()->setFocus();
    }
    refresh.start(100);
  });
  // Events already waiting go through the guard first: an Esc pressed
  // before the wait began stops it at once.
  QCoreApplication::sendPostedEvents();
  if (!stopped && !work.Finished()) loop.exec(QEventLoop::ExcludeSocketNotifiers);
  // A loop ended otherwise (the application quitting) stops waiting too.
  if (!work.Finished()) stop();

  refresh.stop();
  if (window) qApp->removeEventFilter(&guard);
  if (panel && main) {
    main->statusBar()->removeWidget(panel);
    delete panel;
  }
  dialog.reset();
  QApplication::restoreOverrideCursor();
  if (closeRequested) {
    QPointer<QWidget> w(window);
    QMetaObject::invokeMethod(qApp, [w] { if (w) w->close(); }, Qt::QueuedConnection);
  }
  return !stopped;
}

ProgressDialog::ProgressDialog(QWidget* parent, const QString& title, const QString& what,
                               const QString& unit, TaskProgress& progress)
    : QDialog(parent), progress_(progress) {
  setObjectName(QStringLiteral("dlgProgress"));
  setWindowTitle(title);
  setWindowModality(Qt::WindowModal);
  auto* column = new QVBoxLayout(this);
  panel_ = new ProgressPanel(this, what, unit, progress);
  panel_->CancelButton()->setFocusPolicy(Qt::StrongFocus);
  column->addWidget(panel_);
  QObject::connect(panel_->CancelButton(), &QPushButton::clicked, this, [this] { reject(); });
  MakeFixedDialog(this);
}

ProgressDialog::~ProgressDialog() { progress_.SetStep({}); }

void ProgressDialog::Attach() {
  progress_.SetStep([this] { Step(); });
  show();
  panel_->CancelButton()->setFocus();
  QCoreApplication::processEvents();
  sinceEvents_.start();
}

void ProgressDialog::Detach() {
  progress_.SetStep({});
  hide();
}

void ProgressDialog::reject() {
  // The task stops at its next safe point; the dialog goes with it.
  progress_.Cancel();
  panel_->Refresh();
}

void ProgressDialog::Step() {
  if (sinceEvents_.isValid() && sinceEvents_.elapsed() < 50) return;
  panel_->Refresh();
  QCoreApplication::processEvents();
  sinceEvents_.start();
}

}  // namespace tolvane

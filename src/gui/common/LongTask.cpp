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
#include <QVBoxLayout>

#include <atomic>
#include <exception>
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
// (which cancels) and the clicks of the panel's キャンセル.
class InputGuard : public QObject {
 public:
  InputGuard(QWidget* window, QWidget* allowed, TaskProgress& progress)
      : window_(window), allowed_(allowed), progress_(progress) {}

  bool eventFilter(QObject* target, QEvent* e) override {
    switch (e->type()) {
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
    if (w == allowed_ || allowed_->isAncestorOf(w)) return false;
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
      progress_.Cancel();
    // An accepted override keeps the window's shortcuts from running.
    if (e->type() == QEvent::ShortcutOverride) e->accept();
    return true;
  }

 private:
  QWidget* window_;
  QWidget* allowed_;
  TaskProgress& progress_;
};

}  // namespace

QString ProgressText(const QString& what, uint64_t done, uint64_t total, const QString& unit) {
  if (total == 0) return what + QLatin1Char(' ') + Grouped(done) + QLatin1Char(' ') + unit;
  return what + QLatin1Char(' ') + Grouped(std::min(done, total)) + QStringLiteral(" / ") +
         Grouped(total) + QLatin1Char(' ') + unit;
}

ProgressPanel::ProgressPanel(QWidget* parent, const QString& what, const QString& unit,
                             TaskProgress& progress)
    : QWidget(parent), what_(what), unit_(unit), progress_(progress) {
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
    progress_.Cancel();
    Refresh();
  });
  row->addWidget(label_);
  row->addWidget(bar_);
  row->addWidget(cancel_);
  Refresh();
}

void ProgressPanel::Refresh() {
  const uint64_t done = progress_.Done(), total = progress_.Total();
  if (progress_.Cancelled()) {
    label_->setText(Q("中止しています..."));
    cancel_->setEnabled(false);
  } else {
    label_->setText(ProgressText(what_, done, total, unit_));
  }
  if (total == 0 || done >= total) {
    bar_->setRange(0, 0);  // busy: no whole known, or the last step (a write) after the count
  } else {
    bar_->setRange(0, 1000);
    bar_->setValue(static_cast<int>(std::min(done, total) * 1000 / total));
  }
}

void RunInBackground(QMainWindow* window, const QString& what, const QString& unit,
                     TaskProgress& progress, const std::function<void()>& work) {
  auto* panel = new ProgressPanel(window->statusBar(), what, unit, progress);
  window->statusBar()->addWidget(panel);
  panel->show();
  InputGuard guard(window, panel, progress);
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

// The result window's long tasks on a real result window, offscreen:
//   bench_progress copy DB        F5 on "SELECT * FROM t" of the SQLite file DB, Ctrl+A
//                                 and the copy command until the clipboard holds the text
//   bench_progress save DB FILE   the same result saved as FILE (the save type of
//                                 tolvane.ini) until the file is replaced
//   bench_progress open FILE      FILE dropped on the main window until its text is shown
// Each prints the wall time of the task, the bytes it made, and the longest time
// the window went without a paint while the task ran (from the command to its
// end), which the window's progress keeps short.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Ufrmeditor.h"
#include "common/Dialogs.h"
#include "common/MessageBoxes.h"
#include "common/QtText.h"
#include "common/Services.h"
#include "result/Ufrmresult.h"
#include "settings/Fbrenmoini.h"

using namespace tolvane;
using Clock = std::chrono::steady_clock;

namespace {

// Notes every paint of a widget of the watched window.
class Paints : public QObject {
 public:
  explicit Paints(QWidget* window) : window_(window) {}
  bool eventFilter(QObject* target, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      auto* w = qobject_cast<QWidget*>(target);
      if (w && w->window() == window_) times.push_back(Clock::now());
    }
    return false;
  }
  // The longest stretch of [from, to] without a paint, in milliseconds.
  double LongestGap(Clock::time_point from, Clock::time_point to) const {
    Clock::time_point last = from;
    double gap = 0;
    for (auto t : times) {
      if (t < from || t > to) continue;
      gap = std::max(gap, std::chrono::duration<double, std::milli>(t - last).count());
      last = t;
    }
    return std::max(gap, std::chrono::duration<double, std::milli>(to - last).count());
  }
  std::vector<Clock::time_point> times;

 private:
  QWidget* window_;
};

// Answers every box with its first button, telling what it said.
class YesPrompter : public IPrompter {
 public:
  int Show(const std::string& text, const std::string&, MsgIcon, MsgButtons b, QWidget*) override {
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return b == kButtonsYesNo || b == kButtonsYesNoCancel ? kIdYes : kIdOk;
  }
};

class SaveAs : public IDialogs {
 public:
  explicit SaveAs(QString path) : path_(std::move(path)) {}
  std::optional<QString> OpenFile(QWidget*, const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  std::optional<QString> SaveFile(QWidget*, const QString&, const QString&, const QString&,
                                  const QString&, bool) override {
    return path_;
  }
  std::optional<QFont> ChooseFont(QWidget*, const QFont&) override { return std::nullopt; }

 private:
  QString path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_progress copy DB | save DB FILE | open FILE\n");
    return 2;
  }
  Application app(argc, argv);
  InstallGuiPlatform();
  YesPrompter prompter;
  const std::string mode = argv[1];
  const QString savePath = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
  SaveAs dialogs(savePath);
  ScopedServices services;
  services.Prompter(&prompter).Dialogs(&dialogs);
  WriteConnect("1", "bench,1;{SQLite3 ODBC Driver}," + std::string(argv[2]) + ",,,");

  if (mode == "open") {
    TfrmEditor w;
    w.show();
    QCoreApplication::processEvents();
    Paints paints(&w);
    app.installEventFilter(&paints);
    const auto t0 = Clock::now();
    w.DropFiles({QUrl::fromLocalFile(QString::fromLocal8Bit(argv[2]))});
    QCoreApplication::processEvents();  // the first paint of the text
    const auto t1 = Clock::now();
    std::printf("open of %lld characters: %.3f s; longest time without a paint %.0f ms (%zu paints)\n",
                static_cast<long long>(w.Editor()->document()->characterCount()),
                std::chrono::duration<double>(t1 - t0).count(), paints.LongestGap(t0, t1),
                paints.times.size());
    if (std::getenv("BENCH_PAINTS"))  // every paint, in ms from the drop
      for (auto t : paints.times)
        std::fprintf(stderr, "%.0f ", std::chrono::duration<double, std::milli>(t - t0).count());
    return 0;
  }
  TfrmEditor w;
  w.show();
  w.RestoreConnections();
  QCoreApplication::processEvents();
  w.Editor()->setPlainText(QStringLiteral("SELECT * FROM t"));
  w.Action(EditorAction::acSqlExecute)->trigger();
  while (w.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (w.ResultWindows().empty()) return 1;
  TfrmResult& r = *w.ResultWindows()[0];
  r.show();
  r.activateWindow();
  QCoreApplication::processEvents();
  GridStore& g = r.Grid();
  r.findChild<QWidget*>(QStringLiteral("VSFlexGrid1"))->setFocus();
  g.Select(1, 1, g.Rows() - 1, g.Cols() - 1);  // as Ctrl+A leaves it
  QCoreApplication::processEvents();

  Paints paints(&r);
  app.installEventFilter(&paints);
  if (mode != "copy" && (mode != "save" || savePath.isEmpty())) return 2;
  const auto t0 = Clock::now();
  r.Action(mode == "copy" ? ResultAction::acEditCopy : ResultAction::acFileTextSave)->trigger();
  const auto t1 = Clock::now();
  const size_t bytes = mode == "copy"
                           ? static_cast<size_t>(QGuiApplication::clipboard()->text().size())  // UTF-16
                           : static_cast<size_t>(QFile(savePath).size());
  std::printf("%s of %d rows x %d columns: %.3f s, %zu %s; longest time without a paint %.0f ms (%zu paints)\n",
              mode.c_str(), g.Rows() - 1, g.Cols() - 1, std::chrono::duration<double>(t1 - t0).count(),
              bytes, mode == "copy" ? "characters" : "bytes", paints.LongestGap(t0, t1),
              paints.times.size());
  if (std::getenv("BENCH_PAINTS"))  // every paint, in ms from the command
    for (auto t : paints.times)
      std::fprintf(stderr, "%.0f ", std::chrono::duration<double, std::milli>(t - t0).count());
  return bytes > 0 ? 0 : 1;
}

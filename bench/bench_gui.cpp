// Window timings, offscreen:
//   bench_gui f5 DB [TABLE]     F5 on "SELECT * FROM TABLE" (t) until its result window is
//                               shown; DB is a SQLite file or a whole descriptor;
//                               prints seconds, peak memory and bytes per cell
//   bench_gui startup           the main window with the saved sessions and history
//                               of $TOLVANE_HOME, until its first paint; then quits
//   bench_gui bare              a bare QMainWindow until its first paint; then quits
//   bench_gui monitor N DB      F5 on N commands; prints the time of each tenth, which
//                               stays flat when monitor entries are appended in O(1)
//   bench_gui run N DB          one F5 of N commands "UPDATE t SET a = a WHERE 1 = 0;"
//                               until the run has ended; prints the time, whether the
//                               monitor holds every entry in order, and the longest
//                               time the window went without painting meanwhile
//   bench_gui open FILE         the editor's open command on FILE until the text is
//                               painted, then the caret to the end and painted again;
//                               prints both times and peak memory
//   bench_gui plain FILE        the same text in a bare QPlainTextEdit (no highlighting,
//                               no line numbers): the floor Qt sets
//   bench_gui tables DB         Ctrl+T on a session of DB until the table list is
//                               shown, then the field list of its last table
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QMainWindow>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "app/Application.h"
#include "common/MessageBoxes.h"
#include "common/Services.h"
#include "common/QtText.h"
#include "app/Ufrmeditor.h"
#include "result/Ufrmresult.h"
#include "schema/Ufrmfieldlist.h"
#include "schema/Ufrmtablelist.h"
#include "settings/Fbrenmoini.h"

using namespace tolvane;

namespace {

double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

long PeakKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

// The times at which any widget of a window was painted (an application
// event filter sees every widget's paint).
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget* window) : window_(window) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && o->isWidgetType() && static_cast<QWidget*>(o)->window() == window_)
      times.push_back(std::chrono::steady_clock::now());
    return false;
  }
  QWidget* window_;
  std::vector<std::chrono::steady_clock::time_point> times;
};

// Quits the application at the first paint of the watched window.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QElapsedTimer& t) : t_(t) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done_) {
      done_ = true;
      std::printf("first paint %.3f s after main\n", t_.nsecsElapsed() / 1e9);
      QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    return false;
  }

 private:
  QElapsedTimer& t_;
  bool done_ = false;
};

class YesPrompter : public IPrompter {
 public:
  int Show(const std::string& text, const std::string&, MsgIcon, MsgButtons b, QWidget*) override {
    std::fprintf(stderr, "box: %s\n", text.c_str());
    return b == kButtonsYesNo || b == kButtonsYesNoCancel ? kIdYes : kIdOk;
  }
};

// The main window on a saved session of a SQLite file, shown and painted.
std::unique_ptr<TfrmEditor> ShownOn(const char* db) {
  WriteConnect("1", "bench,1;{SQLite3 ODBC Driver}," + std::string(db) + ",,,");
  auto w = std::make_unique<TfrmEditor>();
  w->show();
  w->RestoreConnections();
  QCoreApplication::processEvents();
  return w;
}

}  // namespace

int main(int argc, char** argv) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_gui f5 DB | startup | bare\n");
    return 2;
  }
  Application app(argc, argv);
  InstallGuiPlatform();
  YesPrompter prompter;
  ScopedServices services;
  services.Prompter(&prompter);
  const std::string mode = argv[1];
  if (mode == "bare") {
    QMainWindow w;
    w.resize(900, 686);
    FirstPaint watch(sinceMain);
    w.installEventFilter(&watch);
    w.show();
    return app.exec();
  }
  if (mode == "startup") {
    auto* w = new TfrmEditor();
    FirstPaint watch(sinceMain);
    w->installEventFilter(&watch);
    w->show();
    int rc = app.exec();
    std::printf("sessions %d, history %d\n", w->Sessions()->GetCount(), w->History()->GetCount());
    delete w;
    return rc;
  }
  if (mode == "f5" && argc > 2) {
    // A SQLite file, or a whole descriptor (anything with a comma).
    const std::string target = std::string(argv[2]);
    const std::string descriptor = target.find(',') != std::string::npos
                                       ? target
                                       : "{SQLite3 ODBC Driver}," + target + ",,,";
    WriteConnect("1", "bench,1;" + descriptor);
    const char* table = argc > 3 ? argv[3] : "t";
    TfrmEditor w;
    w.show();
    w.RestoreConnections();
    QCoreApplication::processEvents();
    w.Editor()->setPlainText(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(table));
    auto t0 = std::chrono::steady_clock::now();
    w.Action(EditorAction::acSqlExecute)->trigger();
    while (w.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    auto results = w.ResultWindows();
    if (results.empty()) return 1;
    QCoreApplication::processEvents();  // laid out and painted
    results[0]->grab();
    auto t1 = std::chrono::steady_clock::now();
    const GridStore& g = results[0]->Grid();
    const double cells = static_cast<double>(g.Rows() - 1) * (g.Cols() - 1);
    std::printf("F5 to result window shown: %.3f s (%d rows x %d columns)\n",
                std::chrono::duration<double>(t1 - t0).count(), g.Rows() - 1, g.Cols() - 1);
    std::printf("peak memory %.1f MB, %.1f bytes per cell\n", PeakKb() / 1024.0,
                PeakKb() * 1024.0 / cells);
    return 0;
  }
  if (mode == "monitor" && argc > 3) {
    const int n = std::atoi(argv[2]);
    auto shown = ShownOn(argv[3]);
    TfrmEditor& w = *shown;
    QString chunk;
    for (int i = 0; i < n / 10; ++i) chunk += QStringLiteral("UPDATE t SET a = a WHERE 1 = 0;\n");
    for (int part = 0; part < 10; ++part) {
      w.Editor()->setPlainText(chunk);
      auto t0 = std::chrono::steady_clock::now();
      w.Action(EditorAction::acSqlExecute)->trigger();
      while (w.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      auto t1 = std::chrono::steady_clock::now();
      std::printf("statements %7d-%7d: %.3f s (monitor %d lines)\n", part * (n / 10) + 1,
                  (part + 1) * (n / 10), std::chrono::duration<double>(t1 - t0).count(),
                  w.Monitor()->blockCount());
    }
    return 0;
  }
  if (mode == "run" && argc > 3) {
    const int n = std::atoi(argv[2]);
    auto shown = ShownOn(argv[3]);
    TfrmEditor& w = *shown;
    const QString statement = QStringLiteral("UPDATE t SET a = a WHERE 1 = 0");
    QString text;
    text.reserve(n * (statement.size() + 2));
    for (int i = 0; i < n; ++i) text += statement + QStringLiteral(";\n");
    w.Editor()->setPlainText(text);
    QCoreApplication::processEvents();
    PaintLog paints(&w);
    app.installEventFilter(&paints);
    const double cpu0 = ProcessCpuSeconds(), window0 = ThreadCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    w.Action(EditorAction::acSqlExecute)->trigger();
    while (w.Running()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto t1 = std::chrono::steady_clock::now();
    const double window = ThreadCpuSeconds() - window0, cpu = ProcessCpuSeconds() - cpu0;
    app.removeEventFilter(&paints);
    // Longest stretch without a paint, from the start to the end of the run.
    std::chrono::steady_clock::duration longest{};
    auto last = t0, longestFrom = t0;
    for (auto t : paints.times) {
      if (t > t1) break;
      if (t - last > longest) longest = t - last, longestFrom = last;
      last = t;
    }
    if (t1 - last > longest) longest = t1 - last, longestFrom = last;
    // Every entry, in order: the statement, then its count line.
    const QTextDocument* doc = w.Monitor()->document();
    int entries = 0;
    bool ordered = doc->blockCount() == 2 * n;
    for (QTextBlock b = doc->begin(); ordered && b.isValid(); b = b.next().next(), ++entries)
      ordered = b.text() == statement && b.next().text().startsWith(Q("0件処理しました。"));
    std::printf("F5 of %d commands: %.3f s; monitor %d entries in order: %s; %zu paints, longest "
                "without one %.0f ms (from %.3f s on); CPU %.3f s, of which the window's thread %.3f s\n",
                n, std::chrono::duration<double>(t1 - t0).count(), entries, ordered ? "yes" : "NO",
                paints.times.size(), std::chrono::duration<double, std::milli>(longest).count(),
                std::chrono::duration<double>(longestFrom - t0).count(), cpu, window);
    return ordered ? 0 : 1;
  }
  if ((mode == "open" || mode == "plain") && argc > 2) {
    const QString path = QFile::decodeName(argv[2]);
    auto report = [](const char* what, std::chrono::steady_clock::time_point t0) {
      std::printf("%s: %.3f s, peak memory %.0f MB\n", what,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                  PeakKb() / 1024.0);
    };
    std::unique_ptr<TfrmEditor> w;
    QPlainTextEdit* pane = nullptr;
    std::unique_ptr<QPlainTextEdit> plain;
    if (mode == "open") {
      w = std::make_unique<TfrmEditor>();
      w->show();
      pane = w->Editor();
    } else {
      plain = std::make_unique<QPlainTextEdit>();
      plain->setLineWrapMode(QPlainTextEdit::NoWrap);
      plain->resize(900, 500);
      plain->show();
      pane = plain.get();
    }
    QCoreApplication::processEvents();
    auto t0 = std::chrono::steady_clock::now();
    if (w) {
      w->LoadEditorFile(path);
    } else {
      QFile f(path);
      if (!f.open(QIODevice::ReadOnly)) return 1;
      plain->setPlainText(QString::fromUtf8(f.readAll()));
    }
    QCoreApplication::processEvents();
    pane->viewport()->grab();
    report("open to first paint", t0);
    auto t1 = std::chrono::steady_clock::now();
    pane->moveCursor(QTextCursor::End);
    QCoreApplication::processEvents();
    pane->viewport()->grab();
    report("caret to the end, painted", t1);
    std::printf("%d lines, %lld characters\n", pane->blockCount(),
                static_cast<long long>(pane->document()->characterCount()));
    return 0;
  }
  if (mode == "tables" && argc > 2) {
    auto shown = ShownOn(argv[2]);
    TfrmEditor& w = *shown;
    auto t0 = std::chrono::steady_clock::now();
    w.Action(EditorAction::actDispTable)->trigger();
    auto lists = w.TableLists();
    if (lists.empty()) return 1;
    QCoreApplication::processEvents();  // laid out and painted
    lists[0]->grab();
    auto t1 = std::chrono::steady_clock::now();
    lists[0]->acDispFieldExecute();
    auto fields = lists[0]->FieldLists();
    if (fields.empty()) return 1;
    QCoreApplication::processEvents();
    fields[0]->grab();
    auto t2 = std::chrono::steady_clock::now();
    std::printf("Ctrl+T to table list shown: %.3f s (%d tables)\n",
                std::chrono::duration<double>(t1 - t0).count(), lists[0]->Grid().Rows() - 1);
    std::printf("field list shown: %.3f s (%d columns)\n",
                std::chrono::duration<double>(t2 - t1).count(), fields[0]->Grid().Rows() - 1);
    return 0;
  }
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}

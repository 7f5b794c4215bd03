/*
 * Connects a cAdo in two steps. PrepareConnect runs on the caller's thread. The open then runs
 * inside AwaitInBackground, while ConnectWaitStatus builds the wait text from the elapsed time and
 * any running file load. An opened connection is handed to the cAdo with Adopt. Stopping the wait
 * calls Cancel on a ConnectionStop shared with the background task.
 */
#include "common/ConnectWait.h"

#include <QElapsedTimer>
#include <memory>

#include "common/LongTask.h"
#include "common/QtText.h"
#include "data/ConnectionStop.h"
#include "data/FileSourceLoader.h"
#include "platform/Exceptions.h"

namespace tolvane {

WaitStatus ConnectWaitStatus(const QString& what, double seconds) {
  WaitStatus s;
  // One decimal place: 1234 ms elapsed gives "経過 1.2 秒".
  s.text = what + Q("  経過 %1 秒").arg(seconds, 0, 'f', 1);
  const FileSourceLoader::Status load = FileSourceLoader::Current();
  if (load.active) {
    s.text += Q("  ファイル読み込み中: %1 行").arg(ProgressText(QString(), load.rows, 0, QString()).trimmed());
    if (load.percent >= 0) {
      s.text += Q(" (%1%)").arg(load.percent);
      // 40 percent gives 400 permille. A negative percent adds no figure and leaves permille
      // unset.
      s.permille = load.percent * 10;
    }
  }
  return s;
}

DbStatus ConnectInBackground(QWidget* window, cAdo& ado, MissingDatabase missing, bool* waitStopped) {
  if (waitStopped) *waitStopped = false;
  // Already connected: success, and nothing is prepared or opened.
  if (ado.IsConnected()) return {};
  try {
    // The question about a missing database file is asked here, on the
    // window's thread, before anything waits.
    std::optional<ConnectRequest> request = ado.PrepareConnect(missing);
    if (!request) return DbStatus::Cancel({});
    // Shared ownership keeps the stop object alive for the background task and the cancel
    // callback, even after this call returns.
    auto stop = std::make_shared<ConnectionStop>();
    QElapsedTimer since;
    since.start();
    std::optional<std::unique_ptr<IConnection>> opened = AwaitInBackground<std::unique_ptr<IConnection>>(
        window, [&since] { return ConnectWaitStatus(Q("接続中…"), static_cast<double>(since.elapsed()) / 1000.0); },
        [request = std::move(*request), stop](TaskProgress&) { return OpenRequested(request, stop.get()); },
        [stop] { stop->Cancel(); });
    // An empty result means the user stopped waiting; ado is left untouched.
    if (!opened) {
      if (waitStopped) *waitStopped = true;
      return DbStatus::Cancel({});
    }
    ado.Adopt(std::move(*opened));
    return {};
  } catch (const std::exception& e) {
    // Exceptions thrown in this block come back as a status instead of escaping.
    return DbStatus::Of(e);
  }
}

}  // namespace tolvane

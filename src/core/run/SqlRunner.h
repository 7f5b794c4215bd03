#pragma once
// Running the editor text, window-free: the text is cleaned of comments,
// split at semicolons, and each statement runs on the active session as a
// query or a command. A failing statement is reported to the host and the
// next one runs. Each success goes into the history and, unless the user
// declines an oversized result, gets a monitor entry; each shown query is
// handed to the host for its result window.
//
// A run may go on on a thread of its own: the host's calls come on that
// thread (a window passes them to its own thread), and Cancel may be called
// from any other thread while it lasts.
#include <functional>
#include <memory>
#include <atomic>
#include <mutex>
#include <string>

#include "data/DataSourceTypes.h"
#include "data/DbStatus.h"
#include "data/RecordSet.h"
#include "data/cAdoSessions.h"
#include "history/cAdoSqlHistorys.h"
#include "platform/Exceptions.h"
#include "run/QueryResult.h"
#include "sqltext/cSQL.h"

namespace tolvane {

// The dialect a session's text is scanned in: PostgreSQL and MySQL their
// own, SQLite and the file sources (in-memory SQLite) SQLite's, the others
// the literals every dialect shares.
SqlDialect DialectOf(SourceCode code);

// The settings a result window is made with, as the settings file says now.
ResultWindowSettings ReadResultWindowSettings();

// What the window (or the command-line front end) provides.
class ISqlRunHost {
 public:
  virtual ~ISqlRunHost() = default;
  // Asks a yes/no question captioned "表示件数の確認"; true for Yes.
  virtual bool ConfirmRowCount(const std::string& message) = 0;
  // Shows a statement's failure (failed or timed out; a cancel is not one):
  // the window in a message box, the command-line front end on standard
  // error. The run goes on with the next statement once this returns.
  virtual void ReportFailure(const DbStatus& status) = 0;
  // Appends one monitor entry as a new line and scrolls to the end.
  virtual void AppendMonitor(const std::string& entry) = 0;
  // Receives a shown query's rows with its statement, time and session.
  virtual void ShowResult(QueryResult result) = 0;
  // Told after each statement, whatever its outcome (the command-line front
  // end writes the statement's entry out here).
  virtual void StatementDone() {}
  // A front end that writes rows out as they come (and keeps none) returns
  // its sink; the result it is then shown holds only the last batch.
  virtual RowSink* RowStream() { return nullptr; }
  // Told as statement `k` of `n` (from 1) is about to run.
  virtual void StatementStarting(int k, int n) {
    (void)k;
    (void)n;
  }
};

struct SqlRunSummary {
  int statements = 0;
  int succeeded = 0;
  int failed = 0;
  // The statement (from 1) at which a cancel stopped the run; 0 when none did.
  int cancelledAt = 0;
};

class SqlRunner {
 public:
  SqlRunner(cAdoSessions& sessions, cAdoSqlHistorys& history, ISqlRunHost& host)
      : sessions_(sessions), history_(&history), host_(host) {}
  // A run whose statements go into no history (tolvane-cli run without
  // --history).
  SqlRunner(cAdoSessions& sessions, ISqlRunHost& host) : sessions_(sessions), host_(host) {}

  // Runs the editor's whole text; its lines are ended by CR LF first. The
  // text is taken: a caller done with it moves it in.
  SqlRunSummary Run(std::string editorText, const ProgressFn& progress = {});

  // Runs one statement already cleaned and split; a failure is reported to
  // the host unless it was a cancel. Without an active session nothing runs
  // and nothing is reported.
  DbStatus RunStatement(const std::string& statement, SqlRunSummary& summary);

  // Stops the run from any thread: the running statement is interrupted and
  // no further statement runs. The monitor gets one line saying where the
  // run stopped; what finished before keeps its entries and history.
  // A driver's cancel may wait on the network (it opens a connection of its
  // own), so a window calls Cancel from a thread of its own. CancelRequested
  // never waits.
  void Cancel();
  bool CancelRequested() const;

  // "実行を中止しました。 (k / n 文目)"
  static std::string CancelledEntry(int k, int n);

  // A statement that succeeded: its history entry, then its monitor entry
  // and (for a query) its result, unless the user declines the rows.
  void ShowQueryResult(const std::string& sql, double elapsed, RecordSet set);
  void ShowCommandResult(const std::string& sql, double elapsed, int rowsAffected);

  // The date and time text used in entries and for result windows.
  static std::string DateTimeText();
  // " [処理時間 0.015625 秒]"
  static std::string ElapsedText(double seconds);
  // statement LF count "件処理しました。" time date
  static std::string MonitorEntry(const std::string& statement, const std::string& count,
                                  double seconds, const std::string& dateTime);

 private:
  cAdoSessions& sessions_;
  cAdoSqlHistorys* history_ = nullptr;  // none: the statements are not recorded
  ISqlRunHost& host_;
  mutable std::mutex cancelMutex_;
  bool cancelled_ = false;
  std::atomic<bool> cancelRequested_{false};
  cAdo* running_ = nullptr;  // the session of the running statement, for Cancel
};

}  // namespace tolvane

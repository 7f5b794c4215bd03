#include "run/SqlRunner.h"

#include <charconv>
#include <ctime>

#include "platform/Encoding.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cSQL.h"

namespace tolvane {

std::string SqlRunner::DateTimeText() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
  return buf;
}

std::string SqlRunner::ElapsedText(double seconds) {
  // Six decimals with a point whatever the process locale says.
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, seconds, std::chars_format::fixed, 6);
  return std::string(" [処理時間 ") + std::string(buf, r.ptr) + std::string(" 秒]");
}

std::string SqlRunner::CancelledEntry(int k, int n) {
  return std::string("実行を中止しました。 (") + std::to_string(k) + " / " + std::to_string(n) + std::string(" 文目)");
}

void SqlRunner::Cancel() {
  cancelRequested_ = true;
  std::lock_guard<std::mutex> lock(cancelMutex_);
  cancelled_ = true;
  if (running_) running_->Cancel();
}

bool SqlRunner::CancelRequested() const { return cancelRequested_; }

std::string SqlRunner::MonitorEntry(const std::string& statement, const std::string& count,
                                    double seconds, const std::string& dateTime) {
  static const std::string processed = std::string("件処理しました。");
  static const std::string at = std::string(" [処理日時 ");
  return statement + "\n" + count + processed + ElapsedText(seconds) + at + dateTime + "]";
}

ResultWindowSettings ReadResultWindowSettings() {
  ResultWindowSettings s;
  s.taskbarSeparate = GetTaskbarSeparate();
  s.dispNull = GetDispNull();
  s.code = {GetVariable(), GetMerge(), GetPeriod(), GetSiege(), GetCloseSpace()};
  return s;
}

SqlDialect DialectOf(SourceCode code) {
  switch (code) {
    case SourceCode::PostgreSql: return SqlDialect::PostgreSql;
    case SourceCode::MySql: return SqlDialect::MySql;
    case SourceCode::SQLite:
    case SourceCode::Excel97:
    case SourceCode::Excel2000:
    case SourceCode::Excel2007:
    case SourceCode::TextCsv:
    case SourceCode::Html: return SqlDialect::SQLite;
    case SourceCode::None:
    case SourceCode::Access97:
    case SourceCode::Access2000:
    case SourceCode::Access2007:
    case SourceCode::OracleMicrosoft:
    case SourceCode::OracleOracle:
    case SourceCode::SqlServer:
    case SourceCode::Odbc:
    case SourceCode::Outlook: return SqlDialect::Common;
  }
  return SqlDialect::Common;
}

SqlRunSummary SqlRunner::Run(std::string editorText, const ProgressFn& progress) {
  SqlRunSummary summary;
  const cAdo* active = sessions_.GetActive();
  const SqlRules rules{DialectOf(active ? active->GetTypeCode() : SourceCode::None)};
  // The text is cleaned in its own room, and each statement is copied out
  // only when it runs, into one buffer.
  const std::string cleaned = CleanEditorText(std::move(editorText), rules, progress);
  const std::vector<ByteRange> statements = StatementRanges(cleaned, rules);
  const int n = static_cast<int>(statements.size());
  std::string statement;
  for (int k = 1; k <= n; ++k) {
    {
      // The session is published to Cancel only after an earlier cancel has
      // been seen and the connection's own mark cleared, so no cancel is lost.
      std::lock_guard<std::mutex> lock(cancelMutex_);
      if (cancelled_) {
        summary.cancelledAt = k;
        break;
      }
      running_ = sessions_.GetActive();
      if (running_) running_->ResetCancel();
    }
    host_.StatementStarting(k, n);
    const ByteRange range = statements[static_cast<size_t>(k - 1)];
    statement.assign(cleaned, range.begin, range.end - range.begin);
    const DbStatus status = RunStatement(statement, summary);
    host_.StatementDone();
    bool stop = false;
    {
      std::lock_guard<std::mutex> lock(cancelMutex_);
      running_ = nullptr;
      // A statement that failed under a cancel is where the run stopped.
      if (status.IsCancelled() || (cancelled_ && !status)) {
        summary.cancelledAt = k;
        stop = true;
      }
    }
    if (stop) break;
    if (progress) progress();
  }
  if (summary.cancelledAt > 0) host_.AppendMonitor(CancelledEntry(summary.cancelledAt, n));
  return summary;
}

DbStatus SqlRunner::RunStatement(const std::string& statement, SqlRunSummary& summary) {
  ++summary.statements;
  if (!sessions_.GetActive()) {
    ++summary.failed;
    return DbStatus::Failure(kNoSessionText);
  }
  RecordSet set;
  const bool query = IsQuery(statement);
  if (query) set.StreamTo(host_.RowStream());
  // A statement that is not classed as a query may still answer with rows
  // (WITH ... SELECT, VALUES, SHOW, PRAGMA, ...): those are shown exactly
  // as a query's.
  int rows = 0;
  const StatementRun run =
      query ? sessions_.OpenQuery(statement, set) : sessions_.ExecuteCommand(statement, rows, &set);
  if (!run) {
    ++summary.failed;
    if (!run.status.IsCancelled()) host_.ReportFailure(run.status);
    return run.status;
  }
  ++summary.succeeded;
  // A query that gives no result set (SELECT ... INTO) is reported as the
  // command it was, with the rows it affected.
  const bool rowsShown = query ? set.FieldCount() > 0 : set.Active();
  if (rowsShown) ShowQueryResult(statement, run.elapsed, std::move(set));
  else ShowCommandResult(statement, run.elapsed, static_cast<int>(run.rowsAffected));
  return run.status;
}

void SqlRunner::ShowQueryResult(const std::string& sql, double elapsed, RecordSet set) {
  const std::string when = DateTimeText();
  if (history_) history_->Add(sql, sessions_.GetDescriptor(sessions_.GetActive()));
  const int maxRow = GetMaxRow();
  if (maxRow > 0 && maxRow < set.RecordCount()) {
    std::string question = std::to_string(maxRow) +
                           std::string("件を越えるデータが抽出されました。表示してもよろしいですか？");
    if (!host_.ConfirmRowCount(question)) return;
  }
  host_.AppendMonitor(MonitorEntry(sql, std::to_string(set.RecordCount()), elapsed, when));
  const cAdoSession* session = sessions_.GetActive();
  host_.ShowResult(QueryResult{std::move(set), sql, elapsed, when, session->GetName(), session->GetDataSource()});
}

void SqlRunner::ShowCommandResult(const std::string& sql, double elapsed, int rowsAffected) {
  const std::string when = DateTimeText();
  if (history_) history_->Add(sql, sessions_.GetDescriptor(sessions_.GetActive()));
  host_.AppendMonitor(MonitorEntry(sql, std::to_string(static_cast<unsigned int>(rowsAffected)),
                                   elapsed, when));
}

}  // namespace tolvane

#include "RunCommand.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "CliSession.h"
#include "run/SqlRunner.h"
#include "data/cAdoSessions.h"
#include "history/cAdoSqlHistorys.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "settings/Fbrenmoini.h"

namespace tolvane::cli {
namespace {

const std::string kRunUsage = std::string("usage: tolvane-cli run ") + kSessionUsage +
                              "\n                       [--history] [--utf8] [FILE]\n";

// Buffered standard output: UTF-8 as it is, or CP932 with the geta mark for
// each character CP932 cannot hold.
class Output {
 public:
  explicit Output(bool utf8) : utf8_(utf8) { buf_.reserve(kChunk + 4096); }
  ~Output() { Flush(); }
  void Write(std::string_view text) {
    buf_.append(text);
    if (buf_.size() >= kChunk) Flush();
  }
  void Put(char c) {
    buf_.push_back(c);
    if (buf_.size() >= kChunk) Flush();
  }
  void Flush() { Emit(SafeCut()); }
  bool Utf8() const { return utf8_; }
  void Finish() {
    Emit(buf_.size());
    std::fflush(stdout);
  }

 private:
  static constexpr size_t kChunk = 1 << 20;
  void Emit(size_t cut) {
    if (cut == 0) return;
    if (utf8_) {
      std::fwrite(buf_.data(), 1, cut, stdout);
    } else {
      converted_.clear();
      AppendUtf8AsCp932(std::string_view(buf_.data(), cut), converted_);
      std::fwrite(converted_.data(), 1, converted_.size(), stdout);
    }
    buf_.erase(0, cut);
  }
  // The length up to the last line feed, or else up to the last whole
  // character: a chunk never ends inside a character.
  size_t SafeCut() const {
    size_t lf = buf_.rfind('\n');
    if (lf != std::string::npos) return lf + 1;
    return WholeUtf8Prefix(buf_);
  }
  bool utf8_;
  std::string buf_;
  std::string converted_;  // the CP932 form of a chunk; its room is reused
};

class CliHost : public ISqlRunHost, public RowSink {
 public:
  CliHost(Output& out, bool dispNull) : out_(out), dispNull_(dispNull) {}

  bool ConfirmRowCount(const std::string&) override { return true; }

  void ReportFailure(const DbStatus& status) override { ShowException(status.Message()); }

  // A query's entry follows its rows; a command's is written when the next
  // statement starts or the run ends.
  void AppendMonitor(const std::string& entry) override {
    FlushEntry();
    pending_ = entry;
  }

  void StatementStarting(int, int) override { FlushEntry(); }

  // Rows go out a batch at a time as they are fetched, so a result of any
  // size needs the memory of one batch.
  RowSink* RowStream() override { return this; }
  void TakeRows(const RecordSet& batch) override { WriteRows(batch); }

  void ShowResult(QueryResult result) override {
    WriteRows(result.records);
    FlushEntry();
  }

  void StatementDone() override { FlushEntry(); }
  // Values shown that hold characters Shift-JIS cannot hold.
  size_t Misfits() const { return misfits_; }

  // The field names before the first batch of a result (none passed before
  // it), then the rows.
  void WriteRows(const RecordSet& set) {
    const int fields = set.FieldCount();
    if (static_cast<size_t>(set.RecordCount()) == set.RowCount()) {
      for (int f = 0; f < fields; ++f) {
        if (f) out_.Put('\t');
        out_.Write(set.FieldName(f));
      }
      out_.Put('\n');
    }
    const size_t rows = set.RowCount();
    misfits_ += set.MisfitCount();
    for (size_t r = 0; r < rows; ++r) {
      for (int f = 0; f < fields; ++f) {
        if (f) out_.Put('\t');
        if (set.IsNull(r, static_cast<size_t>(f))) {
          if (dispNull_) out_.Write(kNullText);
        } else {
          out_.Write(set.Value(r, static_cast<size_t>(f)));
        }
      }
      out_.Put('\n');
    }
  }

  void FlushEntry() {
    if (pending_.empty()) return;
    out_.Write(pending_);
    out_.Put('\n');
    pending_.clear();
  }

 private:
  Output& out_;
  bool dispNull_;
  std::string pending_;
  size_t misfits_ = 0;
};

int Usage(const std::string& problem) {
  std::cerr << "tolvane-cli run: " << problem << "\n" << kRunUsage;
  return 2;
}

constexpr int kInterruptedStatus = 128 + SIGINT;

// SIGINT, taken by a thread of its own (sigwait) so that the cancel it
// leads to is an ordinary call. Before the run starts nothing is saved yet
// and the program ends at once; during the run the running statement is
// cancelled and the run stops; what finished is still saved.
class InterruptWatch {
 public:
  InterruptWatch() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGUSR1);  // wakes the watch to end it
    pthread_sigmask(SIG_BLOCK, &set_, &old_);
    thread_ = std::thread([this] { Watch(); });
  }
  ~InterruptWatch() {
    done_ = true;
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  void Attach(SqlRunner* runner) {
    std::lock_guard<std::mutex> lock(mutex_);
    runner_ = runner;
    if (runner_ && interrupted_) runner_->Cancel();
  }
  void Detach() { Attach(nullptr); }
  // From now on an interrupt is only recorded (the history is being saved).
  void Hold() {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = true;
  }
  bool Interrupted() const { return interrupted_; }

 private:
  void Watch() {
    while (!done_) {
      int sig = 0;
      if (sigwait(&set_, &sig) != 0 || sig != SIGINT) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      interrupted_ = true;
      if (runner_) runner_->Cancel();
      else if (!hold_) _exit(kInterruptedStatus);
    }
  }

  sigset_t set_{}, old_{};
  std::thread thread_;
  std::atomic<bool> done_{false};
  std::atomic<bool> interrupted_{false};
  std::mutex mutex_;
  SqlRunner* runner_ = nullptr;
  bool hold_ = false;
};

}  // namespace

int RunCommand(int argc, char** args) {
  SessionOptions session;
  std::string file;
  bool history = false, utf8 = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = args[i];
    if (session.Take(argc, args, i)) {
      continue;
    } else if (a == "--history") {
      history = true;
    } else if (a == "--utf8") {
      utf8 = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return Usage("only one FILE may be given");
    }
  }
  if (const std::string problem = session.UsageProblem(); !problem.empty()) return Usage(problem);
  // The descriptor goes into the history, whose records end at ";".
  if (!session.Settle(args, true)) return 1;

  InterruptWatch interrupt;
  std::string text;
  if (!ReadSqlInput(file, text)) return 1;

  // A SQLite database file that does not exist is created, as the sqlite3
  // shell does.
  std::unique_ptr<cAdoSessions> sessions = session.Open(true, MissingDatabase::Create);
  if (!sessions) return 1;

  const std::string historyPath = HistoryFileName();
  cAdoSqlHistorys historyList;
  if (history) {
    // A history that is there but cannot be used stops the run before any
    // statement: it would not be recorded.
    struct stat st {};
    if (::lstat(historyPath.c_str(), &st) == 0 && !historyList.LoadFromFile(historyPath)) return 1;
  }

  Output out(utf8);
  CliHost host(out, GetDispNull());
  // Without --history the statements are recorded nowhere: the history would
  // not be saved.
  std::optional<SqlRunner> runner;
  if (history) runner.emplace(*sessions, historyList, host);
  else runner.emplace(*sessions, host);
  // The same run as F5: clean, split, run each statement in order.
  interrupt.Attach(&*runner);
  SqlRunSummary summary = runner->Run(std::move(text));
  interrupt.Hold();
  interrupt.Detach();
  host.FlushEntry();
  out.Finish();
  if (!utf8 && host.Misfits() > 0)
    std::cerr << "tolvane-cli run: " << host.Misfits()
              << " value(s) hold characters Shift-JIS cannot hold, written as the geta mark "
                 "(0x81 0xAC); --utf8 prints them whole\n";

  bool ok = summary.failed == 0;
  if (history && !historyList.SaveToFile(historyPath)) ok = false;
  if (summary.cancelledAt > 0 || interrupt.Interrupted()) return kInterruptedStatus;
  return ok ? 0 : 1;
}

}  // namespace tolvane::cli

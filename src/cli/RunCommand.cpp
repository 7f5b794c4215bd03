#include "RunCommand.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "run/SqlRunner.h"
#include "data/cAdoSessions.h"
#include "history/cAdoSqlHistorys.h"
#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cSQL.h"
#include "sqltext/cText.h"

namespace tolvane::cli {
namespace {

constexpr const char* kRunUsage =
    "usage: tolvane-cli run (--session N | --descriptor TEXT) [--password-file FILE]\n"
    "                       [--history] [--utf8] [FILE]\n";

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

class CliHost : public ISqlRunHost {
 public:
  CliHost(Output& out, bool dispNull) : out_(out), dispNull_(dispNull) {}

  bool ConfirmRowCount(const std::string&) override { return true; }

  // A query's entry follows its rows; a command's is written when the next
  // statement starts or the run ends.
  void AppendMonitor(const std::string& entry) override {
    FlushEntry();
    pending_ = entry;
  }

  void StatementStarting(int, int) override { FlushEntry(); }

  void ShowResult(std::unique_ptr<RecordSet> set, const std::string&) override {
    const int fields = set->FieldCount();
    for (int f = 0; f < fields; ++f) {
      if (f) out_.Put('\t');
      out_.Write(set->FieldName(f));
    }
    out_.Put('\n');
    const size_t rows = set->RowCount();
    misfits_ += set->MisfitCount();
    for (size_t r = 0; r < rows; ++r) {
      for (int f = 0; f < fields; ++f) {
        if (f) out_.Put('\t');
        if (set->IsNull(r, static_cast<size_t>(f))) {
          if (dispNull_) out_.Write(kNullText);
        } else {
          out_.Write(set->Value(r, static_cast<size_t>(f)));
        }
      }
      out_.Put('\n');
    }
    set.reset();  // nothing reads it again
    FlushEntry();
  }

  void StatementDone() override { FlushEntry(); }
  // Values shown that hold characters Shift-JIS cannot hold.
  size_t Misfits() const { return misfits_; }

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

bool ReadAll(const std::string& file, std::string& text) {
  return file.empty() ? cFileIO::ReadStdin(text) : cFileIO::ReadText(file, text);
}

int Usage(const std::string& problem) {
  std::cerr << "tolvane-cli run: " << problem << "\n" << kRunUsage;
  return 2;
}

// The first line of a password file, as the terminal's UTF-8.
bool ReadPasswordFile(const std::string& path, std::string& password) {
  std::string bytes;
  if (!cFileIO::ReadText(path, bytes)) return false;
  size_t eol = bytes.find_first_of("\r\n");
  password = std::string(bytes.substr(0, eol));
  return true;
}

// The saved forms of a descriptor (history, section Connect) separate
// fields with "," and ";": a field given here must hold neither.
bool CheckFields(const std::string& descriptor, const Descriptor& d) {
  struct {
    const std::string& value;
    const char* message;
  } fields[] = {
      {d.provider, "ﾌﾟﾛﾊﾞｲﾀﾞに「,」や「;」は使えません。"},
      {d.dataSource, "ﾃﾞｰﾀｿｰｽ名に「,」や「;」は使えません。"},
      {d.userId, "ﾕｰｻﾞｰ名に「,」や「;」は使えません。"},
      {d.password, "ﾊﾟｽﾜｰﾄﾞに「,」や「;」は使えません。"},
      {d.extendedProperties, "拡張ﾌﾟﾛﾊﾟﾃｨに「,」や「;」は使えません。"},
  };
  // A comma inside a field shows as a comma past the fourth.
  size_t commas = 0;
  for (char c : descriptor) commas += c == ',';
  for (const auto& f : fields) {
    const bool extraComma = &f.value == &d.extendedProperties && commas > 4;
    if (extraComma || f.value.find_first_of(",;") != std::string::npos) {
      ShowException(f.message);
      return false;
    }
  }
  return true;
}

// Overwrites the password field of a descriptor in the process's argument
// memory (shown by ps) with "x"; the argument keeps its other fields.
void HidePassword(char* arg) {
  std::string text(arg);
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    start = text.find(',', start);
    if (start == std::string::npos) return;
    ++start;
  }
  size_t end = text.find(',', start);
  if (end == std::string::npos) end = text.size();
  if (end == start) return;
  std::string masked = text.substr(0, start) + "x" + text.substr(end);
  std::memcpy(arg, masked.data(), masked.size());
  std::memset(arg + masked.size(), 0, text.size() - masked.size());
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
  std::string sessionText, descriptor, file, passwordFile;
  bool haveSession = false, haveDescriptor = false, history = false, utf8 = false;
  bool havePasswordFile = false;
  int descriptorArg = -1;
  for (int i = 0; i < argc; ++i) {
    const std::string a = args[i];
    if (a == "--session" || a == "--descriptor" || a == "--password-file") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      ++i;
      if (a == "--session") {
        sessionText = args[i];
        haveSession = true;
      } else if (a == "--descriptor") {
        descriptor = args[i];
        haveDescriptor = true;
        descriptorArg = i;
      } else {
        passwordFile = args[i];
        havePasswordFile = true;
      }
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
  if (haveSession == haveDescriptor) return Usage("give one of --session N or --descriptor TEXT");
  if (havePasswordFile && !haveDescriptor) return Usage("--password-file goes with --descriptor");
  int sessionNo = 0;
  if (haveSession && !ParseDecimal(sessionText, sessionNo))
    return Usage("--session needs a session number");

  Descriptor fields;
  if (haveDescriptor) {
    fields = ParseDescriptor(std::string(descriptor));
    if (!fields.password.empty()) {
      // Other users see the arguments: the password goes from there now.
      HidePassword(args[descriptorArg]);
      std::cerr << "tolvane-cli: warning: a password on the command line can be seen by other "
                   "users; use TOLVANE_PASSWORD or --password-file instead\n";
    } else if (havePasswordFile) {
      if (!ReadPasswordFile(passwordFile, fields.password)) return 1;
    } else if (const char* env = std::getenv("TOLVANE_PASSWORD"); env && *env) {
      fields.password = std::string(env);
    }
    const bool fieldsOk = CheckFields(std::string(descriptor), fields);
    descriptor.clear();
    if (!fieldsOk) return 1;
  }

  InterruptWatch interrupt;
  std::string raw;
  if (!ReadAll(file, raw)) return 1;
  // Shift-JIS or EUC-JP, guessed like the editor does when it opens a file.
  std::string text = cText(raw).GetText();

  // A SQLite database file that does not exist is created, as the sqlite3
  // shell does.
  SetCreateDatabaseQuestion([](const std::string&) { return true; });
  std::unique_ptr<cAdoSessions> sessions;
  if (haveSession) {
    // Only the session asked for connects; those marked for reconnection
    // are the window's business.
    auto saved = std::make_unique<cBrenmoSessions>(false);
    saved->KeepSavedOnDestroy();
    if (!saved->Find(sessionNo)) {
      ShowException(std::string("セッション ") + sessionText + std::string(" は保存されていません。"));
      return 1;
    }
    saved->SetActive(sessionNo);
    if (!saved->ConnectActive()) return 1;
    sessions = std::move(saved);
  } else {
    sessions = std::make_unique<cAdoSessions>();
    sessions->Add(1, "cli", fields.Join());
    if (!sessions->ConnectActive()) return 1;
  }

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
  SqlRunner runner(*sessions, historyList, host);
  // The same run as F5: clean, split, run each statement in order.
  interrupt.Attach(&runner);
  SqlRunSummary summary = runner.Run(text);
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

#pragma once
// Helpers shared by the tests: a private TOLVANE_HOME per test, a recording
// exception display, CP932 literals and byte-string printing.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "data/DbStatus.h"
#include "data/cAdo.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "platform/ScopedOverride.h"

namespace tolvane::test {

// Passes for an ok status; a failure prints the status's message.
inline ::testing::AssertionResult Ok(const DbStatus& status) {
  if (status) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << status.Message();
}
inline ::testing::AssertionResult Ok(const StatementRun& run) { return Ok(run.status); }

// The core's text is UTF-8: a literal as it is.
inline std::string S(std::string_view utf8) { return std::string(utf8); }
// The Shift-JIS (CP932) bytes of a UTF-8 literal, as files hold them.
inline std::string Sjis(std::string_view utf8) { return Utf8ToCp932(utf8); }

// Bytes written as hexadecimal, for readable failure messages.
std::string Hex(std::string_view bytes);

// Collects what the core shows instead of printing it, while it lives.
class RecordingDisplay : public IExceptionDisplay {
 public:
  void ShowException(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;

 private:
  ScopedOverride<IExceptionDisplay*> installed_{SetExceptionDisplay, this};
};

// A fresh folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Points TOLVANE_HOME at a fresh folder for the test's lifetime and records
// shown exceptions.
class HomeTest : public ::testing::Test {
 protected:
  HomeTest();
  ~HomeTest() override;
  std::string IniPath() const { return home.File("tolvane.ini"); }

  TempDir home;
  RecordingDisplay shown;

 private:
  std::string saved_;
  bool hadSaved_ = false;
  // Tests make their SQLite databases by connecting, as tolvane-cli does; a
  // test of the question installs its own.
  ScopedOverride<CreateDatabaseQuestion> createDatabases_{SetCreateDatabaseQuestion,
                                                          [](const std::string&) { return true; }};
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// Makes every write to a regular file fail (file size limit 0) while alive:
// permission bits do not stop root, this does.
// Counts the times a file of the folder named `name` is put in place (written
// and closed, or renamed over) while `action` runs.
template <typename Action>
int CountReplacements(const std::string& folder, const std::string& name, Action action) {
  int fd = inotify_init1(IN_NONBLOCK);
  EXPECT_GE(fd, 0);
  inotify_add_watch(fd, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
  action();
  int count = 0;
  alignas(inotify_event) char buf[65536];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
    for (char* p = buf; p < buf + n;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      if (ev->len && name == ev->name) ++count;
      p += sizeof(inotify_event) + ev->len;
    }
  }
  ::close(fd);
  return count;
}

// A loopback listener that takes connections and never says a word: a
// server that does not answer. Closed when destroyed.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  const std::string& Port() const { return port_; }

 private:
  int fd_ = -1;
  std::string port_;
};

class FailWrites {
 public:
  FailWrites();
  ~FailWrites();

 private:
  unsigned long long saved_;
};

// File permissions do not stop root. While alive, the process acts as the
// unprivileged user 65534 when the tests run as root (so that permissions
// apply); otherwise nothing changes.
class AsOtherUser {
 public:
  AsOtherUser();
  ~AsOtherUser();
};
// The uid AsOtherUser acts as (the tests' own uid when not root).
unsigned OtherUid();
// Gives a file or folder to that user (nothing when not root).
void GiveToOtherUser(const std::string& path);
// The command prefix that runs a program as that user (empty when not root).
std::vector<std::string> AsOtherUserCommand();

}  // namespace tolvane::test

namespace tolvane::test {

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with the given arguments (each quoted for the shell) and
// standard input, capturing both output streams.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input = {});
// The same as the user of AsOtherUser.
RunResult RunProgramAsOtherUser(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input = {});

}  // namespace tolvane::test

#include <memory>

#include "run/SqlRunner.h"

namespace tolvane::test {

// Records what a run hands to its window; answers the row-count question
// with `answer`.
class RecordingHost : public ISqlRunHost {
 public:
  bool ConfirmRowCount(const std::string& message) override {
    questions.push_back(message);
    return answer;
  }
  void ReportFailure(const DbStatus& status) override { failures.push_back(status); }
  void AppendMonitor(const std::string& entry) override { entries.push_back(entry); }
  void ShowResult(QueryResult result) override { results.push_back(std::move(result)); }

  // The failures' messages, one a line, for a test's failure output.
  std::string FailureText() const {
    std::string all;
    for (const auto& f : failures) all += f.Message() + "\n";
    return all;
  }

  bool answer = true;
  std::vector<std::string> questions;
  std::vector<DbStatus> failures;
  std::vector<std::string> entries;
  std::vector<QueryResult> results;
};

// The entry without its time and date parts, which vary: "statement\nN件処理しました。".
std::string EntryHead(const std::string& entry);

}  // namespace tolvane::test

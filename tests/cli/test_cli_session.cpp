// The session options of tolvane-cli run, save, tables and columns: one
// parser and one way to open, so each command takes a session, a password
// file, $TOLVANE_PASSWORD and a password on the command line alike.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "settings/Fbrenmoini.h"
#include "support/Backends.h"

using namespace tolvane;
using test::RunProgram;

namespace {

const std::string kCli = TOLVANE_CLI_PATH;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = 0; (at = text.find(part, at)) != std::string::npos; at += part.size()) ++n;
  return n;
}

class CliSession : public test::HomeTest {
 protected:
  struct Command {
    std::string name;
    std::vector<std::string> extra;  // what the command needs besides the session
  };
  // The four commands that work on a session, each given what it needs.
  std::vector<Command> Commands(const std::string& table) const {
    return {{"run", {}},
            {"save", {"--out", home.File("out.csv")}},
            {"tables", {}},
            {"columns", {table}}};
  }
  // The session options come last, so that one without its value is the
  // last argument.
  static std::vector<std::string> Args(const Command& c, std::vector<std::string> session) {
    std::vector<std::string> args{c.name};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    args.insert(args.end(), session.begin(), session.end());
    return args;
  }
  void TearDown() override { ::unsetenv("TOLVANE_PASSWORD"); }
};

TEST_F(CliSession, EveryCommandTakesTheOptionsAlike) {
  const std::string db = "{SQLite3 ODBC Driver}," + home.File("s.db") + ",u,,";
  ASSERT_EQ(RunProgram(kCli, {"run", "--descriptor", db}, "CREATE TABLE t (id INTEGER);").exitCode, 0);
  WriteConnect("1", "main,0;" + db);
  test::WriteFile(home.File("pw"), "secret\n");
  struct {
    const char* what;
    std::vector<std::string> session;
    const char* password;  // $TOLVANE_PASSWORD, nullptr for none
    int runExit, otherExit;
    const char* error;     // a part of standard error
  } cases[] = {
      {"a saved session", {"--session", "1"}, nullptr, 0, 0, ""},
      {"a descriptor and a password file", {"--descriptor", db, "--password-file", home.File("pw")}, nullptr,
       0, 0, ""},
      {"a password file with a saved session", {"--session", "1", "--password-file", home.File("pw")}, nullptr,
       2, 2, "--password-file goes with --descriptor"},
      {"both kinds of session", {"--session", "1", "--descriptor", db}, nullptr, 2, 2, "give one of"},
      {"no session", {}, nullptr, 2, 2, "give one of"},
      {"a descriptor without its value", {"--descriptor"}, nullptr, 2, 2, "--descriptor needs a value"},
      {"a password file that is not there", {"--descriptor", db, "--password-file", home.File("none")},
       nullptr, 1, 1, "none"},
      {"a password holding a comma", {"--descriptor", db}, "a,b", 1, 1, "ﾊﾟｽﾜｰﾄﾞに「,」や「;」は使えません。"},
      // Only run records the descriptor (in the history, whose records end
      // at ";").
      {"a password holding a semicolon", {"--descriptor", db}, "a;b", 1, 0, ""},
  };
  for (const auto& c : cases) {
    if (c.password) ::setenv("TOLVANE_PASSWORD", c.password, 1);
    else ::unsetenv("TOLVANE_PASSWORD");
    for (const auto& command : Commands("t")) {
      auto r = RunProgram(kCli, Args(command, c.session), "SELECT 1 AS a");
      const int expected = command.name == "run" ? c.runExit : c.otherExit;
      EXPECT_EQ(r.exitCode, expected) << c.what << ": " << command.name << "\n" << r.err;
      EXPECT_NE(r.err.find(c.error), std::string::npos) << c.what << ": " << command.name << "\n" << r.err;
      if (expected == 2) {
        EXPECT_NE(r.err.find("usage: tolvane-cli " + command.name), std::string::npos) << r.err;
      }
      if (expected == 0) {
        EXPECT_EQ(r.err, "") << c.what << ": " << command.name;
      }
    }
  }
}

// Each command blanks a password given on the command line out of its
// arguments before it connects, and says so once. The server never answers,
// so every command is still connecting while the test reads its arguments.
TEST_F(CliSession, APasswordOnTheCommandLineLeavesTheProcessListOfEveryCommand) {
  test::SilentListener silent;
  SetLoginTimeout(2);
  const std::string secret = "Sekret-4711";
  const std::string descriptor =
      "PostgreSQL OLE DB Provider,127.0.0.1:" + silent.Port() + "@db,u," + secret + ",";
  test::WriteFile(home.File("in.sql"), "SELECT 1 AS a;");
  struct Started {
    std::string name;
    pid_t pid;
    std::string cmdline;  // as last read while it ran
    int status = 0;
  };
  std::vector<Started> started;
  for (const auto& command : Commands("t")) {
    std::vector<std::string> args = Args(command, {"--descriptor", descriptor});
    const std::string err = home.File(command.name + ".err");
    pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(::open(home.File("in.sql").c_str(), O_RDONLY), 0);
      ::dup2(::open("/dev/null", O_WRONLY), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      std::vector<char*> argv{const_cast<char*>(kCli.c_str())};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(kCli.c_str(), argv.data());
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    started.push_back({command.name, pid, "", 0});
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (auto& s : started) {
    // Read the arguments until they show the blank, while the program runs.
    while (std::chrono::steady_clock::now() < deadline) {
      const std::string now = test::ReadFile("/proc/" + std::to_string(s.pid) + "/cmdline");
      if (now.empty()) {
        // Empty in the middle of the exec too: only an ended program (seen
        // without reaping it) ends the reading.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(s.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
          break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      s.cmdline = now;
      if (now.find(",u,x,") != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  for (auto& s : started) ::waitpid(s.pid, &s.status, 0);
  for (const auto& s : started) {
    EXPECT_NE(s.cmdline.find("127.0.0.1:" + silent.Port() + "@db,u,x,"), std::string::npos)
        << s.name << ": the running program's arguments read " << s.cmdline;
    EXPECT_EQ(s.cmdline.find(secret), std::string::npos) << s.name;
    EXPECT_TRUE(WIFEXITED(s.status) && WEXITSTATUS(s.status) == 1) << s.name << ": the login timed out";
    const std::string err = test::ReadFile(home.File(s.name + ".err"));
    EXPECT_EQ(Count(err, "warning: a password on the command line can be seen by other users"), 1u)
        << s.name << ": " << err;
  }
}

// On a server that wants the password, each command connects with the one
// from $TOLVANE_PASSWORD or a password file, and fails without it.
TEST_F(CliSession, EveryCommandTakesThePasswordFromTheEnvironmentOrAFile) {
  const auto backends = test::AllBackends(home.path());
  const test::Backend& pg = backends[1];
  if (pg.descriptor.empty()) GTEST_SKIP() << pg.skipReason;
  const std::string noPassword = pg.descriptor.substr(0, pg.descriptor.find("tolvane-pw")) + ",";
  ASSERT_EQ(noPassword.substr(noPassword.size() - 10), ",tolvane,,");
  const std::string table = test::UniqueTable("cli_password");
  ::setenv("TOLVANE_PASSWORD", "tolvane-pw", 1);
  ASSERT_EQ(RunProgram(kCli, {"run", "--descriptor", noPassword},
                       "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table + " (id INTEGER);")
                .exitCode,
            0);
  test::WriteFile(home.File("pw"), "tolvane-pw\r\n");
  test::WriteFile(home.File("wrong"), "wrong-pw\n");
  struct {
    const char* what;
    const char* environment;  // nullptr for none
    std::vector<std::string> file;
    bool connects;
  } cases[] = {
      {"the environment", "tolvane-pw", {}, true},
      {"a password file", nullptr, {"--password-file", home.File("pw")}, true},
      {"a password file before the environment", "wrong-pw", {"--password-file", home.File("pw")}, true},
      {"a wrong password file", "tolvane-pw", {"--password-file", home.File("wrong")}, false},
      {"no password", nullptr, {}, false},
  };
  for (const auto& c : cases) {
    if (c.environment) ::setenv("TOLVANE_PASSWORD", c.environment, 1);
    else ::unsetenv("TOLVANE_PASSWORD");
    for (const auto& command : Commands(table)) {
      std::vector<std::string> session{"--descriptor", noPassword};
      session.insert(session.end(), c.file.begin(), c.file.end());
      auto r = RunProgram(kCli, Args(command, session), "SELECT 1 AS a");
      EXPECT_EQ(r.exitCode, c.connects ? 0 : 1) << c.what << ": " << command.name << "\n" << r.err;
      if (c.connects) {
        EXPECT_EQ(r.err, "") << c.what << ": " << command.name;
      } else {
        EXPECT_NE(r.err.find("password"), std::string::npos) << c.what << ": " << command.name << "\n" << r.err;
      }
    }
  }
  ::setenv("TOLVANE_PASSWORD", "tolvane-pw", 1);
  EXPECT_EQ(RunProgram(kCli, {"run", "--descriptor", noPassword}, "DROP TABLE " + table + ";").exitCode, 0);
}

}  // namespace

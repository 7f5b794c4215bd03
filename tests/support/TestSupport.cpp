/*
 * Test helpers that change process-wide state for a test and put it back: temp folders, the
 * TOLVANE_HOME variable, a loopback socket that never replies, a zero file-size limit and a switch
 * of effective user when running as root. Each constructor saves the state and changes it, and the
 * matching destructor restores it, so nested instances held as locals unwind in reverse order.
 * RunProgram runs a command through the shell, with standard input, output and error redirected to
 * files in its own temp folder. RunProgramAsOtherUser puts the setpriv prefix in front of that
 * command when running as root.
 */
#include "support/TestSupport.h"

#include "data/cAdo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvane::test {

std::string Hex(std::string_view bytes) {
  std::string out;
  // Three characters plus the terminator: "%02X " writes two hex digits and a space, so byte 0x0A
  // gives "0A ".
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable buffer,
  // which tmpl.data() provides.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tolvane-test-XXXXXX").string();
  char* made = ::mkdtemp(tmpl.data());
  if (!made) throw std::runtime_error("mkdtemp failed");
  path_ = made;
}

TempDir::~TempDir() {
  // The error_code overload keeps the destructor from throwing if the folder is already gone.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

HomeTest::HomeTest() {
  if (const char* h = std::getenv("TOLVANE_HOME")) {
    saved_ = h;
    hadSaved_ = true;
  }
  ::setenv("TOLVANE_HOME", home.path().c_str(), 1);
}

HomeTest::~HomeTest() {
  // Restores the value seen at construction, or removes the variable if there was none.
  if (hadSaved_) ::setenv("TOLVANE_HOME", saved_.c_str(), 1);
  else ::unsetenv("TOLVANE_HOME");
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

SilentListener::SilentListener() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The zeroed addr leaves port 0, so the kernel picks a free port; getsockname then reads back
  // the chosen one.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, 8) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("no loopback listener");
  port_ = std::to_string(ntohs(addr.sin_port));
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

FailWrites::FailWrites() {
  // With a size limit of 0, a write past it raises SIGXFSZ, which would kill the process; with the
  // signal ignored, the write fails with EFBIG instead.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit rl{};
  ::getrlimit(RLIMIT_FSIZE, &rl);
  saved_ = rl.rlim_cur;
  rl.rlim_cur = 0;
  ::setrlimit(RLIMIT_FSIZE, &rl);
}

FailWrites::~FailWrites() {
  rlimit rl{};
  ::getrlimit(RLIMIT_FSIZE, &rl);
  // Only the soft limit is saved and restored; the hard limit stays as read.
  rl.rlim_cur = saved_;
  ::setrlimit(RLIMIT_FSIZE, &rl);
}

namespace {
constexpr unsigned kOther = 65534;
bool Root() { return ::getuid() == 0; }
}  // namespace

AsOtherUser::AsOtherUser() {
  if (!Root()) return;
  // The group changes first, while still root, because after seteuid drops root the process could
  // no longer set its gid.
  if (::setegid(kOther) != 0 || ::seteuid(kOther) != 0) throw std::runtime_error("seteuid failed");
}

AsOtherUser::~AsOtherUser() {
  if (!Root()) return;
  // Reverse order, because the root euid must come back before setegid(0) is allowed; aborting
  // stops later tests from running as the wrong user.
  if (::seteuid(0) != 0 || ::setegid(0) != 0) std::abort();
}

unsigned OtherUid() { return Root() ? kOther : ::getuid(); }

void GiveToOtherUser(const std::string& path) {
  if (Root() && ::chown(path.c_str(), kOther, kOther) != 0)
    throw std::runtime_error("chown failed: " + path);
}

std::vector<std::string> AsOtherUserCommand() {
  if (!Root()) return {};
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

}  // namespace tolvane::test

namespace tolvane::test {

namespace {
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    // Inside single quotes only the quote itself is special, so each ' becomes '\'' (close,
    // escaped quote, reopen); for example, it's gives 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}
}  // namespace

RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& input) {
  TempDir io;
  WriteFile(io.File("in"), input);
  std::string cmd = Quote(program);
  for (const auto& a : args) cmd += " " + Quote(a);
  cmd += " < " + Quote(io.File("in")) + " > " + Quote(io.File("out")) + " 2> " +
         Quote(io.File("err"));
  int status = std::system(cmd.c_str());
  RunResult r;
  // system returns a wait status, and a child ended by a signal gets exit code -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(io.File("out"));
  r.err = ReadFile(io.File("err"));
  return r;
}

RunResult RunProgramAsOtherUser(const std::string& program, const std::vector<std::string>& args,
                                const std::string& input) {
  std::vector<std::string> all = AsOtherUserCommand();
  if (all.empty()) return RunProgram(program, args, input);
  all.push_back(program);
  all.insert(all.end(), args.begin(), args.end());
  // The prefix's first element becomes the program; the rest of the prefix, then the real program
  // and its arguments, become the arguments.
  const std::string first = all.front();
  all.erase(all.begin());
  return RunProgram(first, all, input);
}

}  // namespace tolvane::test

namespace tolvane::test {
std::string EntryHead(const std::string& entry) {
  // Returns the whole entry when the bracketed suffix is absent.
  size_t at = entry.find(S(" [処理時間 "));
  return at == std::string::npos ? entry : entry.substr(0, at);
}
}  // namespace tolvane::test

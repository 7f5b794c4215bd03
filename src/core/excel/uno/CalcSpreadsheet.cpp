#include "CalcSpreadsheet.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <type_traits>
#include <vector>

#include <com/sun/star/awt/Toolkit.hpp>
#include <com/sun/star/awt/XToolkitExperimental.hpp>
#include <com/sun/star/awt/XTopWindow.hpp>
#include <com/sun/star/awt/XWindow.hpp>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridgeFactory2.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/connection/XConnection.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/ModuleManager.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSheetOperation.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XSelectionSupplier.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>

namespace tolvane {

using namespace css;
using rtl::OUString;
using uno::Reference;
using uno::UNO_QUERY;
using uno::UNO_QUERY_THROW;

namespace {

constexpr const char* kDefaultOffice = "/usr/lib/libreoffice/program/soffice";

OUString U(const std::string& utf8) {
  return OUString(utf8.data(), static_cast<sal_Int32>(utf8.size()), RTL_TEXTENCODING_UTF8);
}

std::string S(const OUString& s) { return OUStringToOString(s, RTL_TEXTENCODING_UTF8).getStr(); }

[[noreturn]] void Fail(const std::string& detail) {
  throw ESpreadsheetError(ESpreadsheetError::kApplication, detail);
}

// Runs one piece of local work of the UNO runtime (no office involved); its
// exceptions become the link's.
template <class F>
auto Guard(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const uno::Exception& e) {
    Fail(S(e.Message));
  } catch (const cppu::BootstrapException& e) {
    throw ESpreadsheetError(ESpreadsheetError::kMissing, S(e.getMessage()));
  }
}

// Writing to a connection whose office has ended raises SIGPIPE, which would
// end this program. The threads of a connection inherit the signal mask of
// the thread that makes it, so while it is made SIGPIPE is blocked: their
// writes then only fail.
class SigpipeBlocked {
 public:
  SigpipeBlocked() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
  }
  ~SigpipeBlocked() {
    // One raised on this thread meanwhile is taken, not delivered.
    const timespec none{0, 0};
    while (::sigtimedwait(&pipe_, nullptr, &none) == SIGPIPE) {
    }
    ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipe_, old_;
};

// The connections of this program to offices are named after the office's
// settings folder and the pipe: "tolvane <folder URL> <pipe>".
std::string BridgePrefix(const std::string& profileUrl) { return "tolvane " + profileUrl + " "; }

OUString FileUrl(const std::string& path) {
  OUString sys = U(path), url;
  // Relative names are taken from the program's current folder.
  if (!path.empty() && path[0] != '/') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd)) sys = U(std::string(cwd) + "/" + path);
  }
  if (osl::FileBase::getFileURLFromSystemPath(sys, url) != osl::FileBase::E_None)
    Fail("bad file name: " + path);
  return url;
}

beans::PropertyValue Prop(const char* name, const uno::Any& value) {
  beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

uno::Sequence<beans::PropertyValue> Props(std::initializer_list<beans::PropertyValue> list) {
  uno::Sequence<beans::PropertyValue> seq(static_cast<sal_Int32>(list.size()));
  std::copy(list.begin(), list.end(), seq.getArray());
  return seq;
}

std::string FindOffice() {
  if (const char* env = std::getenv("TOLVANE_SOFFICE"); env && *env) {
    return ::access(env, X_OK) == 0 ? std::string(env) : std::string();
  }
  if (::access(kDefaultOffice, X_OK) == 0) return kDefaultOffice;
  if (const char* path = std::getenv("PATH")) {
    std::string all(path);
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string::npos) end = all.size();
      const std::string candidate = all.substr(start, end - start) + "/soffice";
      if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      start = end + 1;
    }
  }
  return std::string();
}

// The UNO runtime of this process, bootstrapped once from the office's own
// settings so that its types and the pipe connector are found.
Reference<uno::XComponentContext> LocalContext(const std::string& office) {
  static std::mutex m;
  static Reference<uno::XComponentContext> local;
  std::lock_guard<std::mutex> lock(m);
  if (!local.is()) {
    char real[4096];
    std::string dir = ::realpath(office.c_str(), real) ? std::string(real) : office;
    dir = dir.substr(0, dir.rfind('/'));
    const std::string rc = dir + "/fundamentalrc";
    if (::access(rc.c_str(), R_OK) == 0)
      ::setenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + rc).c_str(), 0);
    local = cppu::defaultBootstrap_InitialComponentContext();
  }
  return local;
}

// Reaps the launched process once it ends, so that it leaves no zombie
// behind (the office may outlive the link by far), and tells when it ended.
std::shared_ptr<std::atomic<bool>> ReapLater(pid_t pid) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread([pid, ended] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *ended = true;
  }).detach();
  return ended;
}

// The process answering on a UNO pipe: the owner of the socket
// ".../OSL_PIPE_<uid>_<name>", found through /proc. 0 when not found.
pid_t PipeOwner(const std::string& pipe) {
  const std::string tail = "OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipe;
  std::set<std::string> sockets;
  std::ifstream net("/proc/net/unix");
  std::string line;
  while (std::getline(net, line)) {
    if (line.size() < tail.size() ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
      continue;
    std::istringstream fields(line);
    std::string skip, inode;
    for (int i = 0; i < 6; ++i) fields >> skip;
    fields >> inode;
    sockets.insert("socket:[" + inode + "]");
  }
  if (sockets.empty()) return 0;
  DIR* proc = ::opendir("/proc");
  if (!proc) return 0;
  pid_t found = 0;
  while (dirent* e = ::readdir(proc)) {
    if (found || !std::isdigit(static_cast<unsigned char>(e->d_name[0]))) continue;
    const std::string fdDir = std::string("/proc/") + e->d_name + "/fd";
    DIR* fds = ::opendir(fdDir.c_str());
    if (!fds) continue;
    while (dirent* f = ::readdir(fds)) {
      char target[64];
      const ssize_t n = ::readlink((fdDir + "/" + f->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && sockets.count(std::string(target, static_cast<size_t>(n)))) {
        found = static_cast<pid_t>(std::atoi(e->d_name));
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  return found;
}

// The sockets bound now, by path (the last field of /proc/net/unix).
std::set<std::string> BoundSockets() {
  std::set<std::string> paths;
  std::ifstream net("/proc/net/unix");
  std::string line;
  std::getline(net, line);  // the heading
  while (std::getline(net, line)) {
    const size_t slash = line.find(" /");
    if (slash != std::string::npos) paths.insert(line.substr(slash + 1));
  }
  return paths;
}

// The folders the UNO runtime makes its pipes in, and the start of the names
// of this program's pipes there.
constexpr const char* kPipeFolders[] = {"/tmp", "/var/tmp"};
constexpr const char kPipeName[] = "tolvane_calc_";
std::string OurPipePrefix() { return "OSL_PIPE_" + std::to_string(::getuid()) + "_" + kPipeName; }

// A name nobody can guess (128 bits from the kernel's random source), so
// that no other process can be waiting on it before the office.
std::string RandomPipeName() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail(std::string("getrandom: ") + std::strerror(errno));
    }
    got += static_cast<size_t>(n);
  }
  std::string name = kPipeName;
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char b : bytes) {
    name += kHex[b >> 4];
    name += kHex[b & 15];
  }
  return name;
}

// The pipes of offices that were killed stay behind as socket files nobody
// listens on: this user's own ones are removed.
void RemoveDeadPipes() {
  // The pipes are listed before the sockets in use are read: a pipe that an
  // office (of another link of this user) makes in between is then not
  // among those listed, and is never taken for a dead one.
  std::vector<std::string> ours;
  const std::string prefix = OurPipePrefix();
  for (const char* folder : kPipeFolders) {
    DIR* d = ::opendir(folder);
    if (!d) continue;
    while (dirent* e = ::readdir(d)) {
      if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
      const std::string path = std::string(folder) + "/" + e->d_name;
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid())
        ours.push_back(path);
    }
    ::closedir(d);
  }
  if (ours.empty()) return;
  const std::set<std::string> bound = BoundSockets();
  for (const std::string& path : ours)
    if (!bound.count(path)) ::unlink(path.c_str());
}

// Whether `pid` is `ancestor` or one of its descendants.
bool Descends(pid_t pid, pid_t ancestor) {
  for (int depth = 0; depth < 64 && pid > 1; ++depth) {
    if (pid == ancestor) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');  // the command name may hold anything
    if (close == std::string::npos) return false;
    std::istringstream rest(text.substr(close + 1));
    std::string state;
    rest >> state >> pid;
  }
  return pid == ancestor;
}

// Whether `pid` is an office of this user started on the settings folder
// `profileArg` names: the running office a launch handed its request to.
bool OfficeOnProfile(pid_t pid, const std::string& profileArg) {
  const std::string dir = "/proc/" + std::to_string(pid);
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || st.st_uid != ::getuid()) return false;
  std::ifstream cmdline(dir + "/cmdline");
  std::string arg;
  while (std::getline(cmdline, arg, '\0'))
    if (arg == profileArg) return true;
  return false;
}

// Whether any office of this user runs on the settings folder `profileArg`
// names.
bool AnyOfficeOnProfile(const std::string& profileArg) {
  DIR* d = ::opendir("/proc");
  if (!d) return true;  // nothing to tell by: the wait's bound decides
  bool found = false;
  while (dirent* e = ::readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid > 0 && *end == '\0' && OfficeOnProfile(static_cast<pid_t>(pid), profileArg)) {
      found = true;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

// One thread that counts down while a call to the office is in progress and
// runs its action when the count runs out before the call returns.
class CalcSpreadsheet::Watchdog {
 public:
  using Clock = std::chrono::steady_clock;
  explicit Watchdog(std::function<void()> action) : action_(std::move(action)) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  // Starts (or restarts) the countdown.
  void Arm(int seconds) {
    std::lock_guard<std::mutex> lock(m_);
    if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    deadline_ = Clock::now() + std::chrono::seconds(seconds);
    armed_ = true;
    cv_.notify_all();
  }
  // Stops the countdown; true when it ran out, once its action is over.
  bool Disarm() {
    std::unique_lock<std::mutex> lock(m_);
    armed_ = false;
    cv_.wait(lock, [this] { return !acting_; });
    const bool fired = fired_;
    fired_ = false;
    return fired;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
      if (!armed_) {
        cv_.wait(lock);
      } else if (Clock::now() < deadline_) {
        cv_.wait_until(lock, deadline_);
      } else {
        armed_ = false;
        fired_ = acting_ = true;
        lock.unlock();
        action_();
        lock.lock();
        acting_ = false;
        cv_.notify_all();
      }
    }
  }

  std::function<void()> action_;
  std::mutex m_;
  std::condition_variable cv_;
  std::thread thread_;
  Clock::time_point deadline_;
  bool armed_ = false, fired_ = false, acting_ = false, stop_ = false;
};

CalcSpreadsheet::CalcSpreadsheet()
    : watchdog_(std::make_unique<Watchdog>([this] { EndUnansweringOffice(); })) {}

CalcSpreadsheet::~CalcSpreadsheet() {
  try {
    Release();
  } catch (...) {
  }
  watchdog_.reset();
}

template <class F>
auto CalcSpreadsheet::Bounded(int seconds, F&& f) -> decltype(f()) {
  // Calls made within a bounded call run under its bound.
  if (depth_ > 0) return f();
  struct Depth {
    int& d;
    explicit Depth(int& depth) : d(depth) { ++d; }
    ~Depth() { --d; }
  } depth(depth_);
  watchdog_->Arm(seconds);
  auto timedOut = [&] {
    Lost();
    return ESpreadsheetError(ESpreadsheetError::kTimeout, "", seconds);
  };
  try {
    // Answered, but only just: the office was ended meanwhile, with whatever
    // the call did in it, so the call failed all the same.
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      if (watchdog_->Disarm()) throw timedOut();
      return;
    } else {
      auto result = f();
      if (watchdog_->Disarm()) throw timedOut();
      return result;
    }
  } catch (const lang::DisposedException&) {
    if (watchdog_->Disarm()) throw timedOut();
    // The office went away on its own (it crashed, or someone ended it):
    // the next workbook starts a fresh one.
    Lost();
    throw ESpreadsheetError(ESpreadsheetError::kEnded, "");
  } catch (const uno::Exception& e) {
    if (watchdog_->Disarm()) throw timedOut();
    Fail(S(e.Message));
  } catch (const ESpreadsheetError&) {
    if (watchdog_->Disarm()) throw timedOut();
    throw;
  } catch (...) {
    if (watchdog_->Disarm()) Lost();
    throw;
  }
}

void CalcSpreadsheet::Rearm(int seconds) { watchdog_->Arm(seconds); }

void CalcSpreadsheet::EndUnansweringOffice() {
  // Runs on the watchdog thread while the caller waits for the office. Only
  // the office this link launched and the one answering on the pipe of its
  // connection are ended; with it gone the connection drops and the call
  // returns.
  const pid_t launched = pid_;
  if (launched > 0 && ended_ && !*ended_) ::kill(-launched, SIGKILL);  // its process group
  if (!pipe_.empty()) {
    if (const pid_t owner = PipeOwner(pipe_); owner > 0) ::kill(owner, SIGKILL);
  }
}

void CalcSpreadsheet::Lost() {
  Release();
  lost_ = true;
  // An office this link launched that it can no longer reach is of no use
  // to anyone (the link shows it only after a paste, and makes no calls
  // after that): it is ended rather than left running invisible.
  if (ours_ == 1 && pid_ > 0 && ended_ && !*ended_) ::kill(-pid_, SIGKILL);
}

void CalcSpreadsheet::StartAgainIfLost() {
  // The office this link launched that has ended since the last call is
  // lost as well, though no call has met it yet.
  if (!lost_ && ours_ == 1 && pid_ > 0 && ended_ &&
      (*ended_ || (::kill(pid_, 0) != 0 && errno == ESRCH)))
    Lost();
  if (!lost_) return;
  // The office ended by the watchdog is given a moment to be gone, so that
  // the fresh one does not meet it on the settings folder.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pid_ > 0 && ended_ && !*ended_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pid_ = 0;
  Start(options_);
}

void CalcSpreadsheet::Start(const SpreadsheetStart& options) {
  RemoveDeadPipes();
  const std::string office = FindOffice();
  if (office.empty()) throw ESpreadsheetError(ESpreadsheetError::kMissing, "");
  options_ = options;
  headless_ = options.headless;

  Reference<uno::XComponentContext> local = Guard([&] { return LocalContext(office); });

  OUString profileUrl;
  if (osl::FileBase::getFileURLFromSystemPath(U(options.profileDir), profileUrl) !=
      osl::FileBase::E_None)
    Fail("bad profile folder: " + options.profileDir);
  lost_ = false;
  pid_ = 0;
  ended_.reset();
  ours_ = -1;
  pipe_.clear();

  // One connection per office: a second connection of this process to the
  // same office would not have objects of its own (UNO keeps one proxy per
  // remote object in a process, whichever connection brought it first), so
  // once one of the two connections ends, calls through the other can land
  // on the ended one and fail.
  if (Share(local, BridgePrefix(S(profileUrl)))) return;

  const std::string pipe = RandomPipeName();
  const std::string profileArg = "-env:UserInstallation=" + S(profileUrl);

  // Everything the child needs is made before fork: after it only calls
  // that are safe in a forked copy of a threaded process.
  std::vector<std::string> args = {office};
  if (options.headless) args.push_back("--headless");
  for (const char* a : {"--invisible", "--nologo", "--norestore", "--nodefault", "--nolockcheck"})
    args.push_back(a);
  args.push_back(profileArg);
  args.push_back("--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid < 0) Fail(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    // Its own session: the office stays for the user when this program ends.
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ended_ = ReapLater(pid);
  pid_ = pid;
  pipe_ = pipe;

  // Connect, bounded: the office either answers on the pipe, or (when one
  // already runs on this settings folder) hands the request to the running
  // one and ends at once. The connection is named so that the next link of
  // this program to the same office finds it.
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  auto timedOut = [&] {
    if (!*ended_) ::kill(-pid, SIGKILL);  // its whole process group
    pid_ = 0;
    pipe_.clear();
    return ESpreadsheetError(ESpreadsheetError::kTimeout, "", options.timeoutSeconds);
  };
  Reference<connection::XConnector> connector =
      Guard([&] { return connection::Connector::create(local); });
  Reference<bridge::XBridgeFactory2> bridges =
      Guard([&] { return bridge::BridgeFactory::create(local); });
  const OUString bridgeName = U(BridgePrefix(S(profileUrl)) + pipe);
  while (!ctx_.is()) {
    if (options.waiting) options.waiting();
    Reference<bridge::XBridge> bridge;
    try {
      Reference<connection::XConnection> connection = connector->connect(U("pipe,name=" + pipe));
      {
        SigpipeBlocked blocked;
        bridge = bridges->createBridge(bridgeName, "urp", connection, nullptr);
      }
      // An office that accepted the connection but does not answer is ended
      // when the start's time is up.
      const auto left = std::chrono::duration_cast<std::chrono::seconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      ctx_.set(Bounded(static_cast<int>(std::max<decltype(left)>(left, 1)),
                       [&] { return bridge->getInstance("StarOffice.ComponentContext"); }),
               UNO_QUERY);
    } catch (const connection::NoConnectException&) {
    } catch (const uno::Exception&) {
    } catch (const ESpreadsheetError& e) {
      if (e.kind() == ESpreadsheetError::kTimeout) throw timedOut();
    }
    if (ctx_.is()) {
      bridge_ = bridge;
      break;
    }
    if (bridge.is()) {
      try {
        Reference<lang::XComponent>(bridge, UNO_QUERY_THROW)->dispose();
      } catch (const uno::Exception&) {
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) throw timedOut();
    // The office launched has ended, and no office on this settings folder
    // took its request: nothing will answer (it could not open the display,
    // say), so the user is told now rather than at the end of the wait.
    if (*ended_ && !AnyOfficeOnProfile(profileArg)) {
      pid_ = 0;
      pipe_.clear();
      throw ESpreadsheetError(ESpreadsheetError::kMissing,
                              "LibreOffice Calcを起動しましたが、応答する前に終了しました。");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  // Our own office, or one already running on the settings folder that the
  // launch handed the request to: told by who answers on the pipe. Anything
  // else is refused before a single value goes to it.
  const pid_t owner = PipeOwner(pipe);
  if (owner > 0 && Descends(owner, pid)) {
    ours_ = 1;
  } else if (owner > 0 && OfficeOnProfile(owner, profileArg)) {
    ours_ = 0;
  } else {
    try {
      Reference<lang::XComponent>(bridge_, UNO_QUERY_THROW)->dispose();
    } catch (const uno::Exception&) {
    }
    bridge_.clear();
    ctx_.clear();
    if (!*ended_) ::kill(-pid, SIGKILL);
    pid_ = 0;
    pipe_.clear();
    Fail("LibreOffice Calcの接続先 (pid " + std::to_string(owner) +
         ") が、起動したLibreOffice Calcではないため使用しません。");
  }
  Connected(options);
}

bool CalcSpreadsheet::Share(const Reference<uno::XComponentContext>& local,
                            const std::string& prefix) {
  try {
    Reference<bridge::XBridgeFactory2> bridges = bridge::BridgeFactory::create(local);
    for (const Reference<bridge::XBridge>& named : bridges->getExistingBridges()) {
      if (!named.is()) continue;
      const std::string name = S(named->getName());
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      pipe_ = name.substr(prefix.size());
      // A connection that is ending fails here, and a fresh one is made.
      ctx_.set(Bounded(options_.callSeconds,
                       [&] { return named->getInstance("StarOffice.ComponentContext"); }),
               UNO_QUERY);
      if (ctx_.is()) {
        bridge_ = named;
        ours_ = 0;  // reached, not launched: never ended by this link
        Connected(options_);
        return true;
      }
    }
  } catch (const uno::Exception&) {
  } catch (const ESpreadsheetError& e) {
    if (e.kind() == ESpreadsheetError::kTimeout) throw;
  }
  ctx_.clear();
  pipe_.clear();
  lost_ = false;
  return false;
}

void CalcSpreadsheet::Connected(const SpreadsheetStart& options) {
  lost_ = false;
  bool missing = false;
  Bounded(options.callSeconds, [&] {
    desktop_ = frame::Desktop::create(ctx_);
    // LibreOffice without its spreadsheet part is no use to the link.
    Reference<container::XNameAccess> modules(frame::ModuleManager::create(ctx_), UNO_QUERY_THROW);
    missing = !modules->hasByName("com.sun.star.sheet.SpreadsheetDocument");
  });
  if (missing) {
    Quit();
    throw ESpreadsheetError(ESpreadsheetError::kMissing, "");
  }
}

void CalcSpreadsheet::SetVisible(bool visible) {
  // Workbooks are loaded hidden; showing the application means showing the
  // window of the last workbook worked on.
  if (!visible || headless_ || !last_.is()) return;
  Bounded(options_.callSeconds, [&] {
    Reference<frame::XModel> model(last_, UNO_QUERY_THROW);
    Reference<frame::XController> controller = model->getCurrentController();
    // The view of a workbook loaded hidden takes the sheet the file last
    // showed when its window first appears: the sheet worked on (where the
    // rows went) is made the shown one again, with its selection.
    Reference<sheet::XSpreadsheetView> view(controller, UNO_QUERY);
    Reference<sheet::XSpreadsheet> sheet = view.is() ? view->getActiveSheet() : nullptr;
    Reference<view::XSelectionSupplier> selection(controller, UNO_QUERY);
    const uno::Any selected = selection.is() ? selection->getSelection() : uno::Any();
    Reference<frame::XFrame> frame = controller->getFrame();
    Reference<awt::XWindow> window = frame->getContainerWindow();
    window->setVisible(true);
    Reference<awt::XTopWindow> top(window, UNO_QUERY);
    if (top.is()) top->toFront();
    frame->activate();
    if (sheet.is()) {
      // The view switches when the office handles the window's first
      // events: let it, then show the sheet again.
      Reference<awt::XToolkitExperimental> toolkit(awt::Toolkit::create(ctx_), UNO_QUERY);
      if (toolkit.is()) toolkit->processEventsToIdle();
      view->setActiveSheet(sheet);
      if (selected.hasValue()) selection->select(selected);
    }
  });
}

void CalcSpreadsheet::SetDisplayAlerts(bool) {
  // Nothing to do: documents are loaded and stored without an interaction
  // handler, so the office never asks.
}

void CalcSpreadsheet::Track(const Doc& doc) {
  opened_.emplace_back(doc);
  doc_ = doc;
  last_ = doc;
}

CalcSpreadsheet::Doc CalcSpreadsheet::Current() const {
  if (!doc_.is()) Fail("no workbook");
  return doc_;
}

void CalcSpreadsheet::AddWorkbook() {
  StartAgainIfLost();
  Bounded(options_.workbookSeconds, [&] {
    if (!desktop_.is()) Fail("no office");
    const auto args = Props({Prop("Hidden", uno::Any(true))});
    Doc doc = desktop_->loadComponentFromURL("private:factory/scalc", "_blank", 0, args);
    if (!Reference<sheet::XSpreadsheetDocument>(doc, UNO_QUERY).is())
      throw ESpreadsheetError(ESpreadsheetError::kMissing, "");
    borrowed_ = false;
    Track(doc);
  });
}

void CalcSpreadsheet::OpenWorkbook(const std::string& path) {
  StartAgainIfLost();
  Bounded(options_.workbookSeconds, [&] {
    if (!desktop_.is()) Fail("no office");
    const OUString url = FileUrl(path);
    // A workbook the office already holds (left open by an earlier paste)
    // is used as it is and never closed here.
    Reference<container::XEnumeration> e = desktop_->getComponents()->createEnumeration();
    while (e->hasMoreElements()) {
      Reference<frame::XModel> model(e->nextElement(), UNO_QUERY);
      if (model.is() && model->getURL() == url &&
          Reference<sheet::XSpreadsheetDocument>(model, UNO_QUERY).is()) {
        doc_.set(model, UNO_QUERY_THROW);
        last_ = doc_;
        borrowed_ = true;
        return;
      }
    }
    const auto args = Props({Prop("Hidden", uno::Any(true))});
    // The office's own reasons ("type detection failed" and the like) say
    // nothing to a user.
    const std::string cannotOpen = "ファイル " + path + " を LibreOffice Calc で開けません。";
    Doc doc;
    try {
      doc = desktop_->loadComponentFromURL(url, "_blank", 0, args);
    } catch (const lang::IllegalArgumentException&) {
      Fail(cannotOpen);
    } catch (const io::IOException&) {
      Fail(cannotOpen);
    }
    if (!doc.is()) Fail(cannotOpen);
    if (!Reference<sheet::XSpreadsheetDocument>(doc, UNO_QUERY).is()) {
      Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
      Fail("ファイル " + path + " は表計算のブックではありません。");
    }
    borrowed_ = false;
    Track(doc);
  });
}

void CalcSpreadsheet::SaveCopyAs(const std::string& path) {
  Bounded(options_.workbookSeconds, [&] {
    Reference<frame::XStorable> storable(Current(), UNO_QUERY_THROW);
    const auto args = Props(
        {Prop("FilterName", uno::Any(OUString("MS Excel 97"))), Prop("Overwrite", uno::Any(true))});
    storable->storeToURL(FileUrl(path), args);
  });
}

void CalcSpreadsheet::CloseWorkbook() {
  if (!doc_.is()) return;
  Doc doc = doc_;
  doc_.clear();
  if (last_ == doc) last_.clear();
  if (borrowed_) return;
  Bounded(options_.workbookSeconds, [&] {
    Reference<util::XCloseable> closeable(doc, UNO_QUERY);
    if (closeable.is())
      closeable->close(true);
    else
      doc->dispose();
  });
}

void CalcSpreadsheet::ReleaseWorkbook() { doc_.clear(); }

Reference<sheet::XSpreadsheet> CalcSpreadsheet::Sheet(const Doc& doc, const std::string& name) {
  Reference<sheet::XSpreadsheetDocument> sdoc(doc, UNO_QUERY_THROW);
  Reference<container::XNameAccess> sheets(sdoc->getSheets(), UNO_QUERY_THROW);
  const OUString n = U(name);
  if (!sheets->hasByName(n)) Fail("no sheet " + name);
  return Reference<sheet::XSpreadsheet>(sheets->getByName(n), UNO_QUERY_THROW);
}

std::vector<std::string> CalcSpreadsheet::SheetNames() {
  return Bounded(options_.callSeconds, [&] {
    Reference<sheet::XSpreadsheetDocument> sdoc(Current(), UNO_QUERY_THROW);
    Reference<container::XIndexAccess> sheets(sdoc->getSheets(), UNO_QUERY_THROW);
    std::vector<std::string> names;
    for (sal_Int32 i = 0; i < sheets->getCount(); ++i) {
      Reference<container::XNamed> named(sheets->getByIndex(i), UNO_QUERY_THROW);
      names.push_back(S(named->getName()));
    }
    return names;
  });
}

std::string CalcSpreadsheet::ActiveSheetName() {
  return Bounded(options_.callSeconds, [&] {
    Reference<frame::XModel> model(Current(), UNO_QUERY_THROW);
    Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
    Reference<container::XNamed> named(view->getActiveSheet(), UNO_QUERY_THROW);
    return S(named->getName());
  });
}

std::string CalcSpreadsheet::AddSheet() {
  return Bounded(options_.callSeconds, [&] {
    Doc doc = Current();
    Reference<sheet::XSpreadsheetDocument> sdoc(doc, UNO_QUERY_THROW);
    Reference<sheet::XSpreadsheets> sheets = sdoc->getSheets();
    Reference<container::XIndexAccess> indexed(sheets, UNO_QUERY_THROW);
    // The new sheet goes in front of the active one, named "SheetN" with
    // the first N from the count on that is free.
    Reference<frame::XModel> model(doc, UNO_QUERY_THROW);
    Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
    Reference<sheet::XCellRangeAddressable> active(view->getActiveSheet(), UNO_QUERY_THROW);
    const sal_Int16 position = active->getRangeAddress().Sheet;
    std::string name;
    for (sal_Int32 n = indexed->getCount() + 1;; ++n) {
      name = "Sheet" + std::to_string(n);
      if (!sheets->hasByName(U(name))) break;
    }
    sheets->insertNewByName(U(name), position);
    view->setActiveSheet(
        Reference<sheet::XSpreadsheet>(sheets->getByName(U(name)), UNO_QUERY_THROW));
    return name;
  });
}

void CalcSpreadsheet::DeleteSheet(const std::string& name) {
  Bounded(options_.callSeconds, [&] {
    Reference<sheet::XSpreadsheetDocument> sdoc(Current(), UNO_QUERY_THROW);
    sdoc->getSheets()->removeByName(U(name));
  });
}

void CalcSpreadsheet::RenameSheet(const std::string& name, const std::string& newName) {
  Bounded(options_.callSeconds, [&] {
    Reference<container::XNamed> named(Sheet(Current(), name), UNO_QUERY_THROW);
    named->setName(U(newName));
    if (named->getName() != U(newName)) Fail("cannot name a sheet " + newName);
  });
}

void CalcSpreadsheet::ActivateSheet(const std::string& name) {
  Bounded(options_.callSeconds, [&] {
    Doc doc = Current();
    Reference<frame::XModel> model(doc, UNO_QUERY_THROW);
    Reference<sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
    view->setActiveSheet(Sheet(doc, name));
  });
}

void CalcSpreadsheet::ClearSheet(const std::string& name) {
  Bounded(options_.workbookSeconds, [&] {
    Reference<sheet::XSheetOperation> op(Sheet(Current(), name), UNO_QUERY_THROW);
    using namespace sheet::CellFlags;
    op->clearContents(VALUE | DATETIME | STRING | ANNOTATION | FORMULA | HARDATTR | STYLES |
                      OBJECTS | EDITATTR | FORMATTED);
  });
}

void CalcSpreadsheet::PutValues(const std::string& sheetName, const std::string& address,
                                const SheetTable& values) {
  Bounded(options_.workbookSeconds, [&] {
    Reference<table::XCellRange> block =
        Sheet(Current(), sheetName)->getCellRangeByName(U(address));
    if (values.empty()) return;
    const sal_Int32 cols = static_cast<sal_Int32>(values[0].size());
    // In slices, so that no single call carries the whole result.
    constexpr size_t kSlice = 4096;
    for (size_t first = 0; first < values.size(); first += kSlice) {
      Rearm(options_.workbookSeconds);  // each slice has the whole bound
      const size_t last = std::min(values.size(), first + kSlice) - 1;
      uno::Sequence<uno::Sequence<uno::Any>> data(static_cast<sal_Int32>(last - first + 1));
      auto* rows = data.getArray();
      for (size_t r = first; r <= last; ++r) {
        const SheetRow& row = values[r];
        if (static_cast<sal_Int32>(row.size()) != cols) Fail("ragged rows");
        uno::Sequence<uno::Any> cells(cols);
        auto* c = cells.getArray();
        for (sal_Int32 i = 0; i < cols; ++i) {
          const SheetValue& v = row[static_cast<size_t>(i)];
          if (v.isNumber)
            c[i] <<= v.number;
          else
            c[i] <<= U(v.text);
        }
        rows[r - first] = cells;
      }
      Reference<sheet::XCellRangeData> slice(
          block->getCellRangeByPosition(0, static_cast<sal_Int32>(first), cols - 1,
                                        static_cast<sal_Int32>(last)),
          UNO_QUERY_THROW);
      slice->setDataArray(data);
    }
  });
}

void CalcSpreadsheet::SelectRange(const std::string& sheetName, const std::string& address) {
  Bounded(options_.callSeconds, [&] {
    Doc doc = Current();
    Reference<frame::XModel> model(doc, UNO_QUERY_THROW);
    Reference<view::XSelectionSupplier> selection(model->getCurrentController(), UNO_QUERY_THROW);
    selection->select(uno::Any(Sheet(doc, sheetName)->getCellRangeByName(U(address))));
  });
}

void CalcSpreadsheet::Quit() {
  if (!desktop_.is()) return;
  Bounded(options_.workbookSeconds, [&] {
    for (const Doc& doc : opened_) {
      Rearm(options_.workbookSeconds);  // each workbook has the whole bound
      try {
        Reference<util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
      } catch (const uno::Exception&) {
        // Closed already.
      }
    }
    opened_.clear();
    doc_.clear();
    last_.clear();
    // Only an office this link started is ended, and only when nothing
    // else is open in it.
    if (!OfficeIsOurs()) return;
    Reference<container::XEnumeration> e = desktop_->getComponents()->createEnumeration();
    if (e->hasMoreElements()) return;
    Terminate();
  });
}

bool CalcSpreadsheet::OfficeIsOurs() {
  if (pid_ <= 0 || !ended_) return false;
  if (ours_ >= 0) return ours_ == 1 && !*ended_;
  // Without /proc: a launch that found an office running on the same
  // settings folder hands the connection request over and ends, perhaps
  // only just after the connection is made, so it is given a moment.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!*ended_ && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return !*ended_;
}

void CalcSpreadsheet::Terminate() {
  if (!desktop_.is()) return;
  const bool ours = OfficeIsOurs();
  try {
    Bounded(options_.workbookSeconds, [&] {
      try {
        // Modified workbooks would hold the office up: they go unsaved.
        Reference<container::XEnumeration> e = desktop_->getComponents()->createEnumeration();
        while (e->hasMoreElements()) {
          Rearm(options_.workbookSeconds);
          Reference<util::XCloseable> doc(e->nextElement(), UNO_QUERY);
          if (doc.is()) doc->close(true);
        }
      } catch (const uno::Exception&) {
      }
      try {
        Rearm(options_.callSeconds);
        if (desktop_.is()) desktop_->terminate();
      } catch (const uno::Exception&) {
        // The connection drops while the office ends.
      }
    });
  } catch (const ESpreadsheetError&) {
    // It did not answer: the watchdog has ended it.
  }
  desktop_.clear();
  ctx_.clear();
  if (ours) {
    WaitForOfficeExit(15);
    // The connection is gone with the office: let it go now, so that the
    // next link never finds it.
    if (bridge_.is()) {
      try {
        Reference<lang::XComponent>(bridge_, UNO_QUERY_THROW)->dispose();
      } catch (const uno::Exception&) {
      }
    }
  }
  bridge_.clear();
}

void CalcSpreadsheet::WaitForOfficeExit(int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!*ended_) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(-pid_, SIGKILL);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  pid_ = 0;
}

void CalcSpreadsheet::Release() {
  doc_.clear();
  last_.clear();
  opened_.clear();
  desktop_.clear();
  ctx_.clear();
  bridge_.clear();
}

SheetTable CalcSpreadsheet::ReadValues(const std::string& sheetName, const std::string& address) {
  return Bounded(options_.workbookSeconds, [&] {
    Doc doc = doc_.is() ? doc_ : last_;
    if (!doc.is()) Fail("no workbook");
    Reference<sheet::XCellRangeData> data(Sheet(doc, sheetName)->getCellRangeByName(U(address)),
                                          UNO_QUERY_THROW);
    SheetTable table;
    for (const auto& row : data->getDataArray()) {
      SheetRow out;
      for (const uno::Any& a : row) {
        SheetValue v;
        if (a.getValueTypeClass() == uno::TypeClass_DOUBLE) {
          v.isNumber = true;
          a >>= v.number;
        } else {
          OUString s;
          a >>= s;
          v.text = S(s);
        }
        out.push_back(v);
      }
      table.push_back(out);
    }
    return table;
  });
}

std::string CalcSpreadsheet::LastWorkbookShownSheet() {
  Doc keep = doc_;
  doc_ = doc_.is() ? doc_ : last_;
  std::string name;
  try {
    name = ActiveSheetName();
  } catch (...) {
    doc_ = keep;
    throw;
  }
  doc_ = keep;
  return name;
}

std::vector<std::string> CalcSpreadsheet::LastWorkbookSheets() {
  Doc keep = doc_;
  doc_ = doc_.is() ? doc_ : last_;
  std::vector<std::string> names;
  try {
    names = SheetNames();
  } catch (...) {
    doc_ = keep;
    throw;
  }
  doc_ = keep;
  return names;
}

}  // namespace tolvane

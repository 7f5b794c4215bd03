/*
 * Reads whole files or standard input into byte strings, and replaces files atomically. Replace
 * writes the new bytes into an unnamed O_TMPFILE file in the target's folder, or into a named
 * "<name>.tmp<16 hex digits>" temporary when the system refuses that. It syncs the file, gives it
 * a temporary name while holding an exclusive flock, and renames it over the target.
 * RemoveStaleTemporaries recognises those names and deletes only files it can lock without
 * waiting, so that lock is what keeps a running replacement's file alive. Inside the write path,
 * failures travel as thrown errno ints and become EError at Replace's edge; the read functions
 * return errno instead.
 */
#include "platform/cFileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "platform/SystemError.h"

namespace tolvane {
namespace {

std::string Reason(int err) { return SystemErrorText(err); }

// Message for a failure that happens while opening, which ReadText tells apart from a failure
// while reading.
std::string OpenFailed(const std::string& path, int err) {
  return std::string("ファイル ") + std::string(path) + std::string(" を開けません。") + Reason(err);
}

std::string CreateFailed(const std::string& path, int err) {
  return std::string("ファイル ") + std::string(path) + std::string(" を作成できません。") + Reason(err);
}

std::string ReadFailed(const std::string& path, int err) {
  return std::string("ファイル ") + std::string(path) + std::string(" を読み込めません。") + Reason(err);
}

// Owns one descriptor and closes it on destruction or reset, with -1 meaning none; copying is
// deleted so each descriptor is closed once.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes the held descriptor before taking the new one, so an Fd reused across attempts leaves
  // nothing open.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Hands the descriptor out without closing it; the Fd then holds -1.
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

 private:
  int fd_;
};

// Called by Replace once the bytes are synced; atomic so that it can be swapped while another
// thread is replacing a file.
std::atomic<void (*)(const std::string&)> bytesWritten{nullptr};

constexpr const char kTmpMark[] = ".tmp";
// TemporaryName and IsOurTemporary must agree on this digit count.
constexpr size_t kTmpDigits = 16;

// "a.txt" gives ".", "/a.txt" gives "/" and "x/y/a.txt" gives "x/y".
std::string DirOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// "x/y/a.txt" gives "a.txt"; a path without '/' is returned whole.
std::string BaseOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Appends ".tmp" and a random 64-bit value as 16 lowercase hex digits, so "a.ini" becomes a
// 25-character name. Each thread seeds its own generator once, so no locking is needed.
std::string TemporaryName(const std::string& target) {
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, "%s%016llx", kTmpMark,
                static_cast<unsigned long long>(rng()));
  return target + suffix;
}

// The process's umask, read without changing it.
mode_t CurrentUmask() {
  // Reading the Umask line avoids umask(), which can only report the mask by setting it for the
  // whole process. When the file cannot be opened or has no such line, 022 is used.
  FILE* f = std::fopen("/proc/self/status", "r");
  mode_t mask = 022;
  if (!f) return mask;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    unsigned int m = 0;
    if (std::sscanf(line, "Umask: %o", &m) == 1) {
      mask = static_cast<mode_t>(m);
      break;
    }
  }
  std::fclose(f);
  return mask;
}

// Loops because write may accept fewer bytes than asked. EINTR retries; any other error is thrown
// as the errno int that Replace catches.
void WriteAll(int fd, const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t w = ::write(fd, p, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw errno;
    }
    p += w;
    left -= static_cast<size_t>(w);
  }
}

// Opens a named temporary beside `target` and holds its lock, so that the
// clean-up of stale temporaries leaves it alone. Returns its name.
std::string OpenNamedTemporary(const std::string& target, Fd& fd) {
  // Up to 16 names are tried. O_EXCL makes an existing name fail with EEXIST instead of being
  // reused, and any other open error is thrown. After 16 collisions, EEXIST is thrown.
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string tmp = TemporaryName(target);
    fd.reset(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      throw errno;
    }
    // Blocking exclusive lock, held until the Fd closes the descriptor, which happens after the
    // rename in Replace.
    if (::flock(fd.get(), LOCK_EX) != 0) throw errno;
    // A clean-up that took the lock first has removed the name: try another.
    struct stat st {};
    // A failed fstat also abandons this name; the next reset closes the descriptor.
    if (::fstat(fd.get(), &st) == 0 && st.st_nlink > 0) return tmp;
  }
  throw EEXIST;
}

// Gives the complete unnamed file `fd` a temporary name beside `target`;
// empty when the system cannot link it.
std::string LinkUnnamed(int fd, const std::string& target) {
  // The /proc path names the open descriptor, and linkat with AT_SYMLINK_FOLLOW links the file
  // behind it, which is how an O_TMPFILE file gets a name. Any error other than EEXIST ends the
  // attempt at once with an empty result.
  char proc[64];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string tmp = TemporaryName(target);
    if (::linkat(AT_FDCWD, proc, AT_FDCWD, tmp.c_str(), AT_SYMLINK_FOLLOW) == 0) return tmp;
    if (errno != EEXIST) return {};
  }
  return {};
}

// Syncs the folder so that the rename itself is stored; a folder that cannot be opened is skipped
// without error.
void SyncFolder(const std::string& dir) {
  Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (d.get() >= 0) ::fsync(d.get());
}

// The name a symbolic link `link` (whose lstat is `st`) leads to; false when
// it cannot be read.
bool LinkTarget(const std::string& link, const struct stat& st, std::string& next) {
  // The buffer is the size lstat reported plus one, or 256 bytes when it reported 0. A result that
  // fills the buffer may be cut off, so it is read again into 4096 bytes; a result that still
  // fills that counts as unreadable.
  std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
  ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
  if (n < 0) return false;
  if (static_cast<size_t>(n) >= target.size()) {
    target.resize(4096);
    n = ::readlink(link.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
  }
  target.resize(static_cast<size_t>(n));
  // A relative target is taken from the link's folder: link "/home/u/.cfg" pointing to "dots/cfg"
  // gives "/home/u/dots/cfg".
  next = target.front() == '/' ? target : DirOf(link) + "/" + target;
  return true;
}

// Root's files count as the user's own, so only a third user's file or link is refused.
bool OwnedByAnother(const struct stat& st) { return st.st_uid != ::geteuid() && st.st_uid != 0; }

// Falls back to the numeric uid when there is no password entry, so the chown hint still names an
// owner.
std::string UserName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return pw->pw_name;
  return std::to_string(::geteuid());
}

// Shared body of both atomic writers. Every failure after the place check becomes an EError built
// by CreateFailed with the path as the caller gave it.
void Replace(const std::string& path, const std::string& text, mode_t newFileMode,
             bool privateFile) {
  if (privateFile) {
    if (std::string unsafe = cFileIO::UnsafePlaceMessage(path); !unsafe.empty())
      throw EError(unsafe);
  }
  // Everything below works on the final file, so a link stays a link and the file it leads to is
  // replaced.
  const std::string target = cFileIO::ResolveLinks(path);
  // Example: newFileMode 0666 with umask 022 gives 0644; a private file is 0600 regardless.
  mode_t mode = privateFile ? 0600 : (newFileMode & ~CurrentUmask() & 07777);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw EError(CreateFailed(path, EISDIR));
    // An existing non-private file keeps its own permission bits, including setuid, setgid and
    // sticky (07777).
    if (!privateFile) mode = st.st_mode & 07777;
    // Refuse before touching anything when the target itself is read-only,
    // as replacing it would otherwise succeed through the folder's
    // permissions.
    if (::access(target.c_str(), W_OK) != 0) throw EError(CreateFailed(path, errno));
  }
  // The temporary sits in the target's folder so that rename can replace the target in one step.
  const std::string dir = DirOf(target);
  std::string tmp;
  try {
    // An unnamed file first: a kill before the rename leaves nothing behind.
    Fd fd(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    const bool unnamed = fd.get() >= 0;
    // When O_TMPFILE is refused, a named temporary is created and locked before any byte is
    // written.
    if (!unnamed) tmp = OpenNamedTemporary(target, fd);
    WriteAll(fd.get(), text);
    // Permissions are set before any rename, so the file appears under the target's name already
    // with its final mode.
    if (::fchmod(fd.get(), mode) != 0) throw errno;
    if (::fsync(fd.get()) != 0) throw errno;
    // On the unnamed path, the hook sees the folder before the new bytes have any name.
    if (auto hook = bytesWritten.load()) hook(target);
    if (unnamed) {
      // Locked before linking, because once the file has a temporary-style name,
      // RemoveStaleTemporaries would delete it unless it is locked.
      if (::flock(fd.get(), LOCK_EX) != 0) throw errno;
      tmp = LinkUnnamed(fd.get(), target);
      if (tmp.empty()) {
        // No way to name it here: write again through a named temporary.
        fd.reset();
        tmp = OpenNamedTemporary(target, fd);
        WriteAll(fd.get(), text);
        if (::fchmod(fd.get(), mode) != 0) throw errno;
        if (::fsync(fd.get()) != 0) throw errno;
      }
    }
    // If the rename fails, the catch unlinks the temporary. Clearing tmp afterwards keeps the
    // catch from removing anything once the target holds the new bytes.
    if (::rename(tmp.c_str(), target.c_str()) != 0) throw errno;
    tmp.clear();
    // The lock goes with the descriptor, after the rename.
  } catch (int err) {
    if (!tmp.empty()) ::unlink(tmp.c_str());
    throw EError(CreateFailed(path, err));
  }
  // Runs outside the try, so a failed folder sync is not reported.
  SyncFolder(dir);
}

// Example: for base "a.ini", a match has exactly 25 characters: "a.ini", then ".tmp", then 16
// characters from 0-9 or a-f. Uppercase hex does not match.
bool IsOurTemporary(const std::string& name, const std::string& base) {
  const size_t head = base.size() + sizeof kTmpMark - 1;
  if (name.size() != head + kTmpDigits) return false;
  if (name.compare(0, base.size(), base) != 0) return false;
  if (name.compare(base.size(), sizeof kTmpMark - 1, kTmpMark) != 0) return false;
  for (size_t i = head; i < name.size(); ++i) {
    char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

// Reads until read returns 0, doubling the buffer whenever it is full. EINTR retries; any other
// error returns its errno and leaves `bytes` untouched, since it is only assigned at the end.
// `spare` only enlarges the reserve made before the first resize.
int cFileIO::ReadBytesFrom(int fd, std::string& bytes, size_t sizeHint, size_t spare) {
  std::string buf;
  const size_t size = sizeHint > 0 ? sizeHint : 65536;
  buf.reserve(size + spare);
  buf.resize(size);
  size_t used = 0;
  for (;;) {
    if (used == buf.size()) buf.resize(buf.size() * 2);
    ssize_t r = ::read(fd, buf.data() + used, buf.size() - used);
    if (r < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (r == 0) break;
    used += static_cast<size_t>(r);
  }
  buf.resize(used);
  bytes = std::move(buf);
  return 0;
}

int cFileIO::ReadBytes(const std::string& path, std::string& bytes, struct stat* status, bool lineEndRoom) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  // A folder opens read-only without error, so it is refused by its type instead.
  if (S_ISDIR(st.st_mode)) return EISDIR;
  const size_t size = st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  // Example: a 100-byte file gets a hint of 101, so the data fits and the closing zero-length read
  // needs no growth; with lineEndRoom the spare is 100/16+2 = 8. A size of 0 falls back to the 64
  // KiB default.
  if (int err = ReadBytesFrom(fd.get(), bytes, size > 0 ? size + 1 : 0, lineEndRoom ? size / 16 + 2 : 0))
    return err;
  // The status is only stored on success.
  if (status) *status = st;
  return 0;
}

namespace {
// Keeps the bytes before the first zero byte; text without one is unchanged.
void CutAtZero(std::string& text) {
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);
}
}  // namespace

bool cFileIO::ReadText(const std::string& path, std::string& text, bool lineEndRoom) {
  std::string buf;
  if (int err = ReadBytes(path, buf, nullptr, lineEndRoom)) {
    // Opening and reading fail with different words.
    const bool opened = err != ENOENT && err != EACCES && err != EISDIR && err != ENOTDIR &&
                        err != ELOOP && err != ENAMETOOLONG;
    // The listed codes are the ones open reports about the path itself. Any other code, such as
    // EIO, gets the reading message.
    ShowException(opened ? ReadFailed(path, err) : OpenFailed(path, err));
    return false;
  }
  CutAtZero(buf);
  text = std::move(buf);
  return true;
}

bool cFileIO::ReadStdin(std::string& text) {
  std::string buf;
  // No size is known here, so the 64 KiB default is used with no spare room.
  if (int err = ReadBytesFrom(STDIN_FILENO, buf)) {
    ShowException(std::string("標準入力を読み込めません。") + Reason(err));
    return false;
  }
  CutAtZero(buf);
  text = std::move(buf);
  return true;
}

// Follows up to 40 links. A name that does not exist or is not a link ends the walk and is
// returned, so a link to a file not yet created gives that file's name. An unreadable link is
// returned as it is. A 41st link throws ELOOP.
std::string cFileIO::ResolveLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    if (!LinkTarget(current, st, current)) return current;
  }
  throw EError(CreateFailed(path, ELOOP));
}

void cFileIO::WriteFileAtomic(const std::string& path, const std::string& text,
                              mode_t newFileMode) {
  // No place check, and a new file's mode goes through the umask.
  Replace(path, text, newFileMode, false);
}

void cFileIO::WritePrivateFileAtomic(const std::string& path, const std::string& text) {
  // Replace uses 0600 for a private file whatever mode is passed.
  Replace(path, text, 0600, true);
}

// Turns the EError into a shown message and false.
bool cFileIO::WriteText(const std::string& path, const std::string& text, mode_t newFileMode) {
  try {
    WriteFileAtomic(path, text, newFileMode);
    return true;
  } catch (const EError& e) {
    ShowException(e.what());
    return false;
  }
}

void cFileIO::RemoveStaleTemporaries(const std::string& path) {
  std::string target;
  try {
    // A link loop leaves no folder to clean, so the function returns quietly.
    target = ResolveLinks(path);
  } catch (const EError&) {
    return;
  }
  const std::string dir = DirOf(target), base = BaseOf(target);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (!IsOurTemporary(name, base)) continue;
    const std::string full = dir + "/" + name;
    // O_NOFOLLOW skips a link that carries a temporary's name, and O_NONBLOCK keeps a FIFO from
    // blocking the open.
    Fd fd(::open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) continue;
    struct stat st {};
    // Only the user's own regular files are considered; a file whose lock is held, or that cannot
    // be examined, is kept.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    // A replacement that is still running holds the lock of its temporary.
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlink(full.c_str());
  }
  ::closedir(d);
}

// Checks the folder of `path` as given, then each link from `path` onward. The first problem found
// gives the message.
std::string cFileIO::UnsafePlaceMessage(const std::string& path) {
  // The folder the name is in: whoever may write it decides what the name
  // is (a link planted there, or the file replaced).
  const std::string dir = DirOf(path);
  const std::string folder = std::string(dir);
  struct stat st {};
  // stat follows links, so a folder reached through a link is judged by what it leads to. A folder
  // that cannot be examined is not refused here.
  if (::stat(dir.c_str(), &st) == 0) {
    if (OwnedByAnother(st))
      return std::string("フォルダー ") + folder + std::string(" は他のユーザーが所有しているため使用しません。") +
             std::string("「chown ") + std::string(UserName()) + " " + folder +
             std::string("」で所有者を直してください。");
    if (st.st_mode & (S_IWGRP | S_IWOTH))
      return std::string("フォルダー ") + folder +
             std::string(" はグループまたは他のユーザーが書き込めるため使用しません。") +
             std::string("「chmod 700 ") + folder + std::string("」で権限を直してください。");
  }
  // Every link on the way, as the writer follows them.
  std::string current = path;
  // The same 40-hop walk as ResolveLinks. It stops without a message at a non-link, a missing name
  // or an unreadable link.
  for (int hop = 0; hop < 40; ++hop) {
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (OwnedByAnother(st)) {
      const std::string link = std::string(current);
      return std::string("シンボリックリンク ") + link +
             std::string(" は他のユーザーが作成したものなので、たどりません。") + std::string("「rm ") + link +
             std::string("」で削除してください。");
    }
    if (!LinkTarget(current, st, current)) break;
  }
  return {};
}

std::string cFileIO::UnsafeFileMessage(const std::string& path, const struct stat& st) {
  const std::string shown = std::string(path);
  // Ownership is checked before permissions, so a file that fails both gets only the chown
  // message.
  if (OwnedByAnother(st)) {
    return std::string("ファイル ") + shown + std::string(" は他のユーザーが所有しているため使用しません。") +
           std::string("「chown ") + std::string(UserName()) + " " + shown + std::string("」で所有者を直してください。");
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    return std::string("ファイル ") + shown + std::string(" はグループまたは他のユーザーが書き込めるため使用しません。") +
           std::string("「chmod 600 ") + shown + std::string("」で権限を直してください。");
  }
  return {};
}

cFileIO::BytesWrittenHook cFileIO::SetBytesWrittenHook(BytesWrittenHook hook) {
  // Returns the previous hook; passing nullptr turns the hook off.
  return bytesWritten.exchange(hook);
}

}  // namespace tolvane

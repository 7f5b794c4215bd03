/*
 * Works out where the settings and the history live, and where modules loaded at run time are
 * looked for. It goes by environment variables, by the executable's path as /proc/self/exe links
 * it, and by what exists on disk. GetExeDir honours TOLVANE_HOME first. Otherwise SettingsDirFor
 * uses the program folder when that folder is writable and not an installed tree, and falls back
 * to the XDG configuration folder. On first use that folder is made with private modes and an
 * empty history. ExeDirFile and AddFileNameSuffix build file paths from such folders.
 */
#include "settings/Fpath.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tolvane {
namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A lone "/" is kept, so root stays root, while "/a//" becomes "/a".
std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// HOME wins even when it differs from the password entry; "/" is the last resort.
std::string HomeDir() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

// Makes `dir` and every missing parent with mode 0700; folders that exist
// keep their mode. True when the folder exists afterwards.
bool MakePrivateDirs(const std::string& dir) {
  struct stat st {};
  // Something that exists but is not a folder gives false.
  if (::stat(dir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Recursion stops at the root (slash > 0), and a relative name without a slash is made directly.
  size_t slash = dir.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakePrivateDirs(dir.substr(0, slash)))
    return false;
  // EEXIST is accepted because another process may create the folder between the stat and the
  // mkdir.
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}

// A new configuration folder is a first start: it gets an empty history so
// that the first start does not report a history file that cannot exist yet.
void MakeConfigDir(const std::string& dir) {
  struct stat st {};
  // An existing folder is left alone: no history file is added to it.
  if (::stat(dir.c_str(), &st) == 0) return;
  if (!MakePrivateDirs(dir)) return;  // the first write reports the folder
  // O_EXCL means a history that already exists is never truncated. The new file is readable by its
  // owner only.
  int fd = ::open((dir + "/SQLHistory.Dat").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}


}  // namespace

std::string GetProgramDir() {
  char buf[PATH_MAX];
  // readlink does not terminate the text, so its length n is used directly, and one byte of the
  // buffer is kept spare.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // A program at "/tolvane" gives "/" rather than an empty folder.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

#ifndef TOLVANE_MODULE_DIR
#define TOLVANE_MODULE_DIR "lib/tolvane"
#endif

std::vector<std::string> ModuleCandidates(const std::string& programDir, const std::string& file) {
  // The macro must expand to a string literal, because it is joined to its neighbouring literals
  // at compile time.
  return {programDir + "/" + file, programDir + "/../" TOLVANE_MODULE_DIR "/" + file};
}

std::string UserConfigDir() {
  std::string base = Env("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, just as an unset or empty one is.
  if (base.empty() || base[0] != '/') {
    base = HomeDir();
    if (base.empty() || base.back() != '/') base += '/';
    base += ".config";
  }
  base = WithoutTrailingSlashes(base);
  // A base of "/" gives "/tolvane" rather than "//tolvane".
  return (base == "/" ? std::string() : base) + "/tolvane";
}

bool IsInstalledProgramDir(const std::string& programDir) {
  struct stat st {};
  return ::stat((programDir + "/../share/tolvane").c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string SettingsDirFor(const std::string& programDir, bool programDirWritable) {
  // The check repeats GetExeDir's, so direct callers also honour TOLVANE_HOME.
  if (std::string home = Env("TOLVANE_HOME"); !home.empty()) return WithoutTrailingSlashes(home);
  if (programDirWritable && !IsInstalledProgramDir(programDir)) return programDir;
  std::string dir = UserConfigDir();
  MakeConfigDir(dir);
  return dir;
}

std::string GetExeDir() {
  if (std::string home = Env("TOLVANE_HOME"); !home.empty()) return WithoutTrailingSlashes(home);
  const std::string program = GetProgramDir();
  // access() tests writability with the real user and group IDs.
  return SettingsDirFor(program, ::access(program.c_str(), W_OK) == 0);
}

std::string ExeDirFile(const std::string& name) {
  std::string dir = GetExeDir();
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + name;
}

std::string AddFileNameSuffix(const std::string& path, const std::string& suffix) {
  size_t nameStart = path.find_last_of('/');
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder. With suffix "_x": "a.b/c" gives "a.b/c_x",
  // "a/b.txt" gives "a/b_x.txt", and ".profile" gives "_x.profile".
  if (dot == std::string::npos || dot < nameStart) return path + suffix;
  return path.substr(0, dot) + suffix + path.substr(dot);
}

}  // namespace tolvane

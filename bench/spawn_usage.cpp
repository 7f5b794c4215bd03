// Runs a command RUNS times and prints the run with the least CPU time, user
// + system, as wait4 gives it (microseconds, where time(1) prints
// hundredths): "cpu user system max_rss_kb minor_faults wall" in seconds and
// kilobytes. The command is started with posix_spawn from this small
// process, so that neither its CPU time nor its peak memory counts a copy of
// a large parent.
//
// usage: spawn_usage RUNS [--stdin FILE] [--fresh FILE] -- COMMAND...
// --stdin gives the command FILE as its standard input; --fresh removes FILE
// before each run (a database the command makes anew). The command's output
// goes to /dev/null; a run that fails ends the measurement with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

int Usage() {
  std::fprintf(stderr, "usage: spawn_usage RUNS [--stdin FILE] [--fresh FILE] -- COMMAND...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const int runs = std::atoi(argv[1]);
  const char* input = "/dev/null";
  const char* fresh = nullptr;
  int i = 2;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (i + 1 >= argc) return Usage();
    if (std::strcmp(argv[i], "--stdin") == 0) input = argv[++i];
    else if (std::strcmp(argv[i], "--fresh") == 0) fresh = argv[++i];
    else return Usage();
  }
  if (runs < 1 || i + 1 >= argc) return Usage();
  char** command = argv + i + 1;

  double best[6] = {-1, 0, 0, 0, 0, 0};
  for (int run = 0; run < runs; ++run) {
    if (fresh) ::unlink(fresh);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, command[0], &actions, nullptr, command, environ) != 0) {
      std::perror(command[0]);
      return 1;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return 1;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "spawn_usage: %s failed\n", command[0]);
      return 1;
    }
    const double user = Seconds(usage.ru_utime), sys = Seconds(usage.ru_stime);
    if (best[0] < 0 || user + sys < best[0]) {
      best[0] = user + sys;
      best[1] = user;
      best[2] = sys;
      best[3] = static_cast<double>(usage.ru_maxrss);
      best[4] = static_cast<double>(usage.ru_minflt);
      best[5] = wall;
    }
  }
  std::printf("%.6f %.6f %.6f %.0f %.0f %.6f\n", best[0], best[1], best[2], best[3], best[4], best[5]);
  return 0;
}

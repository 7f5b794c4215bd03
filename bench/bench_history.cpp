// Loading a big SQLHistory.Dat of tiny records (time and memory against the
// file's size), and how often tolvane.ini is read while a 100,000-statement
// script runs, with its parse kept and with every read going to the file.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/cAdoSessions.h"
#include "history/cAdoSqlHistorys.h"
#include "run/SqlRunner.h"
#include "settings/IniFile.h"

using namespace tolvane;

namespace {

std::string BenchDir() {
  const char* d = std::getenv("TOLVANE_BENCH_DIR");
  return d && *d ? d : "/tmp";
}

// Tiny records ("SELECT 123456@p,s,u,pw,;", about 24 bytes) up to `bytes`.
std::string MakeHistory(size_t bytes) {
  const std::string path = BenchDir() + "/bench-history-" + std::to_string(bytes >> 20) + "MB.Dat";
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) >= bytes) return path;
  std::string text;
  text.reserve(bytes + 64);
  for (size_t i = 0; text.size() < bytes; ++i)
    text += "SELECT " + std::to_string(i) + "@p,s,u,pw,;";
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  return path;
}

long PeakRssKiB() {
  rusage ru{};
  ::getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

void BM_LoadHistory(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
  const std::string path = MakeHistory(bytes);
  const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
  double held = 0, records = 0;
  for (auto _ : state) {
    cAdoSqlHistorys h(30);
    if (!h.LoadFromFile(path)) state.SkipWithError("load failed");
    records = h.GetCount();
    held = static_cast<double>(h.MemoryBytes());
  }
  state.counters["records"] = records;
  state.counters["held/file"] = held / fileBytes;
  // Peak of the whole process so far: the larger file runs last.
  state.counters["peakRSS/file"] = PeakRssKiB() * 1024.0 / fileBytes;
  state.SetBytesProcessed(static_cast<int64_t>(fileBytes) * state.iterations());
}
BENCHMARK(BM_LoadHistory)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(3);

// Answers like the command-line front end, keeping nothing.
class NullHost : public ISqlRunHost {
 public:
  bool ConfirmRowCount(const std::string&) override { return true; }
  void ReportFailure(const DbStatus&) override {}
  void AppendMonitor(const std::string&) override {}
  void ShowResult(QueryResult) override {}
};

// 100,000 statements on SQLite with the settings file in place; range(0) is
// 1 with the parse kept, 0 with every read going to the file.
void BM_ScriptSettingsReads(benchmark::State& state) {
  const std::string home = BenchDir() + "/bench-ini-home";
  std::filesystem::create_directories(home);
  ::setenv("TOLVANE_HOME", home.c_str(), 1);
  {
    std::ofstream ini(home + "/tolvane.ini", std::ios::binary);
    ini << "[Result]\r\nMaxRow=0\r\nDispNull=0\r\n[History]\r\nHistoryNum=30\r\n[SQL]\r\nAfter=SELECT\r\n";
  }
  std::filesystem::last_write_time(home + "/tolvane.ini",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
  IniFile::SetCacheEnabled(state.range(0) != 0);
  std::string script;
  for (int i = 0; i < 100000; ++i) script += "SELECT " + std::to_string(i) + " AS n;\r\n";
  double reads = 0;
  for (auto _ : state) {
    cAdoSessions sessions;
    sessions.Add(1, "bench", "{SQLite3 ODBC Driver},:memory:,,,");
    if (!sessions.ConnectActive()) state.SkipWithError("no SQLite driver");
    cAdoSqlHistorys history;
    NullHost host;
    SqlRunner runner(sessions, history, host);
    const unsigned long before = IniFile::ReadCount();
    runner.Run(script);
    reads = static_cast<double>(IniFile::ReadCount() - before);
  }
  IniFile::SetCacheEnabled(true);
  state.counters["iniReads"] = reads;
  state.counters["statements"] = 100000;
}
BENCHMARK(BM_ScriptSettingsReads)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// Throughput of the statement scanner on 50 MB scripts whose values hold
// ";", "--" and "/*" inside quotes, with Japanese text, in every dialect and
// both encodings: comment removal and splitting into statement texts, and
// the run's path (the text taken, the statements as ranges).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/Encoding.h"
#include "sqltext/cSQL.h"

using namespace tolvane;

namespace {

constexpr size_t kTarget = 50u * 1000 * 1000;

// About 100-byte INSERTs with quoted markers, a comment of each kind, and
// every 1,000 statements a trigger or routine body of the dialect.
std::string Script(SqlDialect dialect, TextEncoding encoding) {
  auto text = [&](const char* utf8) {
    return encoding == TextEncoding::Utf8 ? std::string(utf8) : Utf8ToCp932(utf8);
  };
  const std::string name = text("山田; 表示 -- ソフト");
  std::string body;
  switch (dialect) {
    case SqlDialect::SQLite:
      body = "CREATE TRIGGER tr AFTER INSERT ON t BEGIN INSERT INTO u VALUES ('a;b'); END;\r\n";
      break;
    case SqlDialect::PostgreSql:
      body = "CREATE FUNCTION f() RETURNS int AS $$ BEGIN RETURN 1; END $$ LANGUAGE plpgsql;\r\n";
      break;
    case SqlDialect::MySql:
      body = "DELIMITER ;;\r\nCREATE PROCEDURE p() BEGIN SELECT 'x;y'; END;;\r\nDELIMITER ;\r\n";
      break;
    case SqlDialect::Common: body = "SELECT [a;b], `c;d` FROM t;\r\n"; break;
  }
  std::string out;
  out.reserve(kTarget + 1024);
  for (int i = 0; out.size() < kTarget; ++i) {
    out += "/* row " + std::to_string(i) + " */ INSERT INTO t (id, name, note) VALUES (" + std::to_string(i) +
           ", '" + name + "', 'a /* b */ c; it''s'); -- note\r\n";
    if (i % 1000 == 999) out += body;
  }
  return out;
}

// Times `scan(script, rules)`, which gives the statements found, over the
// script of the benchmark's dialect and encoding.
template <typename Scan>
void TimeScan(benchmark::State& state, Scan scan) {
  const auto dialect = static_cast<SqlDialect>(state.range(0));
  const auto encoding = static_cast<TextEncoding>(state.range(1));
  const SqlRules rules{dialect, encoding};
  const std::string script = Script(dialect, encoding);
  size_t statements = 0;
  for (auto _ : state) statements = scan(state, script, rules);
  state.counters["statements"] = static_cast<double>(statements);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}

// Comment removal and statement texts.
void BM_ScanScript(benchmark::State& state) {
  TimeScan(state, [](benchmark::State&, const std::string& script, const SqlRules& rules) {
    auto list = SplitStatements(cSQL::DeleteComments(script, {}, rules), rules);
    benchmark::DoNotOptimize(list.data());
    return list.size();
  });
}

// The same as a run does it: the text taken (here a copy made outside the
// timing), cleaned in its own room, the statements as ranges.
void BM_RunPath(benchmark::State& state) {
  TimeScan(state, [](benchmark::State& timing, const std::string& script, const SqlRules& rules) {
    timing.PauseTiming();
    std::string text = script;
    timing.ResumeTiming();
    const std::string cleaned = CleanEditorText(std::move(text), rules);
    const auto ranges = StatementRanges(cleaned, rules);
    benchmark::DoNotOptimize(ranges.data());
    return ranges.size();
  });
}

// Every dialect in both encodings.
void EveryScript(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dialect", "utf8"})
      ->ArgsProduct({{static_cast<int>(SqlDialect::Common), static_cast<int>(SqlDialect::SQLite),
                      static_cast<int>(SqlDialect::PostgreSql), static_cast<int>(SqlDialect::MySql)},
                     {static_cast<int>(TextEncoding::Cp932), static_cast<int>(TextEncoding::Utf8)}})
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
}
BENCHMARK(BM_ScanScript)->Apply(EveryScript);
BENCHMARK(BM_RunPath)->Apply(EveryScript);

}  // namespace

BENCHMARK_MAIN();

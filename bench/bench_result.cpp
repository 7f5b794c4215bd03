// The result window's tools on large grids: masking a block of 1,000,000
// cells, comparing two results of 1,000,000 rows x 8 columns, and the save
// text of such a result; and the fetch path that fills a result of
// 1,000,000 x 8 from UTF-8 values, with the bytes it then holds. The grids are filled the way a result window fills
// them (adopted columns, field names in row 0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/RecordSet.h"
#include "platform/Encoding.h"
#include "result/GridMasking.h"
#include "result/GridStore.h"
#include "result/ResultText.h"

using namespace tolvane;

namespace {

// rows x cols of mixed texts: ASCII, double-byte, katakana. Every
// `changeEvery`-th row of the last column reads differently when `variant`.
void Fill(GridStore& g, int rows, int cols, bool variant = false, int changeEvery = 100) {
  static const std::string kana = std::string("ｶﾅ"), kanji = std::string("東京都");
  g.SetRows(rows + 1);
  g.SetCols(cols + 1);
  for (int c = 1; c <= cols; ++c) g.SetTextAt(0, c, "field" + std::to_string(c));
  std::vector<TextColumn> columns(static_cast<size_t>(cols));
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      std::string v;
      switch (c % 4) {
        case 0: v = std::to_string(r); break;
        case 1: v = kanji + std::to_string(r % 1000); break;
        case 2: v = kana + "-" + std::to_string(r % 77); break;
        default: v = "value " + std::to_string(r % 13); break;
      }
      if (variant && c == cols - 1 && r % changeEvery == 0) v += "x";
      columns[static_cast<size_t>(c)].Append(v);
    }
  }
  g.AdoptColumns(std::move(columns), "");
}

void BM_MaskMillionCells(benchmark::State& state) {
  const int rows = 125000, cols = 8;  // 1,000,000 cells
  const std::string full = std::string("※");
  for (auto _ : state) {
    state.PauseTiming();
    GridStore g;
    Fill(g, rows, cols);
    g.Select(rows, cols, 1, 1);  // dragged from the bottom right
    state.ResumeTiming();
    MaskSelection(g, "*", full, [] {});
    benchmark::DoNotOptimize(g.TextAt(rows, cols));
  }
  state.SetItemsProcessed(state.iterations() * rows * cols);
}
BENCHMARK(BM_MaskMillionCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CompareMillionByEight(benchmark::State& state) {
  const int rows = 1000000, cols = 8;
  GridStore a, b;
  Fill(a, rows, cols);
  Fill(b, rows, cols, true);
  for (auto _ : state) {
    MarkDifferences(a, b);
    benchmark::DoNotOptimize(a.IsMarked(rows, cols));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows + 1) * (cols + 1));
}
BENCHMARK(BM_CompareMillionByEight)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveTextMillionByEight(benchmark::State& state) {
  const int rows = 1000000, cols = 8;
  GridStore g;
  Fill(g, rows, cols);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string csv = GetCsvText(g);
    bytes = csv.size();
    benchmark::DoNotOptimize(csv.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_SaveTextMillionByEight)->Unit(benchmark::kMillisecond)->UseRealTime();

// Values as a driver hands them over (UTF-8): numbers, Japanese text,
// ASCII and NULLs. With misfitEvery > 0, every misfitEvery-th value of the
// text column holds a character Shift-JIS cannot hold.
void BM_FetchMillionByEight(benchmark::State& state) {
  const size_t rows = 1000000, cols = 8, distinct = 1000;
  const size_t misfitEvery = static_cast<size_t>(state.range(0));
  std::vector<std::vector<std::string>> values(distinct, std::vector<std::string>(cols));
  for (size_t r = 0; r < distinct; ++r) {
    values[r][0] = std::to_string(r * 7919);
    values[r][1] = std::to_string(r) + ".25";
    values[r][2] = "名前" + std::to_string(r);
    values[r][3] = "東京都千代田区" + std::to_string(r % 100);
    values[r][4] = std::to_string(r % 97);
    values[r][5] = "abc" + std::to_string(r);
    values[r][6] = "テキスト";
    values[r][7] = "2024-01-01 12:00:00";
  }
  size_t held = 0;
  for (auto _ : state) {
    RecordSet set;
    set.Reset({"a", "b", "c", "d", "e", "f", "g", "h"});
    for (size_t r = 0; r < rows; ++r) {
      const auto& row = values[r % distinct];
      for (size_t c = 0; c < cols; ++c) {
        if (c == 5 && r % 10 == 0) set.AppendNull(c);
        else if (c == 2 && misfitEvery && r % misfitEvery == 0) set.AppendUtf8Value(c, "Genève 𠮷");
        else set.AppendUtf8Value(c, row[c]);
      }
      set.EndRow();
    }
    held = set.OverheadBytes() + set.TextBytes();
    benchmark::DoNotOptimize(set.Value(rows - 1, cols - 1).data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows * cols));
  state.counters["held_MB"] = static_cast<double>(held) / 1e6;
}
BENCHMARK(BM_FetchMillionByEight)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

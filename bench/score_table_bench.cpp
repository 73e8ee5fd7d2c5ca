// The score table's three steps at the end of a game, for a busy month (150 players) and
// for a file far beyond any BBS (10,000): reading the file's bytes, sorting the rows and
// writing the bytes back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "platform/failures.h"
#include "scores/score_file.h"

namespace zq {
namespace {

// Rows in no order, with totals like the game's (whole points up to a few million).
ScoreTable MakeTable(std::int64_t rows) {
  std::mt19937 engine(1992);
  std::uniform_int_distribution<int> points(0, 5000000);
  ScoreTable table{"Last Month's Best", 2500000, {}};
  for (std::int64_t i = 0; i < rows; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Player %05lld", static_cast<long long>(i + 1));
    table.rows.push_back({name, static_cast<double>(points(engine)), "05-14-1992"});
  }
  return table;
}

void LoadScoreTable(benchmark::State& state) {
  const std::string bytes = ScoreFileText(MakeTable(state.range(0)));
  for (auto _ : state) {
    ScoreTable table = ParseScoreFile(bytes, kAtLoadScoreFile);
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(LoadScoreTable)->Arg(150)->Arg(10000);

void SortScoreRows(benchmark::State& state) {
  const ScoreTable unsorted = MakeTable(state.range(0));
  for (auto _ : state) {
    // Each pass sorts the same unsorted rows; the copy is not timed.
    state.PauseTiming();
    ScoreTable table = unsorted;
    state.ResumeTiming();
    SortScoreTable(table);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(SortScoreRows)->Arg(150)->Arg(10000);

void SaveScoreTable(benchmark::State& state) {
  ScoreTable table = MakeTable(state.range(0));
  SortScoreTable(table);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = ScoreFileText(table);
    benchmark::DoNotOptimize(text);
    bytes = text.size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(SaveScoreTable)->Arg(150)->Arg(10000);

}  // namespace
}  // namespace zq

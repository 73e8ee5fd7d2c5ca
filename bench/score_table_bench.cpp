// The score table's three steps at the end of a game, for a busy month (150 players) and
// for a file far beyond any BBS (10,000): reading the file's bytes, sorting the rows and
// writing the bytes back; and the file itself through the real file layer in a temporary
// directory: loaded under its shared lock, and one visit's points merged and saved under
// the exclusive lock, by a new file that reaches the disk and is renamed over the old.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/failures.h"
#include "platform/os/posix_files.h"
#include "scores/player_record.h"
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

std::filesystem::path NewTemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zq-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  return pattern;
}

// A directory of its own under the system's temporary directory, holding a score file.
class ScoreDirectory {
 public:
  explicit ScoreDirectory(const ScoreTable& table) : path_(NewTemporaryDirectory()), files(path_) {
    files.Replace(kScoreFileName, ScoreFileText(table), kAtSaveScoreFile);
  }
  ~ScoreDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScoreDirectory(const ScoreDirectory&) = delete;
  ScoreDirectory& operator=(const ScoreDirectory&) = delete;

 private:
  std::filesystem::path path_;

 public:
  PosixFiles files;
};

void LoadScoreFileFromDisk(benchmark::State& state) {
  ScoreTable sorted = MakeTable(state.range(0));
  SortScoreTable(sorted);
  ScoreDirectory dir(sorted);
  for (auto _ : state) {
    ScoreTable table =
        ParseScoreFile(dir.files.ReadAll(kScoreFileName, kAtLoadScoreFile, Files::kDefaultLimit),
                       kAtLoadScoreFile);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(LoadScoreFileFromDisk)->Arg(150)->Arg(10000);

// As the end of a visit saves: read under the exclusive lock, the caller's points added to
// the caller's row, the rows sorted, and the file replaced.
void MergeAndSaveScoreFile(benchmark::State& state) {
  ScoreTable sorted = MakeTable(state.range(0));
  SortScoreTable(sorted);
  ScoreDirectory dir(sorted);
  const std::string name = sorted.rows[sorted.rows.size() / 2].playerName;
  for (auto _ : state) {
    dir.files.Update(
        kScoreFileName,
        [&](const std::string& bytes) {
          ScoreTable table = ParseScoreFile(bytes, kAtSaveScoreFile);
          const int row = FindPlayerRow(table, name);
          table.rows.at(static_cast<std::size_t>(row - 1)).totalScore += 1;
          SortScoreTable(table);
          return ScoreFileText(table);
        },
        kAtSaveScoreFile);
  }
}
BENCHMARK(MergeAndSaveScoreFile)->Arg(150)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zq
